#include "applicationicon.h"

#include "figureicons.h"
#include "iconcanvas.h"

#include <QPainter>

namespace {

// The ship is drawn 24 wide and 32 high; a 32 by 32 design space holds it with a
// margin of 4 on the left and on the right.
constexpr qreal designSide = 32;
constexpr qreal shipMargin = 4;

void centredShip(QPainter &painter)
{
    painter.translate(shipMargin, 0);
    FigureIcons::windowIcon(painter);
}

} // namespace

QImage ApplicationIcon::paint(int pixelSize)
{
    return IconCanvas::paint(QSize(pixelSize, pixelSize), QSizeF(designSide, designSide), centredShip);
}

QString ApplicationIcon::themePath(int pixelSize, const QString &name)
{
    const QString side = QString::number(pixelSize);
    return side + QLatin1Char('x') + side + QStringLiteral("/apps/") + name + QStringLiteral(".png");
}
