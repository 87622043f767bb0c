#ifndef TAVIK_LEVELBUILDER_H
#define TAVIK_LEVELBUILDER_H

#include "level/level.h"

#include <QList>
#include <QRandomGenerator>

// Places the sprites of a level by time: a sprite placed at t seconds comes into the
// top of the window t seconds after the start (at 100 frames a second), whatever the
// scrolling speed. Positions across are scene x of the sprite's left edge, the window
// running from -300 to 300.
class LevelBuilder
{
public:
    // The level must already hold its kinds and scrolling speed.
    explicit LevelBuilder(Level &level);

    // The level ends that many seconds after the start.
    void endAfter(double seconds);

    // The defaults of the kind, placed so that it enters at the time, `above` pixels
    // further up than the others of that moment.
    SpriteParameter sprite(int kind, double seconds, double x, double above = 0.0) const;
    void add(const SpriteParameter &parameter);
    void place(int kind, double seconds, double x);
    void row(int kind, double seconds, const QList<double> &xs);
    // A V of count ships with its point ahead, the others trailing in pairs.
    void vee(int kind, double seconds, double centreX, int count, double spacingX = 38, double spacingY = 30);
    // A line of ships one behind the other, each shifted across by stepX.
    void file(int kind, double seconds, double x, int count, double spacingY = 40, double stepX = 0,
              double xSpeed = 0);
    // A field of slowly drifting stars from start to end, and the stars already in
    // the window when start is 0.
    void stars(double fromSeconds, double toSeconds, double perSecond, quint32 seed);
    void planet(double seconds, double x);

    static double windowLeft() { return -300.0; }
    static double windowRight() { return 300.0; }

private:
    double entryY(int kind, double seconds) const;
    int width(int kind) const;
    void addStar(double y, double ySpeed, QRandomGenerator &random);

    Level &level;
};

#endif
