#include "game/gameplay.h"

#include "game/sprite.h"
#include "game/windowrect.h"
#include "store/pagename.h"

#include <QGraphicsScene>

#include <algorithm>
#include <iterator>

GamePlay::GamePlay(const Level &playedLevel, QObject *parent)
    : QObject(parent), level(playedLevel), playScene(std::make_unique<QGraphicsScene>(windowRect))
{
    playScene->setItemIndexMethod(QGraphicsScene::NoIndex);
}

// The scene goes first: its sprites leave the collision grid as they are deleted. The
// layer, not the scene's, lets its sprites go before.
GamePlay::~GamePlay()
{
    spriteLayer.releaseAll();
    playScene.reset();
}

void GamePlay::setLevelName(const QString &name)
{
    levelName = name;
}

void GamePlay::start(double levelEnd)
{
    stop();
    carryOrResetScore();
    instances = level.instances;
    nextInstance = instances.cbegin();
    scrollPos = Level::gameViewTop;
    end = levelEnd;
    input.reset();
    gameState = running;
}

void GamePlay::stop()
{
    playerSprite = nullptr;
    deleteAllSprites();
}

void GamePlay::step()
{
    advanceSprites();
    scrollOneStep();
}

// Like the scene's own advance, but in a fixed order: which of two sprites moves first
// decides in which frame they collide. Sprites added meanwhile wait for the next step.
void GamePlay::advanceSprites()
{
    for (int phase = 0; phase < 2; ++phase) {
        const std::vector<Sprite *> advancing = sprites;
        for (Sprite *sprite : advancing)
            sprite->advance(phase);
    }
}

void GamePlay::scrollOneStep()
{
    if (gameState != running)
        return;
    scrollPos -= level.data.scrollingSpeed;
    spawnRevealedInstances();
    if (scrollPos < end)
        finish(levelCompleted);
}

bool GamePlay::handleKey(int key, bool pressed)
{
    return playerSprite && playerSprite->handleKey(key, pressed, input);
}

void GamePlay::addShot(SpriteParameter shot)
{
    auto *sprite = new Sprite(&level);
    const double scrollingSpeed = level.data.scrollingSpeed;
    if ((shot.ySpeed > 0) == (scrollingSpeed > 0))
        shot.ySpeed += scrollingSpeed;
    sprite->setParameter(shot);
    connect(sprite, &Sprite::destroy, this, &GamePlay::spriteDestroyed);
    addToScene(sprite);
}

QString GamePlay::carryScoreToNextLevel()
{
    carriedLevelName = level.nextLevelName();
    carriedScore = currentScore;
    return carriedLevelName;
}

void GamePlay::setScore(int newScore)
{
    currentScore = newScore;
    emit scoreChanged(currentScore);
}

void GamePlay::changeScore(int variation)
{
    setScore(currentScore + variation);
}

GamePlay::GameState GamePlay::state() const
{
    return gameState;
}

int GamePlay::score() const
{
    return currentScore;
}

double GamePlay::scrollPosition() const
{
    return scrollPos;
}

double GamePlay::levelEnd() const
{
    return end;
}

int GamePlay::spawnedCount() const
{
    return static_cast<int>(std::distance(instances.cbegin(), nextInstance));
}

Sprite *GamePlay::player() const
{
    return playerSprite;
}

QGraphicsScene *GamePlay::scene() const
{
    return playScene.get();
}

void GamePlay::spriteDestroyed()
{
    auto *sprite = qobject_cast<Sprite *>(sender());
    if (!sprite)
        return;
    sprite->deleteLater();
    sprites.erase(std::remove(sprites.begin(), sprites.end(), sprite), sprites.end());
    if (sprite != playerSprite)
        return;
    finish(notRunning);
}

void GamePlay::finish(GameState endState)
{
    stop();
    gameState = endState;
    emit finished(endState);
}

void GamePlay::deleteAllSprites()
{
    const QList<QGraphicsItem *> items = playScene->items();
    for (QGraphicsItem *item : items)
        if (Sprite *sprite = dynamic_cast<Sprite *>(item))
            sprite->deleteLater();
    sprites.clear();
}

void GamePlay::carryOrResetScore()
{
    if (PageName(levelName) == PageName(carriedLevelName)) {
        setScore(carriedScore);
    } else {
        carriedLevelName = QString();
        setScore(0);
    }
}

// Instances are ordered bottom edge first, so the cursor only moves forward.
void GamePlay::spawnRevealedInstances()
{
    while (nextInstance != instances.cend() && -nextInstance->first.sortY > scrollPos) {
        const SpriteParameter instance = nextInstance->second;
        ++nextInstance;
        spawnSprite(instance);
    }
}

// Level coordinates become window coordinates, and the world drifts down with the
// scrolling speed while the player moves freely.
void GamePlay::spawnSprite(const SpriteParameter &instance)
{
    auto *sprite = new Sprite(&level);
    SpriteParameter parameter = instance;
    parameter.y = windowRect.top() + parameter.y - scrollPos;
    parameter.ySpeed += level.data.scrollingSpeed;
    sprite->setParameter(parameter);
    addToScene(sprite);
    connect(sprite, &Sprite::fire, this, &GamePlay::addShot);
    connect(sprite, &Sprite::destroy, this, &GamePlay::spriteDestroyed);
    connect(sprite, &Sprite::askSound, this, &GamePlay::soundRequested);
    connect(sprite, &Sprite::changeScore, this, &GamePlay::changeScore);
    if (parameter.shapeIndex == 0) {
        playerSprite = sprite;
        emit energyFilled(sprite->getLifePoints());
        connect(sprite, &Sprite::lifePointsChanged, this, &GamePlay::energyChanged);
    }
}

// Sprites enter the collision grid and the layer in the order of the scene, which is
// their stacking order among sprites of equal z.
void GamePlay::addToScene(Sprite *sprite)
{
    playScene->addItem(sprite);
    collisionGrid.insert(sprite);
    spriteLayer.add(sprite);
    sprites.push_back(sprite);
}
