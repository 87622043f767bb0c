/*
 * Draws six small sprites as vector shapes and returns each as a QImage. A public method gives
 * ArtCanvas::paint the picture size and a lambda, and the lambda draws on the painter it receives
 * from back to front, so the order of the calls decides what covers what. Some ships are divided
 * into helper functions, others are drawn in place. Coordinates are written for the size passed to
 * paint, with y growing downwards, so a new size means reworking the numbers of that ship too.
 */
#include "demo/shipart.h"

#include "demo/artcanvas.h"

#include <QPainter>

namespace {

// Shared by the outlined shapes of all the ships, so a change here shows in the whole set.
const QColor outline(0x14, 0x16, 0x1c);

void playerWings(QPainter &painter)
{
    // Only the right half is written out; mirroring about x 16, the middle of the 32 wide picture,
    // supplies the left, so 29.5 is answered by 2.5.
    const QPainterPath wings = ArtCanvas::mirrored({{16, 7}, {29.5, 25}, {29.5, 30.5}, {19, 27.5}}, 16);
    ArtCanvas::fillOutlined(painter, wings,
                            ArtCanvas::verticalGradient(wings, QColor(0xc8, 0xd4, 0xe4), QColor(0x4c, 0x5c, 0x78)),
                            outline);
    // The stripes are plain fills without an outline. The pen and brush set here stay on the
    // painter, as nothing saves and restores them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x3c, 0x30));
    painter.drawPath(ArtCanvas::polygon({{26.5, 22}, {29.5, 25}, {29.5, 29}, {26.5, 28}}));
    // This is the right stripe mirrored by hand as 32 - x: 26.5 becomes 5.5 and 29.5 becomes 2.5.
    // Moving one stripe means moving the other.
    painter.drawPath(ArtCanvas::polygon({{5.5, 22}, {2.5, 25}, {2.5, 29}, {5.5, 28}}));
}

void playerBody(QPainter &painter)
{
    // The body ends at y 31 of 36, which leaves five units below it for the flames.
    const QPainterPath body = ArtCanvas::mirrored({{16, 0.5}, {19.5, 9}, {20.5, 27}, {16, 31}}, 16);
    ArtCanvas::fillOutlined(painter, body,
                            ArtCanvas::verticalGradient(body, QColor(0xf4, 0xf7, 0xfb), QColor(0x6a, 0x7c, 0x98)),
                            outline);
    QPainterPath cockpit;
    cockpit.addEllipse(QPointF(16, 13), 2.6, 5);
    ArtCanvas::fillOutlined(painter, cockpit,
                            ArtCanvas::sphereGradient(QPointF(16, 12), 5, QColor(0xc8, 0xff, 0xff), QColor(0x10, 0x70, 0xc0)),
                            outline, 0.8);
}

void playerFlames(QPainter &painter)
{
    // The wide orange glows come first and the small pale ones go over them, half a unit higher,
    // so each flame gets a bright heart.
    ArtCanvas::glow(painter, QPointF(13.5, 32.5), 3.6, QColor(0xff, 0xb0, 0x30, 0xf0));
    ArtCanvas::glow(painter, QPointF(18.5, 32.5), 3.6, QColor(0xff, 0xb0, 0x30, 0xf0));
    ArtCanvas::glow(painter, QPointF(13.5, 32), 1.8, QColor(0xff, 0xff, 0xe0));
    ArtCanvas::glow(painter, QPointF(18.5, 32), 1.8, QColor(0xff, 0xff, 0xe0));
}

// Draws an ellipse 1.4 times as tall as it is wide. A radius of 2.2 gives half axes of 2.2 and
// 3.08, and the gradient radius of 3.52 is larger than both, so the gradient reaches past the edge
// of the shape.
void cockpitLight(QPainter &painter, const QPointF &centre, qreal radius, const QColor &colour)
{
    QPainterPath light;
    light.addEllipse(centre, radius, radius * 1.4);
    ArtCanvas::fillOutlined(painter, light,
                            ArtCanvas::sphereGradient(centre, radius * 1.6, colour.lighter(170), colour),
                            outline, 0.7);
}

// The upper part disappears under the shell that pod() paints afterwards. The shell reaches down
// to y 31, so only about four units of the barrel stay visible.
void podBarrel(QPainter &painter)
{
    const QPainterPath barrel = ArtCanvas::polygon({{15.5, 22}, {20.5, 22}, {20, 35}, {16, 35}});
    ArtCanvas::fillOutlined(painter, barrel,
                            ArtCanvas::verticalGradient(barrel, QColor(0x90, 0x98, 0xa4), QColor(0x40, 0x44, 0x4c)),
                            outline);
}

void mothershipHull(QPainter &painter)
{
    // The points run from the top middle round the left side to the bottom middle. The outermost
    // ones stay half a unit inside the 128 x 64 picture, at x 0.5 and y 63.5, to leave room for
    // the outline.
    const QPainterPath hull = ArtCanvas::mirrored({{64, 4}, {12, 8}, {0.5, 26}, {8, 40}, {30, 52}, {52, 58}, {64, 63.5}}, 64);
    ArtCanvas::fillOutlined(painter, hull,
                            ArtCanvas::verticalGradient(hull, QColor(0x9a, 0x5a, 0x60), QColor(0x3a, 0x14, 0x1c)),
                            outline, 1.2);
    const QPainterPath deck = ArtCanvas::mirrored({{64, 12}, {30, 14}, {20, 26}, {36, 40}, {64, 48}}, 64);
    ArtCanvas::fillOutlined(painter, deck,
                            ArtCanvas::verticalGradient(deck, QColor(0xb8, 0xa8, 0xac), QColor(0x5c, 0x50, 0x58)),
                            outline, 0.8);
}

// These parts lie on top of the hull and deck, so mothershipHull has to run first. Positions are
// paired about x 64 as 128 - x: 10 with 118, 44 with 84, 26 with 102.
void mothershipDetails(QPainter &painter)
{
    QPainterPath dome;
    dome.addEllipse(QPointF(64, 28), 14, 10);
    ArtCanvas::fillOutlined(painter, dome,
                            ArtCanvas::sphereGradient(QPointF(64, 27), 16, QColor(0xb0, 0xff, 0xf0), QColor(0x10, 0x60, 0x70)),
                            outline, 1.0);
    for (qreal x : {10.0, 118.0})
        ArtCanvas::glow(painter, QPointF(x, 27), 3.5, QColor(0xff, 0x40, 0x40));
    for (qreal x : {44.0, 64.0, 84.0})
        ArtCanvas::glow(painter, QPointF(x, 5), 5, QColor(0xff, 0xa0, 0x30, 0xe0));
    painter.setPen(QPen(QColor(0x24, 0x10, 0x14), 1.0));
    painter.drawLine(QPointF(26, 30), QPointF(44, 44));
    painter.drawLine(QPointF(102, 30), QPointF(84, 44));
    ArtCanvas::fillOutlined(painter, ArtCanvas::polygon({{60, 50}, {68, 50}, {67, 62}, {61, 62}}),
                            QColor(0x50, 0x54, 0x5c), outline, 0.8);
}

void bomberWings(QPainter &painter)
{
    const QPainterPath wings = ArtCanvas::mirrored({{26, 8}, {1, 11}, {1, 25}, {26, 30}}, 26);
    ArtCanvas::fillOutlined(painter, wings,
                            ArtCanvas::verticalGradient(wings, QColor(0xb0, 0x80, 0xd8), QColor(0x40, 0x20, 0x60)),
                            outline);
    // The two lights sit at equal distances from the middle at x 26: 26 - 20 and 26 + 20.
    for (qreal x : {6.0, 46.0})
        ArtCanvas::glow(painter, QPointF(x, 18), 2.5, QColor(0xff, 0xff, 0x80));
}

void bomberHull(QPainter &painter)
{
    QPainterPath hull;
    hull.addRoundedRect(QRectF(12, 1, 28, 34), 11, 11);
    // Uniting the rounded box with the triangle gives one path, so the outline follows the joined
    // shape and no line crosses the join. The box ends at y 35 and the tip reaches 39.5.
    hull = hull.united(ArtCanvas::polygon({{18, 30}, {34, 30}, {26, 39.5}}));
    ArtCanvas::fillOutlined(painter, hull,
                            ArtCanvas::verticalGradient(hull, QColor(0xd8, 0xc0, 0xf0), QColor(0x58, 0x38, 0x80)),
                            outline);
    // The glows are painted over the finished hull. With a centre at y 3 and a radius of 4.5 they
    // pass the top of the picture, which cuts them off.
    ArtCanvas::glow(painter, QPointF(19, 3), 4.5, QColor(0xff, 0x90, 0x30, 0xe0));
    ArtCanvas::glow(painter, QPointF(33, 3), 4.5, QColor(0xff, 0x90, 0x30, 0xe0));
    for (qreal x : {20.0, 26.0, 32.0})
        cockpitLight(painter, QPointF(x, 25), 1.6, QColor(0xe0, 0xc0, 0x20));
}

} // namespace

