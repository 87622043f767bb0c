/*
 * Paints figures from outlined shapes, back to front; the two user icons share one silhouette and
 * differ in tone and badge. The hand is first united into a single path, so that no outline is
 * drawn between the fingers and the palm.
 */
#include "figureicons.h"

#include "iconstyle.h"

#include <QPainter>

namespace {

// Head and shoulders of a person.
void drawPerson(QPainter &painter, const IconStyle::Tone &tone)
{
    QPainterPath shoulders;
    shoulders.moveTo(4, 30);
    shoulders.cubicTo(4, 20, 9, 17.5, 16, 17.5);
    shoulders.cubicTo(23, 17.5, 28, 20, 28, 30);
    shoulders.closeSubpath();
    IconStyle::fillOutlined(painter, shoulders, tone);
    IconStyle::fillOutlined(painter, IconStyle::circlePath(QPointF(16, 10), 6.5), tone);
}

void drawCheckBadge(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::circlePath(QPointF(24.5, 24.5), 6.5), IconStyle::green(), 1.3);
    QPen tick(Qt::white, 2.0);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({QPointF(21.3, 24.8), QPointF(23.6, 27.2), QPointF(27.8, 21.8)}));
}

// The height 20 - top + 6 puts the lower end at y = 26 whatever the top, inside the palm, which
// spans 14 to 29; top 5 gives a height of 21.
QPainterPath fingerPath(qreal left, qreal top)
{
    return IconStyle::roundedRectPath(QRectF(left, top, 4.6, 20 - top + 6), 2.3);
}

QPainterPath handPath()
{
    QPainterPath hand = IconStyle::roundedRectPath(QRectF(7, 14, 19, 15), 6);
    hand = hand.united(fingerPath(7.4, 5));
    hand = hand.united(fingerPath(12.2, 2.5));
    hand = hand.united(fingerPath(17, 3.5));
    hand = hand.united(fingerPath(21.6, 7));
    QPainterPath thumb = IconStyle::roundedRectPath(QRectF(-2.5, -2.4, 12, 4.8), 2.4);
    QTransform placeThumb;
    // QTransform applies the later call to the points first: the thumb turns about its own origin
    // and is then moved to the palm's left side. Swapping the calls would swing it away from
    // there.
    placeThumb.translate(6.5, 20);
    placeThumb.rotate(-140);
    return hand.united(placeThumb.map(thumb));
}

} // namespace

void FigureIcons::anonymousUser(QPainter &painter)
{
    drawPerson(painter, IconStyle::grey());
}

void FigureIcons::identifiedUser(QPainter &painter)
{
    drawPerson(painter, IconStyle::blue());
    drawCheckBadge(painter);
}

void FigureIcons::openHand(QPainter &painter)
{
    // The icon set paints this at 16 x 16 pixels, half the design size, so the width of 2.2 comes
    // out as 1.1 pixels.
    IconStyle::fillOutlined(painter, handPath().simplified(), IconStyle::skin(), 2.2);
}

void FigureIcons::windowIcon(QPainter &painter)
{
    // The shapes are symmetrical about x = 12, the middle of the 24-wide space.
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{8.5, 26}, {15.5, 26}, {12, 31.5}}),
                            {QColor(0xff, 0xf0, 0x80), QColor(0xf0, 0x60, 0x20)}, 1.0);
    IconStyle::fillOutlined(painter,
                            IconStyle::polygonPath({{12, 1}, {15.5, 9}, {16.5, 18}, {23, 24}, {23, 28},
                                                    {15, 25.5}, {9, 25.5}, {1, 28}, {1, 24},
                                                    {7.5, 18}, {8.5, 9}}),
                            IconStyle::grey(), 1.3);
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{12, 14}, {13.8, 24}, {10.2, 24}}),
                            IconStyle::red(), 0.9);
    QPainterPath cockpit;
    cockpit.addEllipse(QPointF(12, 10.5), 2.4, 4.2);
    IconStyle::fillOutlined(painter, cockpit, IconStyle::blue(), 1.0);
}
