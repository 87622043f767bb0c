/*
 * Paints the small pictures of the demo levels in code, each through ArtCanvas::paint with a
 * lambda that draws in the coordinates of the given size. The helpers above the class methods draw
 * parts such as craters, ring halves, smoke and sparks, and the methods layer them from back to
 * front. Irregular shapes come from random generators with fixed seeds, so a picture has the same
 * shapes on every run.
 */
#include "demo/effectart.h"

#include "demo/artcanvas.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

namespace {

const QColor outline(0x14, 0x16, 0x1c);

// Angle 0 points right, and since y grows downwards larger angles run clockwise on the screen.
QPointF onCircle(const QPointF &centre, qreal radius, qreal radians)
{
    return centre + QPointF(radius * qCos(radians), radius * qSin(radians));
}

QPainterPath rockOutline(const QPointF &centre, qreal radius, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QPointF> points;
    const int corners = 11;
    for (int corner = 0; corner < corners; ++corner) {
        // Between 0.78 and 1, so the corners never lie outside the radius: with radius 19 they are
        // 14.8 to 19 pixels from the centre. The angles stay evenly spaced, which keeps the
        // outline from crossing itself.
        const qreal wobble = 0.78 + 0.22 * random.generateDouble();
        points << onCircle(centre, radius * wobble, 2 * M_PI * corner / corners);
    }
    return ArtCanvas::polygon(points);
}

void crater(QPainter &painter, const QPointF &centre, qreal radius)
{
    QPainterPath hole;
    hole.addEllipse(centre, radius, radius * 0.8);
    // The gradient is centred one radius to the right of and below the hole, so that the shading
    // of a crater runs off-centre, unlike that of the rock around it.
    ArtCanvas::fillOutlined(painter, hole,
                            ArtCanvas::sphereGradient(centre + QPointF(radius, radius), radius * 2,
                                                      QColor(0x9c, 0x88, 0x74), QColor(0x4a, 0x3c, 0x30)),
                            QColor(0x3a, 0x2e, 0x24), 0.6);
}

void planetBands(QPainter &painter, const QPointF &centre, qreal radius)
{
    QPainterPath sphere;
    sphere.addEllipse(centre, radius, radius);
    painter.save();
    // The bands are plain rectangles as wide as the planet; the clip cuts them to its round edge.
    // The save and restore around it keep the clip away from what is painted next.
    painter.setClipPath(sphere);
    painter.setPen(Qt::NoPen);
    const QList<QColor> colours = {QColor(0xe8, 0xc8, 0x90, 0x70), QColor(0xa0, 0x60, 0x40, 0x60),
                                   QColor(0xf0, 0xe0, 0xb0, 0x50)};
    for (int band = 0; band < 5; ++band) {
        painter.setBrush(colours.at(band % colours.size()));
        // Band tops lie 0.3, 0.65, 1.0, 1.35 and 1.7 radii below the top of the sphere. The last
        // one ends at 1.86, still inside the 2 radii of its height. The three translucent colours
        // repeat from the fourth band on.
        const qreal y = centre.y() - radius + radius * (0.3 + 0.35 * band);
        painter.drawRect(QRectF(centre.x() - radius, y, 2 * radius, radius * 0.16));
    }
    painter.restore();
}

// Draws one half of the tilted ring, so that the planet can be painted between the two halves: the
// back half first, then the sphere, then the front half over it.
void planetRing(QPainter &painter, const QPointF &centre, qreal radius, bool front)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(-18);
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), radius * 1.55, radius * 0.42);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), radius * 1.25, radius * 0.28);
    QPainterPath half;
    // In the rotated coordinates the front half is the part below the centre line, the back half
    // the part above it. The rectangle is 4 radii wide and so covers the whole ring, which
    // measures 3.1.
    half.addRect(QRectF(-2 * radius, front ? 0 : -radius, 4 * radius, radius));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd8, 0xc8, 0xa8, 0xc0));
    painter.drawPath(ring.subtracted(hole).intersected(half));
    painter.restore();
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // The factors passed in are products of heat and progress; the bounds keep the alpha in the
    // range that QColor accepts.
    colour.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return colour;
}

// Three glows on top of each other, from wide and red to small and nearly white, so the centre
// looks hottest. The heat scales their alpha, and at 0 the fireball is invisible.
void fireball(QPainter &painter, const QPointF &centre, qreal radius, qreal heat)
{
    ArtCanvas::glow(painter, centre, radius, withAlpha(QColor(0xd0, 0x30, 0x10), 0.9 * heat));
    ArtCanvas::glow(painter, centre, radius * 0.75, withAlpha(QColor(0xff, 0x90, 0x20), heat));
    ArtCanvas::glow(painter, centre, radius * 0.45, withAlpha(QColor(0xff, 0xf4, 0xc0), heat));
}

void smokePuffs(QPainter &painter, const QPointF &centre, qreal radius, qreal progress, int frame)
{
    // Seeded by the frame number: a frame can be painted again with the same puffs, while
    // successive frames differ.
    QRandomGenerator random(quint32(1000 + frame));
    // The smoke is absent at progress 0, has alpha 0.3 at 0.5, peaks at about 0.32 near 0.65 and
    // still has 0.15 at the end.
    const qreal alpha = 0.75 * progress * (1.0 - progress * progress * 0.8);
    for (int puff = 0; puff < 7; ++puff) {
        // Each puff has its own seventh of the circle and moves by at most 60% of it, so the puffs
        // cannot all gather on one side.
        const qreal angle = 2 * M_PI * (puff + random.generateDouble() * 0.6) / 7;
        const QPointF place = onCircle(centre, radius * (0.35 + 0.3 * progress), angle);
        ArtCanvas::glow(painter, place, radius * (0.35 + 0.2 * random.generateDouble()),
                        withAlpha(QColor(0x60, 0x58, 0x54), alpha));
    }
}

