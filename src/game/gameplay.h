#ifndef TAVIK_GAMEPLAY_H
#define TAVIK_GAMEPLAY_H

#include "game/collisiongrid.h"
#include "game/playerinput.h"
#include "game/spritelayer.h"
#include "level/level.h"
#include "level/spriteparameter.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QGraphicsScene;
class Sprite;

// One game of a level, without a view: the play scene and its sprites, the collision
// grid, the scroll position, the cursor of the next instance to spawn, the level's end,
// the score and the player's input. The level document gives the kinds and, at start,
// the instances; it is not owned and must outlive the play.
//
// One step: every sprite advances (they move, fire, collide, explode and ask for
// removal), then the level scrolls, the instances that come into the window are spawned
// and, past the level's end, the level is completed.
class GamePlay : public QObject
{
    Q_OBJECT

public:
    enum GameState { notRunning = 0, running = 1, levelCompleted = 2 };
    Q_ENUM(GameState)

    explicit GamePlay(const Level &level, QObject *parent = nullptr);
    ~GamePlay() override;

    // The page name of the level now played.
    void setLevelName(const QString &name);
    // No sprite exists when this returns: the first step spawns those already in the
    // window. The score is the one carried into this level, or 0.
    void start(double levelEnd);
    // Removes every sprite; the state stays as it is.
    void stop();
    void step();
    void advanceSprites();
    void scrollOneStep();

    // A key already translated by the game; true if the player took it.
    bool handleKey(int key, bool pressed);
    // A shot flying with the scrolling direction moves with the world.
    void addShot(SpriteParameter shot);
    // The score goes on in the next level (and its retries); returns that level's name.
    QString carryScoreToNextLevel();
    void setScore(int newScore);
    void changeScore(int variation);

    GameState state() const;
    int score() const;
    double scrollPosition() const;
    double levelEnd() const;
    // How many of the level's instances have been spawned.
    int spawnedCount() const;
    Sprite *player() const;
    QGraphicsScene *scene() const;

Q_SIGNALS:
    void scoreChanged(int score);
    // The player came into the game with full life points.
    void energyFilled(int lifePoints);
    void energyChanged(int lifePoints);
    void soundRequested(int index);
    // The player was destroyed (notRunning) or the level's end was reached
    // (levelCompleted); every sprite is gone.
    void finished(GamePlay::GameState state);

private Q_SLOTS:
    void spriteDestroyed();

private:
    void finish(GameState endState);
    void deleteAllSprites();
    void carryOrResetScore();
    void spawnRevealedInstances();
    void spawnSprite(const SpriteParameter &instance);
    void addToScene(Sprite *sprite);

    const Level &level;
    std::unique_ptr<QGraphicsScene> playScene;
    CollisionGrid collisionGrid;
    SpriteLayer spriteLayer;
    // The sprites still in play, in the order in which they entered it: they advance in
    // this order, whatever order the scene keeps its items in after removals.
    std::vector<Sprite *> sprites;
    PlayerInput input;
    Sprite *playerSprite = nullptr;
    GameState gameState = notRunning;
    // The instances as they were at the start, in the order in which scrolling reveals
    // them; the level may change meanwhile.
    Level::InstanceMap instances;
    Level::InstanceMap::const_iterator nextInstance = instances.cend();
    double scrollPos = Level::gameViewTop;
    double end = 0.0;
    int currentScore = 0;
    QString levelName;
    QString carriedLevelName;
    int carriedScore = 0;
};

#endif
