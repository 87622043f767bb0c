#ifndef TAVIK_ARTCANVAS_H
#define TAVIK_ARTCANVAS_H

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSize>

#include <functional>

class QPainter;

// Paints one demo picture on a transparent, antialiased image, with the few helpers
// the pictures share: outlined gradient shapes and glows.
class ArtCanvas
{
public:
    using Painting = std::function<void(QPainter &)>;

    static QImage paint(const QSize &size, const Painting &painting);

    static QPainterPath polygon(const QList<QPointF> &points);
    // The polygon and its mirror image across the vertical line x = axis, united.
    static QPainterPath mirrored(const QList<QPointF> &halfPoints, qreal axis);
    // A linear gradient across the path's bounds, light at the top, dark at the bottom.
    static QBrush verticalGradient(const QPainterPath &path, const QColor &light, const QColor &dark);
    // Lit from the upper left.
    static QBrush sphereGradient(const QPointF &centre, qreal radius, const QColor &light,
                                 const QColor &dark);
    static void fillOutlined(QPainter &painter, const QPainterPath &path, const QBrush &brush,
                             const QColor &outline, qreal width = 1.0);
    // A soft round light that fades to transparent at its radius.
    static void glow(QPainter &painter, const QPointF &centre, qreal radius, const QColor &colour);
};

#endif
