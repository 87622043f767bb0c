/*
 * Draws arrows and control symbols from a few outlined shapes. The history arrows share one path,
 * mirrored for the backward one, while refresh joins a stroked arc to a head whose place and
 * direction are computed from the arc's end. Angles are in degrees, counter-clockwise from the
 * right as in QPainter::drawArc.
 */
#include "navigationicons.h"

#include "iconstyle.h"

#include <QPainter>
#include <QtMath>

namespace {

// A broad arrow pointing right, its tip at the right edge of the design space.
QPainterPath rightArrowPath()
{
    return IconStyle::polygonPath({{3, 11}, {16, 11}, {16, 4}, {29, 16},
                                   {16, 28}, {16, 21}, {3, 21}});
}

QPointF pointOnCircle(const QPointF &centre, qreal radius, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    // y is negated because it grows downwards: 90 degrees and radius 10 around (16, 16.5) give
    // (16, 6.5).
    return centre + QPointF(radius * qCos(radians), -radius * qSin(radians));
}

// The head of an arrow moving counter-clockwise along the circle, at the given angle.
QPainterPath arcArrowHead(const QPointF &centre, qreal radius, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    // The tangent is the derivative of the direction used in pointOnCircle. At 0 degrees it is (0,
    // -1), straight up, while the normal points outwards.
    const QPointF tangent(-qSin(radians), -qCos(radians));
    const QPointF normal(qCos(radians), -qSin(radians));
    const QPointF base = pointOnCircle(centre, radius, degrees);
    return IconStyle::polygonPath({base + normal * 6.5, base + tangent * 7.5, base - normal * 6.5});
}

void drawThickArc(QPainter &painter, const QRectF &circle, int startDegrees, int spanDegrees)
{
    // Three strokes of falling width lie on one another: 4.5 over 7.5 leaves a border of 1.5 on
    // both sides.
    painter.setBrush(Qt::NoBrush);
    QPen border = IconStyle::outline(7.5);
    // Flat caps end the stroke at the angle itself; round ones would run 3.75 units further.
    border.setCapStyle(Qt::FlatCap);
    painter.setPen(border);
    // drawArc counts in sixteenths of a degree: 70 becomes 1120 and 270 becomes 4320.
    painter.drawArc(circle, startDegrees * 16, spanDegrees * 16);
    QPen fill(IconStyle::green().dark, 4.5);
    fill.setCapStyle(Qt::FlatCap);
    painter.setPen(fill);
    painter.drawArc(circle, startDegrees * 16, spanDegrees * 16);
    QPen shine(IconStyle::green().light, 1.5);
    shine.setCapStyle(Qt::FlatCap);
    painter.setPen(shine);
    painter.drawArc(circle.adjusted(1, 1, -1, -1), startDegrees * 16, spanDegrees * 16);
}

} // namespace

void NavigationIcons::backwardArrow(QPainter &painter)
{
    painter.save();
    // Together these two calls map x to 32 - x, so the tip moves from 29 to 3.
    painter.translate(32, 0);
    painter.scale(-1, 1);
    IconStyle::fillOutlined(painter, rightArrowPath(), IconStyle::blue());
    painter.restore();
}

void NavigationIcons::forwardArrow(QPainter &painter)
{
    IconStyle::fillOutlined(painter, rightArrowPath(), IconStyle::blue());
}

void NavigationIcons::refresh(QPainter &painter)
{
    const QPointF centre(16, 16.5);
    const qreal radius = 10;
    // The arc runs from 70 to 340 degrees and leaves a gap of 90 for the head, which is painted
    // last to cover the arc's flat end.
    const int start = 70;
    const int span = 270;
    drawThickArc(painter, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                 start, span);
    IconStyle::fillOutlined(painter, arcArrowHead(centre, radius, start + span), IconStyle::green());
}

void NavigationIcons::run(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{8, 4}, {28, 16}, {8, 28}}),
                            IconStyle::green(), 2.0);
}

void NavigationIcons::stop(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(5, 5, 22, 22), 3.5),
                            IconStyle::red(), 2.0);
}

void NavigationIcons::exit(QPainter &painter)
{
    // The door frame with the dark doorway, the open door, and an arrow leaving.
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(3, 2, 16, 28), 1),
                            {QColor(0x5a, 0x5e, 0x68), QColor(0x30, 0x32, 0x3a)});
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{3, 2}, {12, 5}, {12, 31}, {3, 30}}),
                            IconStyle::wood());
    painter.setPen(Qt::NoPen);
    painter.setBrush(IconStyle::yellow().dark);
    painter.drawEllipse(QPointF(10.2, 17), 1.1, 1.1);
    IconStyle::fillOutlined(painter,
                            IconStyle::polygonPath({{14, 13.5}, {22, 13.5}, {22, 8.5}, {30.5, 16},
                                                    {22, 23.5}, {22, 18.5}, {14, 18.5}}),
                            IconStyle::red());
}
