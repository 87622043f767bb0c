#ifndef TAVIK_LEVELDIFFPICTURE_H
#define TAVIK_LEVELDIFFPICTURE_H

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class Level;
class LevelComparison;
struct SpriteParameter;

// Pictures of two revisions of a level, each showing the whole level at one scale that
// gives both the picture width, as tall as the level needs (the page scrolls): the older one with its removed sprites framed, the
// newer one with its added sprites framed and an arrow from the old place (dashed) to
// the new place of each moved sprite. Sprites show their kind's image when the level's store has it.
class LevelDiffPicture
{
public:
    static inline const QColor addedColour = QColor(0, 200, 0);
    static inline const QColor removedColour = QColor(230, 0, 0);
    static inline const QColor movedColour = QColor(0, 120, 255);
    // Wide enough for the sprites and their marks to be read, two side by side on a page.
    static constexpr int pictureWidth = 320;
    // Only a level with sprites far beyond its length is drawn narrower, to stay this tall.
    static constexpr int maximumHeight = 16000;

    LevelDiffPicture(const Level &older, const Level &newer, const LevelComparison &comparison);

    QImage olderPicture() const;
    QImage newerPicture() const;

    // Where a scene point or a sprite of either level is drawn in the pictures.
    QPointF toPicture(const QPointF &scenePoint) const;
    QRectF spriteRect(const Level &level, const SpriteParameter &sprite) const;

private:
    const Level &older;
    const Level &newer;
    const LevelComparison &comparison;
    QRectF sceneRect;
    double scale = 1.0;

    QRectF sceneRectOf(const Level &level) const;
    QImage levelPicture(const Level &level) const;
};

#endif
