/*
 * Paints each icon as a stack of outlined shapes at fixed coordinates, from back to front, so the
 * order of the calls decides which part lies over another. The sheet and ring helpers are shared
 * building blocks, while IconStyle supplies paths, colours and outlines.
 */
#include "clipboardicons.h"

#include "iconstyle.h"

#include <QPainter>

namespace {

void drawSheet(QPainter &painter, const QRectF &sheet)
{
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(sheet, 1.5), IconStyle::paper());
    painter.setPen(QPen(IconStyle::grey().dark, 1.2, Qt::SolidLine, Qt::RoundCap));
    // Ruled lines keep clear of the edges: a sheet from y 3 to 23 gets them at 8, 12 and 16, since
    // 20 is no longer below 23 - 3.
    for (qreal y = sheet.top() + 5; y < sheet.bottom() - 3; y += 4)
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
}

// A ring: the finger hole of a scissors handle.
QPainterPath ringPath(const QPointF &centre, qreal outer, qreal inner)
{
    // Subtracting the inner circle leaves a real hole, through which whatever was painted before
    // stays visible.
    return IconStyle::circlePath(centre, outer).subtracted(IconStyle::circlePath(centre, inner));
}

} // namespace

void ClipboardIcons::copy(QPainter &painter)
{
    drawSheet(painter, QRectF(4, 3, 16, 20));
    drawSheet(painter, QRectF(12, 9, 16, 20));
}

void ClipboardIcons::cut(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{9, 2}, {12, 2}, {19, 20}, {16, 21}}),
                            IconStyle::grey());
    // The first blade mirrored about x = 16: 9 becomes 23 and 19 becomes 13. A change to one blade
    // needs the same change in the other.
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{23, 2}, {20, 2}, {13, 20}, {16, 21}}),
                            IconStyle::grey());
    // The rings meet at x = 16, as 11 + 5 = 21 - 5.
    IconStyle::fillOutlined(painter, ringPath(QPointF(11, 24.5), 5, 2.5), IconStyle::red());
    IconStyle::fillOutlined(painter, ringPath(QPointF(21, 24.5), 5, 2.5), IconStyle::red());
}

void ClipboardIcons::paste(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(5, 4, 22, 26), 2),
                            IconStyle::wood());
    drawSheet(painter, QRectF(9, 9, 14, 18));
    // Painted last so that the clip, from y 2 to 7, lies across the board's upper edge at 4.
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(11, 2, 10, 5), 1.5),
                            IconStyle::grey());
}

void ClipboardIcons::duplicate(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(3, 3, 16, 16), 2),
                            IconStyle::blue());
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(11, 11, 16, 16), 2),
                            IconStyle::blue());
    // A plus sign with arms 3 wide, spanning 19 to 28 both ways, over the front square's lower
    // right corner at 27.
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{22, 19}, {25, 19}, {25, 22}, {28, 22},
                                                             {28, 25}, {25, 25}, {25, 28}, {22, 28},
                                                             {22, 25}, {19, 25}, {19, 22}, {22, 22}}),
                            IconStyle::green(), 1.2);
}
