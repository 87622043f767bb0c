#include "game/sprite.h"

#include "game/pixelmask.h"
#include "game/playerinput.h"
#include "game/spritelayer.h"
#include "game/windowrect.h"
#include "level/level.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPixmap>

#include <algorithm>

namespace {

const QString brokenImage = QStringLiteral(":/images/file_broken.png");
// How far beyond the window a sprite of limit policy 1 goes before it is removed.
const double outsideMargin = 5.0;
// Gap between a shooter and its new shot.
const double shotGap = 3.0;

enum LimitPolicy { blockedAtLimit = 0, destroyedOutside = 1 };
enum CollisionPolicy { unaffected = 0, destroyedByHits = 1, destroyedOnContact = 2 };
enum SoundIndex { explosionSound = 1, hitSound = 2 };

const Level &kindSource(const Level *level)
{
    static const Level noLevel;
    return level ? *level : noLevel;
}

}

Sprite::Sprite(const Level *kinds) : level(kindSource(kinds))
{
}

Sprite::~Sprite()
{
    if (gridEntry.grid)
        gridEntry.grid->remove(this);
    if (layer)
        layer->remove(this);
}

void Sprite::setParameter(const SpriteParameter &newParameter)
{
    loadPixmap(level.getSpriteKindPixmapName(newParameter.shapeIndex));
    parameter = newParameter;
    placeItem();
    setZValue(parameter.z);
    if (isPlayer()) {
        savedFireDelay = parameter.fireDelay;
        playerSpeedX = int(parameter.xSpeed);
        playerSpeedY = int(parameter.ySpeed);
        parameter.fireDelay = 0;
        parameter.xSpeed = 0.0;
        parameter.ySpeed = 0.0;
        fireCounter = 0;
    } else {
        fireCounter = parameter.fireDelay * 3 / 4;
    }
    toDestroy = false;
    explosionStep = 0;
    scoreValue = parameter.lifePoints;
}

SpriteParameter Sprite::getParameter() const
{
    SpriteParameter result = parameter;
    if (isPlayer()) {
        result.xSpeed = playerSpeedX;
        result.ySpeed = playerSpeedY;
        result.fireDelay = savedFireDelay;
    }
    return result;
}

int Sprite::getShapeIndex() const
{
    return parameter.shapeIndex;
}

int Sprite::getLifePoints() const
{
    return parameter.lifePoints;
}

int Sprite::getWidth() const
{
    return width;
}

int Sprite::getHeight() const
{
    return height;
}

int Sprite::getExplosionStep() const
{
    return explosionStep;
}

bool Sprite::isToDestroy() const
{
    return toDestroy;
}

void Sprite::setSelectable(bool selectable)
{
    setFlag(QGraphicsItem::ItemIsSelectable, selectable);
    updateGridEntry();
}

void Sprite::setMovable(bool movable)
{
    setFlag(QGraphicsItem::ItemIsMovable, movable);
}

bool Sprite::handleKey(int key, bool pressed, PlayerInput &input)
{
    if (isExploding())
        return false;
    if (key == Qt::Key_Space) {
        if (pressed)
            fireCounter = savedFireDelay;
        parameter.fireDelay = pressed ? savedFireDelay : 0;
        return true;
    }
    if (!input.press(key, pressed))
        return false;
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        parameter.xSpeed = input.horizontalAfter(key, pressed) * playerSpeedX;
    else
        parameter.ySpeed = input.verticalAfter(key, pressed) * playerSpeedY;
    return true;
}

// Topmost first, as the sprites are stacked. (A scene without an index lists its
// collidingItems() in the order of its own item list instead, which after a removal is
// the order of the items' addresses.)
QList<Sprite *> Sprite::collidingSprites() const
{
    QList<Sprite *> result;
    if (gridEntry.grid) {
        for (Sprite *other : gridEntry.grid->candidates(this))
            if (collidesWith(other))
                result.append(other);
        return result;
    }
    if (!scene())
        return result;
    const QRectF area = sceneBoundingRect().adjusted(-1, -1, 1, 1);
    const QList<QGraphicsItem *> items =
        scene()->items(area, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem *item : items) {
        Sprite *other = dynamic_cast<Sprite *>(item);
        if (other && other != this && collidesWith(other))
            result.append(other);
    }
    return result;
}

