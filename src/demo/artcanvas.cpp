/*
 * Sets up the image for a painting callback and builds the paths, brushes and glows that such
 * callbacks draw with. The helpers keep no state, but fillOutlined and glow leave their pen and
 * brush set on the painter.
 */
#include "demo/artcanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

QImage ArtCanvas::paint(const QSize &size, const Painting &painting)
{
    // QPainter blends efficiently on premultiplied pixels; the caller receives plain ARGB32.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painting(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QPainterPath ArtCanvas::polygon(const QList<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

QPainterPath ArtCanvas::mirrored(const QList<QPointF> &halfPoints, qreal axis)
{
    QList<QPointF> points = halfPoints;
    // Walking back through the points keeps the outline in one continuous loop. With axis 10, the
    // point (4, 3) is mirrored to (16, 3).
    for (auto point = halfPoints.crbegin(); point != halfPoints.crend(); ++point)
        points << QPointF(2 * axis - point->x(), point->y());
    return polygon(points).simplified();
}

QBrush ArtCanvas::verticalGradient(const QPainterPath &path, const QColor &light, const QColor &dark)
{
    const QRectF bounds = path.boundingRect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, light);
    gradient.setColorAt(1.0, dark);
    return QBrush(gradient);
}

QBrush ArtCanvas::sphereGradient(const QPointF &centre, qreal radius, const QColor &light,
                                 const QColor &dark)
{
    // The focal point makes the highlight off-centre: for centre (20, 20) and radius 10 it lies at
    // (16, 16), still inside the circle.
    QRadialGradient gradient(centre, radius, centre - QPointF(radius * 0.4, radius * 0.4));
    gradient.setColorAt(0.0, light);
    gradient.setColorAt(1.0, dark);
    return QBrush(gradient);
}

void ArtCanvas::fillOutlined(QPainter &painter, const QPainterPath &path, const QBrush &brush,
                             const QColor &outline, qreal width)
{
    // The pen is centred on the path, so half its width falls outside the shape.
    QPen pen(outline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPath(path);
}

void ArtCanvas::glow(QPainter &painter, const QPointF &centre, qreal radius, const QColor &colour)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, colour);
    // Only the alpha changes, so the light reaches zero where the ellipse ends and leaves no
    // visible rim.
    QColor edge = colour;
    edge.setAlpha(0);
    gradient.setColorAt(1.0, edge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}
