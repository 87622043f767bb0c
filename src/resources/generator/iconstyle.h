#ifndef TAVIK_ICONSTYLE_H
#define TAVIK_ICONSTYLE_H

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;

// The shared look of the built-in icons: one palette, a dark outline and soft
// top-to-bottom gradients, in the 32 x 32 design space of an icon.
class IconStyle
{
public:
    struct Tone
    {
        QColor light;
        QColor dark;
    };

    static Tone blue();
    static Tone green();
    static Tone red();
    static Tone yellow();
    static Tone grey();
    static Tone paper();
    static Tone wood();
    static Tone skin();

    static QColor outlineColor();
    static QPen outline(qreal width = 1.5);
    // A vertical gradient from tone.light at the top of rect to tone.dark at its bottom.
    static QBrush gradient(const Tone &tone, const QRectF &rect);
    // Fills the path with the tone's gradient over its bounds and draws its outline.
    static void fillOutlined(QPainter &painter, const QPainterPath &path, const Tone &tone,
                             qreal outlineWidth = 1.5);
    static QPainterPath polygonPath(const QList<QPointF> &points);
    static QPainterPath roundedRectPath(const QRectF &rect, qreal radius);
    static QPainterPath circlePath(const QPointF &centre, qreal radius);
};

#endif
