#ifndef TAVIK_SPRITE_H
#define TAVIK_SPRITE_H

#include "game/collisiongrid.h"
#include "level/spriteparameter.h"

#include <QGraphicsPixmapItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>

class Level;
class PixelMask;
class PlayerInput;
class SpriteLayer;
class QGraphicsSceneMouseEvent;

// One object of a level on screen: the player's ship (kind 0), an enemy, a shot, scenery.
// In the game the scene advances it twice per frame: in phase 0 it moves, keeps to or
// leaves the window, fires, takes and deals damage and explodes; in phase 1 it asks to be
// removed. It never creates or deletes sprites itself: it emits fire() and destroy().
// In the editor it reports presses and follows drags.
class Sprite : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT

public:
    // The level's kinds give the sprite its image, explosion and shots; not owned. Without
    // a level every kind is unknown.
    explicit Sprite(const Level *level);
    ~Sprite() override;

    // (Re)initialises the sprite: image of the kind, position, stacking value, fire
    // counter; the player keeps its speeds and fire delay for the keys instead.
    void setParameter(const SpriteParameter &newParameter);
    // What the level stores: for the player, the speeds and fire delay of the keys.
    SpriteParameter getParameter() const;
    int getShapeIndex() const;
    int getLifePoints() const;
    int getWidth() const;
    int getHeight() const;
    // 0 while intact; from 1 upwards the frames since the explosion began.
    int getExplosionStep() const;
    bool isToDestroy() const;

    void setSelectable(bool selectable);
    // A drag keeps the sprite inside its scene's rectangle.
    void setMovable(bool movable);

    // The player's controls, keys already translated by the game and recorded in the
    // player's input; true if the key is one of them and the sprite is not exploding.
    bool handleKey(int key, bool pressed, PlayerInput &input);

    // The sprites of equal z whose shapes (opaque pixels) touch this one, topmost first.
    QList<Sprite *> collidingSprites() const;

    void advance(int phase) override;

Q_SIGNALS:
    void fire(SpriteParameter paramFire);
    void destroy();
    void changeScore(int variation);
    void lifePointsChanged(int lifePoints);
    void askSound(int soundFile);
    void spriteSelected(SpriteParameter parameter);
    void spriteMoved(SpriteParameter parameter);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    friend class CollisionGrid;
    friend class SpriteLayer;

    bool collidesWith(const Sprite *other) const;
    bool isPlainItem() const;
    bool isPlayer() const;
    bool isExploding() const;
    void loadPixmap(const QString &name);
    void placeItem();
    void updateGridEntry();
    void updateLayer();
    void keepInsideScene();

    void move();
    void applyLimitPolicy(double &nx, double &ny);
    void limitAxis(double &position, double low, double extent, int size);
    void fireIfDue();
    void fireShot();
    void collide();
    bool counts(const Sprite &other) const;
    void exchangeDamage(Sprite &other);
    void takeDamage(int damage);
    void hurtBy(int damage);
    void startExplosion();
    void animate();
    void showAnimationFrame(int frame);

    const Level &level;
    SpriteParameter parameter;
    int width = 0;
    int height = 0;
    int fireCounter = 0;
    bool toDestroy = false;
    int explosionStep = 0;
    int scoreValue = 0;
    CollisionGrid::Entry gridEntry;
    std::shared_ptr<const PixelMask> mask;
    // The layer that paints the sprite, if any.
    SpriteLayer *layer = nullptr;

    // The player's: what its keys move and fire with.
    int playerSpeedX = 0;
    int playerSpeedY = 0;
    int savedFireDelay = 0;
    // In the editor: where the last press was, and where the sprite was then.
    QPointF pressScenePos;
    QPointF pressPos;
};

#endif
