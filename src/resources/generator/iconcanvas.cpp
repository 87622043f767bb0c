/*
 * A drawing function paints into a premultiplied image, which is converted to plain ARGB32 once
 * the painter has ended.
 */
#include "iconcanvas.h"

#include <QPainter>

QImage IconCanvas::paint(const QSize &pixelSize, const QSizeF &designSize, PaintFunction function)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 16 pixels over a design width of 32 scale by 0.5.
    painter.scale(pixelSize.width() / designSize.width(), pixelSize.height() / designSize.height());
    function(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