void Sprite::advance(int phase)
{
    if (phase == 1 && toDestroy)
        emit destroy();
    if (phase != 0)
        return;
    move();
    fireIfDue();
    if (parameter.collisionPolicy == destroyedByHits && !isExploding())
        collide();
    if (!isExploding()) {
        if (parameter.lifePoints > 0)
            return;
        startExplosion();
    }
    animate();
}

void Sprite::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    pressScenePos = event->scenePos();
    pressPos = QPointF(parameter.x, parameter.y);
    emit spriteSelected(getParameter());
    QGraphicsPixmapItem::mousePressEvent(event);
}

// Only the pressed sprite follows the mouse, even when several are selected.
void Sprite::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !(flags() & QGraphicsItem::ItemIsMovable)) {
        event->ignore();
        return;
    }
    const QPointF moved = pressPos + (event->scenePos() - pressScenePos);
    parameter.x = moved.x();
    parameter.y = moved.y();
    keepInsideScene();
    placeItem();
    emit spriteMoved(getParameter());
}

// The same answer as collidesWithItem(other, Qt::IntersectsItemShape), which is only asked
// when the masks just touch or when an item is not a plain untransformed one.
bool Sprite::collidesWith(const Sprite *other) const
{
    if (other->parameter.z != parameter.z)
        return false;
    if (!isPlainItem() || !other->isPlainItem())
        return collidesWithItem(other, Qt::IntersectsItemShape);
    switch (PixelMask::compare(*mask, pos(), *other->mask, other->pos())) {
    case PixelMask::overlapping:
        return true;
    case PixelMask::apart:
        return false;
    default:
        return collidesWithItem(other, Qt::IntersectsItemShape);
    }
}

bool Sprite::isPlainItem() const
{
    return mask && !parentItem() && transform().isIdentity() && offset().isNull()
           && shapeMode() == QGraphicsPixmapItem::MaskShape;
}

bool Sprite::isPlayer() const
{
    return parameter.shapeIndex == 0;
}

bool Sprite::isExploding() const
{
    return explosionStep != 0;
}

void Sprite::loadPixmap(const QString &name)
{
    QPixmap image;
    if (!name.isEmpty())
        image.load(level.pagePath(name));
    if (image.isNull())
        image.load(brokenImage);
    setPixmap(image);
    mask = PixelMask::of(image);
    const QRectF bounds = boundingRect();
    width = int(bounds.width());
    height = int(bounds.height());
    updateGridEntry();
    updateLayer();
}

// A sprite that stays where it is (setPos() takes positions as fuzzily equal as QPointF
// does) keeps its bounds, so the grid and the layer have nothing to learn.
void Sprite::placeItem()
{
    const QPointF position(parameter.x, parameter.y);
    if (position == pos())
        return;
    setPos(position);
    updateGridEntry();
    updateLayer();
}

void Sprite::updateGridEntry()
{
    if (gridEntry.grid)
        gridEntry.grid->update(this);
}

// The scene repaints nothing for a sprite without contents of its own.
void Sprite::updateLayer()
{
    if (layer)
        layer->update();
}

// For a sprite larger than the scene, the right and bottom edges win.
void Sprite::keepInsideScene()
{
    if (!scene())
        return;
    const QRectF bounds = scene()->sceneRect();
    parameter.x = std::min(std::max(parameter.x, bounds.left()), bounds.right() - width);
    parameter.y = std::min(std::max(parameter.y, bounds.top()), bounds.bottom() - height);
}

void Sprite::move()
{
    double nx = parameter.x + parameter.xSpeed;
    double ny = parameter.y + parameter.ySpeed;
    applyLimitPolicy(nx, ny);
    parameter.x = nx;
    parameter.y = ny;
    placeItem();
}