QImage ShipArt::player()
{
    return ArtCanvas::paint(QSize(32, 36), [](QPainter &painter) {
        // The flames go first because wings and body cover their upper edges; drawn last, they
        // would shine over the tail.
        playerFlames(painter);
        playerWings(painter);
        playerBody(painter);
    });
}

QImage ShipArt::scout()
{
    return ArtCanvas::paint(QSize(30, 24), [](QPainter &painter) {
        const QPainterPath body = ArtCanvas::mirrored({{15, 23.5}, {8, 10}, {0.5, 3.5}, {8.5, 5.5}, {15, 0.5}}, 15);
        ArtCanvas::fillOutlined(painter, body,
                                ArtCanvas::verticalGradient(body, QColor(0xa8, 0xf0, 0x90), QColor(0x20, 0x78, 0x38)),
                                outline);
        painter.setPen(QPen(QColor(0x18, 0x50, 0x24), 1.0));
        // The line is drawn before the light, which then hides its middle part, from about y 8.9
        // to 15.1.
        painter.drawLine(QPointF(15, 3), QPointF(15, 18));
        cockpitLight(painter, QPointF(15, 12), 2.2, QColor(0xe8, 0x30, 0x30));
    });
}

QImage ShipArt::fighter()
{
    return ArtCanvas::paint(QSize(34, 32), [](QPainter &painter) {
        const QPainterPath wings = ArtCanvas::mirrored({{17, 13}, {0.5, 5}, {3.5, 20}, {17, 26}}, 17);
        ArtCanvas::fillOutlined(painter, wings,
                                ArtCanvas::verticalGradient(wings, QColor(0xf8, 0x90, 0x70), QColor(0x90, 0x20, 0x18)),
                                outline);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0x40, 0x48));
        // The barrels go on top of the wings and stick out below them: at x 5 the wing ends near y
        // 20.7, the barrel at 23. The second is the first mirrored about x 17.
        painter.drawRect(QRectF(5, 14, 2.5, 9));
        painter.drawRect(QRectF(26.5, 14, 2.5, 9));
        // The body covers the inner wing edges. It spans x 12 to 22 at its widest and so leaves
        // both barrels free.
        const QPainterPath body = ArtCanvas::mirrored({{17, 31.5}, {12, 18}, {13, 2}, {17, 0.5}}, 17);
        ArtCanvas::fillOutlined(painter, body,
                                ArtCanvas::verticalGradient(body, QColor(0xe0, 0xe0, 0xe8), QColor(0x70, 0x70, 0x80)),
                                outline);
        cockpitLight(painter, QPointF(17, 20), 2.4, QColor(0xf0, 0xc0, 0x20));
        ArtCanvas::glow(painter, QPointF(17, 2), 3.5, QColor(0xff, 0x90, 0x30, 0xd0));
    });
}

