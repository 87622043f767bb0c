/*
 * Draws page and tool icons by laying outlined, gradient-filled shapes on top of one another, so
 * the order of the calls decides what hides what. The helpers in the unnamed namespace either
 * return a path or paint a part of an icon. fillOutlined leaves its pen and brush set on the
 * painter, so code that draws directly afterwards sets what it needs first. Icons that turn or
 * shift a shape do so between save and restore.
 */
#include "documenticons.h"

#include "iconstyle.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// A sheet of paper with its top right corner folded over.
void drawPage(QPainter &painter, const QRectF &sheet, qreal fold)
{
    // The fold runs at 45 degrees: the sheet (7, 3, 20, 27) with fold 7 is cut from (20, 3) to
    // (27, 10).
    const QPointF foldTop(sheet.right() - fold, sheet.top());
    const QPointF foldSide(sheet.right(), sheet.top() + fold);
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({sheet.topLeft(), foldTop, foldSide,
                                                             sheet.bottomRight(), sheet.bottomLeft()}),
                            IconStyle::paper());
    // The flap lies inside the sheet's outline, so it has to be painted after the sheet.
    IconStyle::fillOutlined(painter,
                            IconStyle::polygonPath({foldTop, QPointF(foldTop.x(), foldSide.y()), foldSide}),
                            IconStyle::grey(), 1.2);
}

// Lines stand 4 units apart, so top 17 with count 3 gives 17, 21 and 25; a count of 0 draws none.
void drawTextLines(QPainter &painter, qreal left, qreal right, qreal top, int count)
{
    painter.setPen(QPen(IconStyle::grey().dark, 1.3, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < count; ++line)
        painter.drawLine(QPointF(left, top + 4 * line), QPointF(right, top + 4 * line));
}

QPainterPath starPath(const QPointF &centre, qreal outer, qreal inner)
{
    QList<QPointF> points;
    // Even corners lie on the outer radius and odd ones on the inner, 36 degrees apart. The start
    // at -90 degrees points up because y grows downwards: centre (9, 9) with outer 7.5 puts the
    // first corner at (9, 1.5).
    for (int corner = 0; corner < 10; ++corner) {
        const qreal radius = corner % 2 == 0 ? outer : inner;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * corner);
        points << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return IconStyle::polygonPath(points);
}

// Both arm and half are measured from the centre: 8 and 2.3 around (16, 16) give bars from 8 to 24
// that are 4.6 thick. The bars are united because the default odd-even filling would leave their
// overlap empty if both were just added to one path.
QPainterPath plusPath(const QPointF &centre, qreal arm, qreal half)
{
    QPainterPath vertical = IconStyle::roundedRectPath(
        QRectF(centre.x() - half, centre.y() - arm, 2 * half, 2 * arm), 1);
    QPainterPath horizontal = IconStyle::roundedRectPath(
        QRectF(centre.x() - arm, centre.y() - half, 2 * arm, 2 * half), 1);
    return vertical.united(horizontal);
}

// The zigzag edge along which the broken page is torn, from top to bottom.
QList<QPointF> tearLine(const QPointF &offset)
{
    QList<QPointF> points;
    // Both halves of the page take these same points, so their torn edges match; the offset moves
    // them apart.
    for (const QPointF &point : {QPointF(17, 3), QPointF(14, 9), QPointF(18, 14),
                                 QPointF(13.5, 20), QPointF(17, 25), QPointF(14, 29)})
        points << point + offset;
    return points;
}

// The pencil lies along the x axis around the origin, from its tip at -14 to 14.5, so that the
// caller can place and turn it.
void drawPencilBody(QPainter &painter)
{
    const IconStyle::Tone wood = IconStyle::wood();
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{-14, 0}, {-7, -4}, {-7, 4}}),
                            {QColor(0xf6, 0xdc, 0xb0), wood.light});
    painter.setPen(Qt::NoPen);
    painter.setBrush(IconStyle::outlineColor());
    // At x = -11 the cone is 3 of its 7 units long, so its half-width is 4 * 3 / 7, about 1.7; the
    // dark tip keeps that slope.
    painter.drawPath(IconStyle::polygonPath({{-14, 0}, {-11, -1.7}, {-11, 1.7}}));
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{-7, -4}, {8, -4}, {8, 4}, {-7, 4}}),
                            IconStyle::yellow());
    painter.setPen(QPen(IconStyle::yellow().dark, 1.0));
    painter.drawLine(QPointF(-7, 0), QPointF(8, 0));
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{8, -4}, {10.5, -4}, {10.5, 4}, {8, 4}}),
                            IconStyle::grey());
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(10.5, -4, 4, 8), 1.5),
                            {QColor(0xfb, 0xb6, 0xc4), QColor(0xd8, 0x6a, 0x84)});
}

QPainterPath wrenchPath()
{
    QPainterPath handle = IconStyle::roundedRectPath(QRectF(-13, -2.7, 20, 5.4), 2.7);
    QPainterPath head = IconStyle::circlePath(QPointF(8.5, 0), 6.8);
    QPainterPath jaw;
    // The cut starts at the centre of the head and ends at 17.5, past the head's edge at 15.3, so
    // that the jaw opens to the outside.
    jaw.addRect(QRectF(8.5, -2.6, 9, 5.2));
    return handle.united(head).subtracted(jaw);
}

} // namespace