void Sprite::applyLimitPolicy(double &nx, double &ny)
{
    limitAxis(nx, windowRect.left(), windowRect.width(), width);
    limitAxis(ny, windowRect.top(), windowRect.height(), height);
}

void Sprite::limitAxis(double &position, double low, double extent, int size)
{
    if (position < low) {
        if (parameter.limitPolicy == blockedAtLimit)
            position = low;
        else if (parameter.limitPolicy == destroyedOutside && position < low - size - outsideMargin)
            toDestroy = true;
    }
    if (position > low + extent - size) {
        if (parameter.limitPolicy == blockedAtLimit)
            position = low + extent - size;
        else if (parameter.limitPolicy == destroyedOutside && position > low + extent + outsideMargin)
            toDestroy = true;
    }
}

// A sprite with fire delay d fires every d + 1 frames.
void Sprite::fireIfDue()
{
    if (parameter.fireDelay == 0)
        return;
    if (fireCounter == parameter.fireDelay) {
        fireShot();
        fireCounter = 0;
    } else {
        ++fireCounter;
    }
}

void Sprite::fireShot()
{
    const int kind = parameter.fireIndex;
    SpriteParameter shot = level.getSpriteDefaultParameters(kind);
    shot.firedBy = parameter.shapeIndex;
    shot.x = parameter.x + 0.5 * width - 0.5 * level.getSpriteKindWidth(kind);
    if (shot.ySpeed > 0)
        shot.y = parameter.y + height + shotGap;
    else
        shot.y = parameter.y - shotGap - level.getSpriteKindHeight(kind);
    emit fire(shot);
}

void Sprite::collide()
{
    const QList<Sprite *> others = collidingSprites();
    for (Sprite *other : others)
        if (counts(*other))
            exchangeDamage(*other);
}

bool Sprite::counts(const Sprite &other) const
{
    if (other.toDestroy || other.isExploding())
        return false;
    // The player's own shots fly through it.
    return !isPlayer() || other.parameter.firedBy != 0;
}

// Each side loses the other's current life points; a sprite that has begun to explode
// earlier in the same list takes no more damage but still deals its (remaining) points.
void Sprite::exchangeDamage(Sprite &other)
{
    const int before = parameter.lifePoints;
    if (!isExploding())
        takeDamage(other.parameter.lifePoints);
    switch (other.parameter.collisionPolicy) {
    case destroyedOnContact:
        other.toDestroy = true;
        break;
    case destroyedByHits:
        other.hurtBy(before);
        break;
    default:
        break;
    }
}

void Sprite::takeDamage(int damage)
{
    hurtBy(damage);
    if (parameter.lifePoints > 0)
        emit askSound(hitSound);
    else
        startExplosion();
}

void Sprite::hurtBy(int damage)
{
    parameter.lifePoints -= damage;
    if (isPlayer())
        emit lifePointsChanged(parameter.lifePoints);
}

void Sprite::startExplosion()
{
    emit askSound(explosionSound);
    explosionStep = 1;
    parameter.fireDelay = 0;
    fireCounter = 0;
    if (isPlayer()) {
        parameter.xSpeed = 0.0;
        parameter.ySpeed = 0.0;
    } else {
        emit changeScore(scoreValue);
    }
}

// Step D shows frame 2, step 2D frame 3, ...; step L x D ends the explosion, so frame 1
// is never shown. A delay of 0 counts as 1.
void Sprite::animate()
{
    const SpriteKind kind = level.getSpriteKindParameter(parameter.shapeIndex);
    const int delay = std::max(kind.animationDelay, 1);
    if (explosionStep == kind.animationLength * delay)
        toDestroy = true;
    else if (explosionStep % delay == 0)
        showAnimationFrame(explosionStep / delay + 1);
    ++explosionStep;
}

// The new image keeps the old one's centre.
void Sprite::showAnimationFrame(int frame)
{
    const int oldWidth = width;
    const int oldHeight = height;
    loadPixmap(level.getAnimationFileName(parameter.shapeIndex, frame));
    parameter.x += (oldWidth - width) * 0.5;
    parameter.y += (oldHeight - height) * 0.5;
    placeItem();
}
