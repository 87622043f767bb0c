#ifndef TAVIK_ICONCANVAS_H
#define TAVIK_ICONCANVAS_H

#include <QImage>
#include <QSize>
#include <QSizeF>

class QPainter;

// Paints one icon: a transparent, antialiased image of the pixel size whose painter
// is scaled so that the drawing functions work in a fixed design space.
class IconCanvas
{
public:
    using PaintFunction = void (*)(QPainter &);

    static QImage paint(const QSize &pixelSize, const QSizeF &designSize, PaintFunction function);
};

#endif