void sparks(QPainter &painter, const QPointF &centre, qreal radius, qreal progress, int frame)
{
    QRandomGenerator random(quint32(2000 + frame));
    for (int spark = 0; spark < 9; ++spark) {
        const qreal angle = 2 * M_PI * random.generateDouble();
        // Sparks move outwards with the progress but stay within 0.95 of the radius. Their angles
        // are drawn anew for each frame, so a spark does not follow a straight path. They fade
        // evenly and are gone at progress 1.
        const QPointF place = onCircle(centre, radius * (0.3 + 0.65 * progress) * (0.7 + 0.3 * random.generateDouble()), angle);
        ArtCanvas::glow(painter, place, radius * 0.12, withAlpha(QColor(0xff, 0xe0, 0x80), 1.0 - progress));
    }
}

} // namespace

QImage EffectArt::laser()
{
    return ArtCanvas::paint(QSize(6, 18), [](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0xd0, 0xff, 0x90));
        painter.drawRoundedRect(QRectF(0, 0, 6, 18), 3, 3);
        painter.setBrush(QColor(0xe8, 0xff, 0xff));
        painter.drawRoundedRect(QRectF(1.5, 1.5, 3, 15), 1.5, 1.5);
    });
}

QImage EffectArt::bullet()
{
    return ArtCanvas::paint(QSize(8, 8), [](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        // Three concentric discs, each painted over the larger one. The insets keep them centred:
        // (8 - 4.8) / 2 is 1.6 and (8 - 2.4) / 2 is 2.8.
        painter.setBrush(QColor(0xff, 0x50, 0x20));
        painter.drawEllipse(QRectF(0, 0, 8, 8));
        painter.setBrush(QColor(0xff, 0xd0, 0x60));
        painter.drawEllipse(QRectF(1.6, 1.6, 4.8, 4.8));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(2.8, 2.8, 2.4, 2.4));
    });
}

QImage EffectArt::plasma()
{
    return ArtCanvas::paint(QSize(14, 14), [](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x30, 0xff, 0xa0));
        painter.drawEllipse(QRectF(0, 0, 14, 14));
        ArtCanvas::glow(painter, QPointF(7, 7), 6, QColor(0xff, 0x80, 0xff));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(7, 7), 2.2, 2.2);
    });
}

QImage EffectArt::asteroid()
{
    return ArtCanvas::paint(QSize(40, 38), [](QPainter &painter) {
        const QPointF centre(20, 19);
        // The fixed seed 7 determines the shape; another seed gives another rock.
        const QPainterPath rock = rockOutline(centre, 19, 7);
        ArtCanvas::fillOutlined(painter, rock,
                                ArtCanvas::sphereGradient(centre, 26, QColor(0xc4, 0xae, 0x94), QColor(0x52, 0x44, 0x38)),
                                outline);
        crater(painter, QPointF(13, 14), 4.2);
        crater(painter, QPointF(25, 24), 5.2);
        crater(painter, QPointF(26, 11), 2.6);
    });
}

QImage EffectArt::star()
{
    return ArtCanvas::paint(QSize(4, 4), [](QPainter &painter) {
        ArtCanvas::glow(painter, QPointF(2, 2), 2, QColor(0xff, 0xff, 0xff));
    });
}

QImage EffectArt::planet()
{
    return ArtCanvas::paint(QSize(80, 80), [](QPainter &painter) {
        const QPointF centre(40, 40);
        // The ring reaches 1.55 radii, 34.1 pixels, from the centre and so fits into the 40
        // available on each side; a larger radius needs a larger picture.
        const qreal radius = 22;
        planetRing(painter, centre, radius, false);
        QPainterPath sphere;
        sphere.addEllipse(centre, radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ArtCanvas::sphereGradient(centre, radius * 1.3, QColor(0xf8, 0xd8, 0xa0), QColor(0x60, 0x30, 0x20)));
        painter.drawPath(sphere);
        planetBands(painter, centre, radius);
        planetRing(painter, centre, radius, true);
    });
}

QImage EffectArt::explosion(int side, int frame, int frames)
{
    // Frames count from 1, so progress runs from 0 to 1: frame 3 of 5 gives 0.5. A single frame
    // has no range to divide by and shows the final state.
    const qreal progress = frames > 1 ? qreal(frame - 1) / (frames - 1) : 1.0;
    return ArtCanvas::paint(QSize(side, side), [side, frame, progress](QPainter &painter) {
        const QPointF centre(side / 2.0, side / 2.0);
        const qreal full = side / 2.0;
        smokePuffs(painter, centre, full, progress, frame);
        const qreal heat = 1.0 - progress * progress;
        // The radius grows quickly at first, from 0.3 to about 0.7 of half the side, while the
        // heat falls slowly and then faster: at progress 0.5 it is still 0.75. The smoke lies
        // underneath and shows more as the fireball fades.
        fireball(painter, centre, full * (0.3 + 0.7 * qSqrt(progress)) * (1.0 - 0.3 * progress), heat);
        sparks(painter, centre, full, progress, frame);
    });
}
