#include "game/spritelayer.h"

#include "game/sprite.h"
#include "game/windowrect.h"

#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The score and the energy bar lie at this z.
const qreal overlayZ = 100.0;
// Far beyond anything a view of the play shows, yet small enough for device coordinates.
const qreal reach = 100000.0;

}

SpriteLayer::SpriteLayer()
{
    setZValue(std::nextafter(overlayZ, -std::numeric_limits<qreal>::infinity()));
}

SpriteLayer::~SpriteLayer()
{
    releaseAll();
}

void SpriteLayer::add(Sprite *sprite)
{
    if (sprite->layer || !(sprite->zValue() <= zValue()))
        return;
    if (!sprites.empty() && sprite->zValue() < sprites.back()->zValue())
        needsSorting = true;
    sprites.push_back(sprite);
    sprite->layer = this;
    sprite->setFlag(QGraphicsItem::ItemHasNoContents, true);
    if (!scene() && sprite->scene())
        sprite->scene()->addItem(this);
    update();
}

void SpriteLayer::remove(Sprite *sprite)
{
    if (sprite->layer != this)
        return;
    sprites.erase(std::find(sprites.begin(), sprites.end(), sprite));
    sprite->layer = nullptr;
    sprite->setFlag(QGraphicsItem::ItemHasNoContents, false);
    update();
    if (sprites.empty() && scene())
        scene()->removeItem(this);
}

void SpriteLayer::releaseAll()
{
    while (!sprites.empty())
        remove(sprites.back());
}

bool SpriteLayer::holds(const Sprite *sprite) const
{
    return sprite->layer == this;
}

QRectF SpriteLayer::boundingRect() const
{
    return windowRect.adjusted(-reach, -reach, reach, reach);
}

void SpriteLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    sortByStacking();
    const QTransform base = painter->worldTransform();
    const qreal baseOpacity = painter->opacity();
    const bool baseTranslates = base.type() <= QTransform::TxTranslate;
    for (const Sprite *sprite : sprites) {
        if (!sprite->isVisible())
            continue;
        if (baseTranslates && isOnlyMoved(*sprite))
            paintMovedSprite(painter, *sprite);
        else
            paintSprite(painter, *sprite, base);
    }
    painter->setWorldTransform(base);
    painter->setOpacity(baseOpacity);
}

// Sprites enter in the scene's order; only one stacked below an earlier one moves.
void SpriteLayer::sortByStacking()
{
    if (!needsSorting)
        return;
    std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite *a, const Sprite *b) {
        return a->zValue() < b->zValue();
    });
    needsSorting = false;
}

// As QGraphicsPixmapItem::paint sets it; a hint already as wanted is left alone, which
// spares the paint engine from taking up unchanged hints for every sprite.
void SpriteLayer::setSmoothness(QPainter *painter, const Sprite &sprite)
{
    const bool smooth = sprite.transformationMode() == Qt::SmoothTransformation;
    if (painter->testRenderHint(QPainter::SmoothPixmapTransform) != smooth)
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// A top-level sprite without a transform or an offset of its own.
bool SpriteLayer::isOnlyMoved(const Sprite &sprite)
{
    return !sprite.parentItem() && sprite.transform().isIdentity() && sprite.rotation() == 0.0
           && sprite.scale() == 1.0 && sprite.offset().isNull();
}

// Under a view that only translates, moving the painter by the sprite's position and
// drawing at the origin, or drawing at the position, reach the same device coordinates:
// the painter's transform then stays as it is.
void SpriteLayer::paintMovedSprite(QPainter *painter, const Sprite &sprite)
{
    const qreal opacity = sprite.effectiveOpacity();
    if (painter->opacity() != opacity)
        painter->setOpacity(opacity);
    setSmoothness(painter, sprite);
    painter->drawPixmap(sprite.pos(), sprite.pixmap());
}

// What the scene and QGraphicsPixmapItem::paint do for an item: its scene transform
// followed by the view's, its opacity, the pixmap at its offset. Sprites in play are
// never selected, so there is no selection frame.
void SpriteLayer::paintSprite(QPainter *painter, const Sprite &sprite, const QTransform &base)
{
    painter->setWorldTransform(sprite.sceneTransform() * base);
    const qreal opacity = sprite.effectiveOpacity();
    if (painter->opacity() != opacity)
        painter->setOpacity(opacity);
    setSmoothness(painter, sprite);
    painter->drawPixmap(sprite.offset(), sprite.pixmap());
}
