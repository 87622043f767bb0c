/*
 * Does the arithmetic of a square grid anchored at the left and bottom edges of the edit
 * rectangle. Snapping and drawing count from the same origins, so sprites land on the lines that
 * are seen. The on flag is only stored here: snap(), nudge() and draw() do not look at it, so the
 * decision is the caller's.
 */
#include "editor/snapgrid.h"

#include "editor/editrect.h"
#include "level/spriteparameter.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

const int lineAlpha = 48;
const int lightBackground = 128;

// The first line at or after from on a grid through origin.
double firstLine(double from, double origin, int step)
{
    // With origin 0 and step 16, a start of 20 gives ceil(1.25) = 2 steps, so 32; a start of -20
    // gives -16.
    return origin + std::ceil((from - origin) / step) * step;
}

}

QList<int> SnapGrid::steps()
{
    return {4, 8, 16, 32, 64};
}

bool SnapGrid::isOn() const
{
    return on;
}

void SnapGrid::setOn(bool snapping)
{
    on = snapping;
}

int SnapGrid::step() const
{
    return pixels;
}

void SnapGrid::setStep(int stepPixels)
{
    // The step is used as a divisor and as a loop increment, so zero or less is refused and the
    // old step stays.
    if (stepPixels > 0)
        pixels = stepPixels;
}

void SnapGrid::snap(SpriteParameter &parameter, int width, int height,
                    const EditRect &bounds) const
{
    parameter.x = snapAxis(parameter.x, bounds.left, bounds.left, bounds.right, width);
    // Lines for y count up from the bottom: with top 0, bottom 600 and step 16 the first one is at
    // 600 - 37 * 16 = 8.
    parameter.y = snapAxis(parameter.y, bounds.bottom, bounds.top, bounds.bottom, height);
    // Still needed for an axis that snapAxis() left as it was.
    bounds.clamp(parameter, width, height);
}

double SnapGrid::snapAxis(double position, double origin, double low, double high,
                          int size) const
{
    const double lowest = firstLine(low, origin, pixels);
    // The last line that leaves room for the sprite: from 0 to 100 with size 30 and step 16 it is
    // floor(70 / 16) * 16 = 64.
    const double highest = lowest + std::floor((high - size - lowest) / pixels) * pixels;
    // No line fits. This must be settled before std::clamp(), which is undefined for crossed
    // limits.
    if (highest < lowest)
        return position;
    const double nearest = origin + std::round((position - origin) / pixels) * pixels;
    return std::clamp(nearest, lowest, highest);
}

std::optional<QPointF> SnapGrid::nudge(int key, Qt::KeyboardModifiers modifiers) const
{
    // Arrow keys on the number pad carry the keypad modifier, so it does not count as another one.
    const Qt::KeyboardModifiers others = modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier)
        return std::nullopt;
    const double distance = modifiers & Qt::ShiftModifier ? pixels : 1;
    switch (key) {
    case Qt::Key_Left:
        return QPointF(-distance, 0);
    case Qt::Key_Right:
        return QPointF(distance, 0);
    case Qt::Key_Up:
        return QPointF(0, -distance);
    case Qt::Key_Down:
        return QPointF(0, distance);
    default:
        return std::nullopt;
    }
}

// Whole pixels without smoothing: a smoothed one-pixel line would spread over two.
void SnapGrid::draw(QPainter &painter, const QRectF &exposed, const EditRect &bounds,
                    const QColor &background) const
{
    const QRectF area = exposed.intersected(
        QRectF(QPointF(bounds.left, bounds.top), QPointF(bounds.right, bounds.bottom)));
    if (area.isEmpty())
        return;
    QVarLengthArray<QLineF, 256> lines;
    for (double x = firstLine(area.left(), bounds.left, pixels); x <= area.right(); x += pixels)
        lines.append(QLineF(x, area.top(), x, area.bottom()));
    for (double y = firstLine(area.top(), bounds.bottom, pixels); y <= area.bottom(); y += pixels)
        lines.append(QLineF(area.left(), y, area.right(), y));
    QColor shade = background.lightness() >= lightBackground ? QColor(Qt::black)
                                                              : QColor(Qt::white);
    shade.setAlpha(lineAlpha);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 is cosmetic: it stays one pixel wide at any zoom.
    painter.setPen(QPen(shade, 0));
    painter.drawLines(lines.constData(), int(lines.size()));
    painter.restore();
}
