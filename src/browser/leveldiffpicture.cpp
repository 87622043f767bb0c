/*
 * Draws both revisions through one mapping from scene to picture, so that the same scene point
 * falls on the same pixel in each. The constructor fixes that mapping from the area the two levels
 * cover together; each picture is then painted as the plain level first and the marks of the
 * comparison on top. Only references to the levels and the comparison are kept, so these must
 * outlive the object.
 */
#include "browser/leveldiffpicture.h"

#include "browser/levelcomparison.h"
#include "game/windowrect.h"
#include "level/level.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

// Sprites and marks stay visible however small the scale makes them.
constexpr double smallestSpriteSide = 6.0;
// Marks are measured in picture pixels, as they are drawn after scaling.
constexpr double markWidth = 3.0;
constexpr double arrowHeadLength = 8.0;

QRectF sceneRectOfSprite(const Level &level, const SpriteParameter &sprite)
{
    return QRectF(sprite.x, sprite.y, level.getSpriteKindWidth(sprite.shapeIndex),
                  level.getSpriteKindHeight(sprite.shapeIndex));
}

// The frame lies outside the sprite: a rect from 10 to 30 is framed from 7 to 33, and the pen, 3
// wide and centred on that line, stays 1.5 clear of it.
void drawFrame(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    painter.setPen(QPen(colour, markWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(-markWidth, -markWidth, markWidth, markWidth));
}

void drawOldPlace(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void drawArrow(QPainter &painter, const QPointF &from, const QPointF &to, const QColor &colour)
{
    painter.setPen(QPen(colour, markWidth));
    painter.drawLine(from, to);
    const QLineF line(to, from);
    // Without a length there is no direction for a head.
    if (line.length() <= 0.0)
        return;
    // The angle points from the tip back to the tail, with dy negated because y grows downwards.
    // For an arrow from (0, 0) to (10, 0) the head's corners fall near (2.8, 3.5) and (2.8, -3.5).
    const double angle = std::atan2(-line.dy(), line.dx());
    const double spread = M_PI / 7.0;
    const QPointF left = to + QPointF(std::cos(angle + spread), -std::sin(angle + spread)) * arrowHeadLength;
    const QPointF right = to + QPointF(std::cos(angle - spread), -std::sin(angle - spread)) * arrowHeadLength;
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({to, left, right}));
}

} // namespace

LevelDiffPicture::LevelDiffPicture(const Level &olderLevel, const Level &newerLevel,
                                   const LevelComparison &levelComparison)
    : older(olderLevel), newer(newerLevel), comparison(levelComparison)
{
    sceneRect = sceneRectOf(older).united(sceneRectOf(newer));
    // The tighter limit wins: a scene of 640 by 8000 gets 0.5 and becomes 320 by 4000, one of 640
    // by 64000 gets 0.25 and becomes 160 by 16000.
    scale = qMin(pictureWidth / sceneRect.width(), maximumHeight / sceneRect.height());
}

// The window, the level up to its length and every sprite.
QRectF LevelDiffPicture::sceneRectOf(const Level &level) const
{
    QRectF rect = windowRect;
    // setTop leaves the bottom edge alone, so the rect only grows upwards, towards smaller y.
    rect.setTop(qMin(rect.top(), level.data.levelLength));
    for (const auto &instance : level.instances)
        rect = rect.united(sceneRectOfSprite(level, instance.second));
    return rect;
}

QPointF LevelDiffPicture::toPicture(const QPointF &scenePoint) const
{
    return (scenePoint - sceneRect.topLeft()) * scale;
}

QRectF LevelDiffPicture::spriteRect(const Level &level, const SpriteParameter &sprite) const
{
    const QRectF scene = sceneRectOfSprite(level, sprite);
    QRectF rect(toPicture(scene.topLeft()), toPicture(scene.bottomRight()));
    // A sprite that is too small grows to the right and downwards from its top left corner, which
    // stays exact.
    if (rect.width() < smallestSpriteSide)
        rect.setWidth(smallestSpriteSide);
    if (rect.height() < smallestSpriteSide)
        rect.setHeight(smallestSpriteSide);
    return rect;
}

QImage LevelDiffPicture::olderPicture() const
{
    QImage picture = levelPicture(older);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SpriteParameter &sprite : comparison.removed())
        drawFrame(painter, spriteRect(older, sprite), removedColour);
    return picture;
}

QImage LevelDiffPicture::newerPicture() const
{
    QImage picture = levelPicture(newer);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SpriteParameter &sprite : comparison.added())
        drawFrame(painter, spriteRect(newer, sprite), addedColour);
    for (const LevelComparison::Move &move : comparison.moved()) {
        // The old place is measured with the older level, whose kinds may have other sizes than
        // the newer one's.
        drawOldPlace(painter, spriteRect(older, move.older), movedColour);
        drawFrame(painter, spriteRect(newer, move.newer), movedColour);
        drawArrow(painter, spriteRect(older, move.older).center(), spriteRect(newer, move.newer).center(),
                  movedColour);
    }
    return picture;
}

QImage LevelDiffPicture::levelPicture(const Level &level) const
{
    // At least one pixel each way, since an image without a size cannot be painted on.
    const QSize size(qMax(1, qRound(sceneRect.width() * scale)), qMax(1, qRound(sceneRect.height() * scale)));
    QImage picture(size, QImage::Format_RGB32);
    const QColor background(QString::fromLatin1(level.data.backgroundColor));
    picture.fill(background.isValid() ? background : QColor(Qt::black));
    QPainter painter(&picture);
    for (const auto &instance : level.instances) {
        const SpriteParameter &sprite = instance.second;
        const QString imageFile = level.pagePath(level.getSpriteKindPixmapName(sprite.shapeIndex));
        const QImage image = imageFile.isEmpty() ? QImage() : QImage(imageFile);
        const QRectF rect = spriteRect(level, sprite);
        // A kind without an image name, or whose file does not load, leaves a null image and shows
        // as a grey box.
        if (image.isNull())
            painter.fillRect(rect, Qt::gray);
        else
            painter.drawImage(rect, image);
    }
    return picture;
}
