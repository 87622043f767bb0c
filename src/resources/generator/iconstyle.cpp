/*
 * Supplies colours, pens, gradients and simple paths to the drawing code. The other functions
 * return new values; fillOutlined alone changes a painter, joining outline and gradient to draw a
 * path.
 */
#include "iconstyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

IconStyle::Tone IconStyle::blue()
{
    return {QColor(0x8c, 0xc0, 0xf5), QColor(0x23, 0x5f, 0xb8)};
}

IconStyle::Tone IconStyle::green()
{
    return {QColor(0x9c, 0xe6, 0x84), QColor(0x2a, 0x8c, 0x36)};
}

IconStyle::Tone IconStyle::red()
{
    return {QColor(0xf7, 0x9a, 0x8c), QColor(0xb8, 0x26, 0x22)};
}

IconStyle::Tone IconStyle::yellow()
{
    return {QColor(0xff, 0xe8, 0x94), QColor(0xe0, 0xa2, 0x1c)};
}

IconStyle::Tone IconStyle::grey()
{
    return {QColor(0xe2, 0xe6, 0xeb), QColor(0x7c, 0x84, 0x8f)};
}

IconStyle::Tone IconStyle::paper()
{
    return {QColor(0xff, 0xff, 0xff), QColor(0xd9, 0xe1, 0xea)};
}

IconStyle::Tone IconStyle::wood()
{
    return {QColor(0xd9, 0x9a, 0x5b), QColor(0x8a, 0x52, 0x24)};
}

IconStyle::Tone IconStyle::skin()
{
    return {QColor(0xfb, 0xe0, 0xc2), QColor(0xe8, 0xb0, 0x80)};
}

QColor IconStyle::outlineColor()
{
    return QColor(0x2b, 0x2d, 0x35);
}

QPen IconStyle::outline(qreal width)
{
    QPen pen(outlineColor(), width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QBrush IconStyle::gradient(const Tone &tone, const QRectF &rect)
{
    // The gradient runs in the painter's coordinates, so on a turned painter light and dark turn
    // with the shape.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, tone.light);
    gradient.setColorAt(1.0, tone.dark);
    return QBrush(gradient);
}

void IconStyle::fillOutlined(QPainter &painter, const QPainterPath &path, const Tone &tone,
                             qreal outlineWidth)
{
    // The pen and brush stay set after the call. Half of the outline's width falls outside the
    // path, so a shape near the edge of the icon needs that much room.
    painter.setPen(outline(outlineWidth));
    painter.setBrush(gradient(tone, path.boundingRect()));
    painter.drawPath(path);
}

QPainterPath IconStyle::polygonPath(const QList<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon does not join the last point to the first; without this the outline would lack
    // one edge.
    path.closeSubpath();
    return path;
}

QPainterPath IconStyle::roundedRectPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath IconStyle::circlePath(const QPointF &centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}