QImage ShipArt::bomber()
{
    return ArtCanvas::paint(QSize(52, 40), [](QPainter &painter) {
        bomberWings(painter);
        bomberHull(painter);
    });
}

QImage ShipArt::mothership()
{
    return ArtCanvas::paint(QSize(128, 64), [](QPainter &painter) {
        mothershipHull(painter);
        mothershipDetails(painter);
    });
}

QImage ShipArt::pod()
{
    return ArtCanvas::paint(QSize(36, 36), [](QPainter &painter) {
        // The barrel has to come before the shell, which hides where it is attached; the core
        // comes last, on the same centre as the shell.
        podBarrel(painter);
        QPainterPath shell;
        shell.addEllipse(QPointF(18, 16), 15.5, 15);
        ArtCanvas::fillOutlined(painter, shell,
                                ArtCanvas::sphereGradient(QPointF(18, 16), 20, QColor(0xd0, 0xd4, 0xdc), QColor(0x40, 0x44, 0x50)),
                                outline);
        QPainterPath core;
        core.addEllipse(QPointF(18, 16), 6, 6);
        ArtCanvas::fillOutlined(painter, core,
                                ArtCanvas::sphereGradient(QPointF(18, 16), 7, QColor(0xff, 0xc0, 0xa0), QColor(0xb0, 0x10, 0x10)),
                                outline, 0.8);
    });
}