void DocumentIcons::add(QPainter &painter)
{
    IconStyle::fillOutlined(painter, IconStyle::circlePath(QPointF(16, 16), 13.5), IconStyle::green());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(plusPath(QPointF(16, 16), 8, 2.3));
}

void DocumentIcons::newPage(QPainter &painter)
{
    drawPage(painter, QRectF(7, 3, 20, 27), 7);
    drawTextLines(painter, 11, 22, 17, 3);
    IconStyle::fillOutlined(painter, starPath(QPointF(9, 9), 7.5, 3.2), IconStyle::yellow(), 1.2);
}

void DocumentIcons::open(QPainter &painter)
{
    const IconStyle::Tone back{QColor(0xe8, 0xb8, 0x4a), QColor(0xa8, 0x72, 0x16)};
    IconStyle::fillOutlined(painter,
                            IconStyle::polygonPath({{2, 7}, {11, 7}, {14, 10}, {27, 10},
                                                    {27, 27}, {2, 27}}),
                            back);
    drawPage(painter, QRectF(6, 5, 18, 15), 4);
    // The front of the folder starts at y = 14 and is painted last, hiding the lower part of the
    // page, which reaches down to 20.
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{2, 27}, {7, 14}, {31, 14}, {27, 27}}),
                            IconStyle::yellow());
}

void DocumentIcons::save(QPainter &painter)
{
    IconStyle::fillOutlined(painter,
                            IconStyle::polygonPath({{4, 4}, {25, 4}, {28, 7}, {28, 28}, {4, 28}}),
                            IconStyle::blue());
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(9, 4, 14, 9), 0.8),
                            IconStyle::grey(), 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3c, 0x41, 0x4a));
    painter.drawRect(QRectF(18, 5.5, 3, 6));
    IconStyle::fillOutlined(painter, IconStyle::roundedRectPath(QRectF(8, 16, 16, 12), 0.8),
                            IconStyle::paper(), 1.2);
    painter.setPen(QPen(IconStyle::red().dark, 1.2));
    painter.drawLine(QPointF(10, 19.5), QPointF(22, 19.5));
    drawTextLines(painter, 10, 22, 23, 2);
}

void DocumentIcons::edit(QPainter &painter)
{
    painter.save();
    painter.translate(16, 16);
    painter.rotate(-45);
    drawPencilBody(painter);
    painter.restore();
}

void DocumentIcons::preview(QPainter &painter)
{
    QPainterPath eye;
    eye.moveTo(2, 16);
    // A quadratic curve reaches halfway to its control point: y = 1 gives an upper lid at 8.5 and
    // 31 a lower one at 23.5, which leaves room for the iris from 9.5 to 22.5.
    eye.quadTo(16, 1, 30, 16);
    eye.quadTo(16, 31, 2, 16);
    IconStyle::fillOutlined(painter, eye, IconStyle::paper(), 1.7);
    IconStyle::fillOutlined(painter, IconStyle::circlePath(QPointF(16, 16), 6.5), IconStyle::blue(), 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(IconStyle::outlineColor());
    painter.drawEllipse(QPointF(16, 16), 3, 3);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(14, 13.8), 1.4, 1.4);
}

void DocumentIcons::brokenFile(QPainter &painter)
{
    QList<QPointF> left = tearLine(QPointF(-1, 0));
    left.prepend(QPointF(4, 3));
    left << QPointF(4, 29);
    painter.save();
    painter.translate(-1, 1);
    painter.rotate(-4);
    IconStyle::fillOutlined(painter, IconStyle::polygonPath(left), IconStyle::paper());
    drawTextLines(painter, 7, 12, 10, 4);
    painter.restore();

    QList<QPointF> right = tearLine(QPointF(2.5, 0));
    // This half goes up the tear and then down its right side; with the tear from top to bottom
    // its edges would cross.
    std::reverse(right.begin(), right.end());
    right << QPointF(22, 3) << QPointF(28, 9) << QPointF(28, 29);
    painter.save();
    painter.translate(1, 0);
    painter.rotate(4);
    IconStyle::fillOutlined(painter, IconStyle::polygonPath(right), IconStyle::paper());
    IconStyle::fillOutlined(painter, IconStyle::polygonPath({{22, 3}, {22, 9}, {28, 9}}),
                            IconStyle::grey(), 1.2);
    drawTextLines(painter, 19.5, 25, 14, 3);
    painter.restore();

    // Painted after restore, so the cross stands upright over both halves.
    painter.setPen(QPen(IconStyle::red().dark, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 12), QPointF(21, 22));
    painter.drawLine(QPointF(21, 12), QPointF(11, 22));
}

void DocumentIcons::tool(QPainter &painter)
{
    painter.save();
    painter.translate(16, 16);
    painter.rotate(-45);
    IconStyle::fillOutlined(painter, wrenchPath(), IconStyle::grey(), 1.6);
    painter.setPen(QPen(IconStyle::grey().dark, 1.0));
    painter.drawLine(QPointF(-10.5, 0), QPointF(1, 0));
    painter.restore();
}
