#ifndef TAVIK_SNAPGRID_H
#define TAVIK_SNAPGRID_H

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

#include <optional>

class QColor;
class QPainter;
struct EditRect;
struct SpriteParameter;

// The grid the editor puts sprites on while snapping is on. Its lines run from the edit
// rectangle's left and bottom edges, which stay put whatever the level's length, at one
// step apart. A sprite on the grid has its top-left corner (its stored x and y) on a
// crossing of two lines.
class SnapGrid
{
public:
    // The steps offered to the user, in pixels.
    static QList<int> steps();
    static constexpr int defaultStep = 16;

    bool isOn() const;
    void setOn(bool on);
    int step() const;
    void setStep(int pixels);

    // Moves the top-left corner of a width x height sprite to the nearest grid crossing
    // that keeps it inside the bounds; along an axis where no crossing does, the sprite
    // is only kept inside.
    void snap(SpriteParameter &parameter, int width, int height, const EditRect &bounds) const;

    // What an arrow key moves the selection by: one pixel, one step with Shift. None for
    // another key or with another modifier, which keep their own meanings.
    std::optional<QPointF> nudge(int key, Qt::KeyboardModifiers modifiers) const;

    // Faint lines over the part of the bounds that is exposed, in a shade that shows on
    // the background.
    void draw(QPainter &painter, const QRectF &exposed, const EditRect &bounds,
              const QColor &background) const;

private:
    double snapAxis(double position, double origin, double low, double high, int size) const;

    bool on = false;
    int pixels = defaultStep;
};

#endif
