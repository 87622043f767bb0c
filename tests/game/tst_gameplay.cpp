#include "game/gameplay.h"
#include "game/sprite.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace GameFixture;

namespace {

// The values are used as positions in the level's list of kinds, so smallLevel() has to list the
// kinds in this order.
enum Kind { playerKind, enemyKind, shotKind, obstacleKind };

// These names are merely compared with each other and with a level's next level; no level file is
// written for them.
const QString levelA = QStringLiteral("levels/a.tvk");
const QString levelB = QStringLiteral("levels/b.tvk");
const QString levelC = QStringLiteral("levels/c.tvk");

// Four kinds: an armed player, an enemy hit three times before it explodes, the
// player's shot, and an obstacle that never takes damage. It scrolls 0.5 pixels a frame.
Level smallLevel()
{
    Level level;
    level.data.levelLength = -1000;
    level.data.scrollingSpeed = 0.5;
    // The last argument shows up in the tests as the life points: 5 for the player and 3 for the
    // enemy. For the obstacle it is the 2 points that a collision costs the player.
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 5);
    player.xSpeed = 3;
    player.ySpeed = 3;
    // What the player fires is given as the position of a kind, so the shot has to stay at that
    // place in the list.
    player.fireIndex = shotKind;
    player.fireDelay = 4;
    SpriteParameter shot = parameter(shotKind, 0, 0, 2, 1);
    shot.ySpeed = -5;
    shot.limitPolicy = 1;
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        kind(enemyKind, "enemy.png", {20, 20}, parameter(enemyKind, 0, 0, 1, 3)),
                        kind(shotKind, "shot.png", {4, 8}, shot),
                        kind(obstacleKind, "enemy.png", {20, 20}, parameter(obstacleKind, 0, 0, 0, 2))};
    return level;
}

} // namespace

// The rules of a game played through the play alone: no view, no timer, no widget.
class TestGamePlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startSpawnsFromTheFirstInstanceAtTheTop();
    void shotHitsAnEnemy();
    void collisionCostsThePlayerEnergy();
    void levelEndsAtItsEnd_data();
    void levelEndsAtItsEnd();
    void playerDeathEndsTheGame();
    void scoreCarriesOverToTheNextLevel();
    void nextLevelIsKnownHoweverItsNameIsWritten_data();
    void nextLevelIsKnownHoweverItsNameIsWritten();
    void twoPlaysKeepTheirOwnPlayers();
    void spritesBelowTheOverlaysArePaintedByOneLayer();
    void onlyMovingSpritesRepaintTheScene_data();
    void onlyMovingSpritesRepaintTheScene();

private:
    void startPlay(const QString &name = levelA);
    void steps(int count);
    // Steps until done() holds, at most maximum steps; true if it came to hold.
    bool stepUntil(const std::function<bool()> &done, int maximum);
    QList<Sprite *> spritesOfKind(int kind) const;

    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    // Declared before the play that refers to it, so that it is destroyed after the play.
    Level level;
    std::unique_ptr<GamePlay> play;
};

void TestGamePlay::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "enemy.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "shot.png", opaqueImage(4, 8)));
    // playerDeathEndsTheGame() gives its player the animation pboom.png with a length of 2, which
    // needs this picture.
    QVERIFY(saveImage(cache(), "pboom2.png", opaqueImage(16, 16)));
    level = smallLevel();
    // Has to follow the assignment above, which replaces the whole level and with it any store set
    // earlier.
    level.setPageFiles(&cache());
    play = std::make_unique<GamePlay>(level);
}

void TestGamePlay::cleanup()
{
    // Holds the play to its promise of working without widgets: none may exist after any test.
    QVERIFY(QApplication::allWidgets().isEmpty());
    // The play goes before the store that its level takes pictures from.
    play.reset();
    flushDeletes();
    store.reset();
    home.reset();
}

void TestGamePlay::startPlay(const QString &name)
{
    // The name has to be set before the start, because start() decides by it whether the score
    // begins at 0 or at a carried value.
    play->setLevelName(name);
    play->start(level.data.levelLength);
    flushDeletes();
}

void TestGamePlay::steps(int count)
{
    for (int step = 0; step < count; ++step) {
        play->step();
        // No event loop runs between two steps, so pending deletions are carried out here; sprites
        // removed by a step are then gone before the test looks.
        flushDeletes();
    }
}

bool TestGamePlay::stepUntil(const std::function<bool()> &done, int maximum)
{
    // The condition is checked before each step, so no step is made if it already holds. It is
    // asked once more at the end and must therefore have no side effects.
    for (int step = 0; step < maximum && !done(); ++step)
        steps(1);
    return done();
}

QList<Sprite *> TestGamePlay::spritesOfKind(int kind) const
{
    QList<Sprite *> result;
    const QList<QGraphicsItem *> items = play->scene()->items();
    for (QGraphicsItem *item : items) {
        // The scene may also hold an item that is no sprite, the layer that paints them; the cast
        // skips it.
        auto *sprite = dynamic_cast<Sprite *>(item);
        if (sprite && sprite->getShapeIndex() == kind)
            result.append(sprite);
    }
    return result;
}

// The instances are spawned as the scrolling reveals them, bottom edge first.
void TestGamePlay::startSpawnsFromTheFirstInstanceAtTheTop()
{
    level.addSprite(instance(level, obstacleKind, 0, -50));
    level.addSprite(instance(level, obstacleKind, 0, 50));
    // This one lies 400 units above the top of the window. At 0.5 a step it stays out of reach
    // here, where the scrolling gets no further than -305.5.
    level.addSprite(instance(level, obstacleKind, 0, -700));
    startPlay();
    QCOMPARE(play->state(), GamePlay::running);
    QCOMPARE(play->scrollPosition(), -300.0);
    // start() itself puts nothing into the scene; the first step spawns both instances that lie in
    // the window.
    QCOMPARE(play->spawnedCount(), 0);
    QVERIFY(spritesOfKind(obstacleKind).isEmpty());

    steps(1);
    QCOMPARE(play->scrollPosition(), -300.5);
    QCOMPARE(play->spawnedCount(), 2);
    QCOMPARE(spritesOfKind(obstacleKind).size(), 2);

    // A new start spawns them all again from the top.
    steps(10);
    // A second start must forget both the scrolling and the sprites left from the first game.
    startPlay();
    QCOMPARE(play->scrollPosition(), -300.0);
    QCOMPARE(play->spawnedCount(), 0);
    QVERIFY(spritesOfKind(obstacleKind).isEmpty());
}

// Each shot costs the enemy one life point; the third makes it explode, which scores
// the enemy's life points.
void TestGamePlay::shotHitsAnEnemy()
{
    level.addSprite(instance(level, playerKind, 0, 200));
    // The enemy drifts down by 0.5 a step while a shot climbs by 4.5, so the 300 units between
    // them close at 5 a step. A shot needs at most about 60 steps, well below the limit of 200.
    level.addSprite(instance(level, enemyKind, 0, -100));
    startPlay();
    steps(1);
    QVERIFY(play->player());
    QCOMPARE(spritesOfKind(enemyKind).size(), 1);
    // A QPointer turns null when the sprite is deleted, so the test may still ask about the enemy
    // after its explosion.
    QPointer<Sprite> enemy = spritesOfKind(enemyKind).first();
    QSignalSpy scores(play.get(), &GamePlay::scoreChanged);

    // The key is pressed and not released, so this one call fires all the shots that are needed.
    QVERIFY(play->handleKey(Qt::Key_Space, true));
    // Stops at the first hit, when the 3 life points change, or if the enemy is lost.
    QVERIFY(stepUntil([&] { return !enemy || enemy->getLifePoints() != 3; }, 200));
    QVERIFY(enemy);
    QCOMPARE(enemy->getLifePoints(), 2);
    QCOMPARE(play->score(), 0);

    QVERIFY(stepUntil([&] { return !scores.isEmpty(); }, 200));
    // The score is the 3 points the enemy began with, not what was left of them when it exploded.
    QCOMPARE(scores.first().first().toInt(), 3);
    QCOMPARE(play->score(), 3);
    // Depending on how far the explosion has got, the enemy is still in its animation or already
    // deleted.
    QVERIFY(!enemy || enemy->getExplosionStep() > 0);
}

void TestGamePlay::collisionCostsThePlayerEnergy()
{
    // The spies exist before the start, so that the signal sent when the player spawns is
    // recorded.
    QSignalSpy filled(play.get(), &GamePlay::energyFilled);
    QSignalSpy energy(play.get(), &GamePlay::energyChanged);
    QSignalSpy sounds(play.get(), &GamePlay::soundRequested);
    level.addSprite(instance(level, playerKind, 0, 200));
    // Both pictures are 20 by 20, so an offset of 5 in each direction makes them overlap from the
    // start.
    level.addSprite(instance(level, obstacleKind, 5, 205));
    startPlay();
    steps(1);
    QCOMPARE(filled.size(), 1);
    QCOMPARE(filled.first().first().toInt(), 5);
    // The step that spawns the sprites does not yet collide them; that happens in the next one.
    QVERIFY(energy.isEmpty());

    steps(1);
    QCOMPARE(energy.size(), 1);
    QCOMPARE(energy.first().first().toInt(), 5 - 2);
    QCOMPARE(play->player()->getLifePoints(), 3);
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(play->state(), GamePlay::running);
}

void TestGamePlay::levelEndsAtItsEnd_data()
{
    QTest::addColumn<double>("levelEnd");
    QTest::addColumn<double>("scrollingSpeed");
    QTest::addColumn<int>("lastStep");
    // Reaching the end is not enough, it has to be passed. From -300 at 1.0 a step, step 100
    // stands exactly at -400 and step 101 at -401 ends the level.
    QTest::newRow("the level's length") << -400.0 << 1.0 << 101;
    QTest::newRow("slow scrolling") << -350.0 << 0.5 << 101;
    // The end given to start() counts, not the level's own length of -1000: step 5 stands at -310
    // and step 6 at -312.
    QTest::newRow("a test game's own end") << -310.0 << 2.0 << 6;
}

// The step that scrolls past the end completes the level and removes every sprite.
void TestGamePlay::levelEndsAtItsEnd()
{
    QFETCH(double, levelEnd);
    QFETCH(double, scrollingSpeed);
    QFETCH(int, lastStep);
    level.data.scrollingSpeed = scrollingSpeed;
    SpriteParameter obstacle = instance(level, obstacleKind, -200, 0);
    obstacle.ySpeed = -scrollingSpeed;   // stays in the window
    level.addSprite(obstacle);
    QSignalSpy finished(play.get(), &GamePlay::finished);
    // startPlay() would pass the level's length as the end, so the play is started by hand.
    play->setLevelName(levelA);
    play->start(levelEnd);
    QCOMPARE(play->levelEnd(), levelEnd);

    // Stops one step short of the end, which may be reached exactly but is not yet passed.
    steps(lastStep - 1);
    QVERIFY(finished.isEmpty());
    QCOMPARE(play->state(), GamePlay::running);
    QCOMPARE(spritesOfKind(obstacleKind).size(), 1);

    steps(1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<GamePlay::GameState>(), GamePlay::levelCompleted);
    QCOMPARE(play->state(), GamePlay::levelCompleted);
    QVERIFY(play->scrollPosition() < levelEnd);
    QVERIFY(spritesOfKind(obstacleKind).isEmpty());

    // A step after the end does nothing more.
    const double scrolled = play->scrollPosition();
    steps(1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(play->scrollPosition(), scrolled);
}

void TestGamePlay::playerDeathEndsTheGame()
{
    SpriteParameter player = instance(level, playerKind, 0, 200);
    // A single collision takes 2 points, so one life point makes the first hit deadly.
    player.lifePoints = 1;
    level.data.kinds[playerKind].animationName = "pboom.png";
    level.data.kinds[playerKind].animationLength = 2;
    level.addSprite(player);
    level.addSprite(instance(level, obstacleKind, 5, 205));
    QSignalSpy finished(play.get(), &GamePlay::finished);
    startPlay();
    steps(2);   // spawned, then hit: the explosion begins
    QVERIFY(finished.isEmpty());
    QVERIFY(play->player()->getExplosionStep() > 0);
    steps(1);   // the last animation step removes it
    QCOMPARE(finished.size(), 1);
    // A finished signal with notRunning means the game was lost; a completed level reports
    // levelCompleted instead.
    QCOMPARE(finished.first().first().value<GamePlay::GameState>(), GamePlay::notRunning);
    QCOMPARE(play->state(), GamePlay::notRunning);
    QVERIFY(!play->player());
    QVERIFY(spritesOfKind(obstacleKind).isEmpty());
}

// The score reached when a level is completed goes on in its next level and in that
// level's retries; another level, or the same one started again, begins at 0.
void TestGamePlay::scoreCarriesOverToTheNextLevel()
{
    level.data.nextLevel = levelB.toLatin1();
    startPlay(levelA);
    play->changeScore(7);
    QCOMPARE(play->score(), 7);
    // Starting the same level anew drops the 7 points, because nothing was carried over.
    startPlay(levelA);
    QCOMPARE(play->score(), 0);

    play->changeScore(7);
    // Returns the name of the level that follows and keeps the score for it. Only a start under
    // that name gets the 7 points.
    QCOMPARE(play->carryScoreToNextLevel(), levelB);
    // The same Level object now plays the part of the second level, which has no successor.
    level.data.nextLevel.clear();
    QSignalSpy scores(play.get(), &GamePlay::scoreChanged);
    startPlay(levelB);
    QCOMPARE(play->score(), 7);
    // The carried score is announced once at the start, so a display needs no call of its own.
    QCOMPARE(scores.size(), 1);
    QCOMPARE(scores.first().first().toInt(), 7);
    play->changeScore(2);
    // A retry goes back to the score the level began with: the 2 points won since are dropped and
    // 9 becomes 7 again.
    startPlay(levelB);
    QCOMPARE(play->score(), 7);

    // Starting any other level gives the carried score up, so the second level begins at 0 when it
    // is started again afterwards.
    startPlay(levelC);
    QCOMPARE(play->score(), 0);
    startPlay(levelB);
    QCOMPARE(play->score(), 0);
}

void TestGamePlay::nextLevelIsKnownHoweverItsNameIsWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::newRow("as the page") << levelB;
    QTest::newRow("leading slash") << "/" + levelB;
    QTest::newRow("doubled slash") << QStringLiteral("levels//b.tvk");
    QTest::newRow("dot folder") << QStringLiteral("levels/./b.tvk");
}

// The level names the next one as a person wrote it; the page it opens is the same.
void TestGamePlay::nextLevelIsKnownHoweverItsNameIsWritten()
{
    QFETCH(QString, written);
    level.data.nextLevel = written.toLatin1();
    startPlay(levelA);
    play->changeScore(65);
    play->carryScoreToNextLevel();
    level.data.nextLevel.clear();
    startPlay(levelB);
    QCOMPARE(play->score(), 65);
}

// Nothing of a player is shared: each play's keys move its own player at its own speeds.
void TestGamePlay::twoPlaysKeepTheirOwnPlayers()
{
    level.addSprite(instance(level, playerKind, 0, 200));
    Level fastLevel = level;
    fastLevel.data.kinds[playerKind].defaults.xSpeed = 7;
    // The copied instance still has the old speed of 3. It is made anew because instance() takes
    // its values from the changed defaults.
    fastLevel.instances.clear();
    fastLevel.addSprite(instance(fastLevel, playerKind, 0, 200));
    // Declared after fastLevel, so the play is destroyed before the level it refers to.
    GamePlay fastPlay(fastLevel);
    startPlay();
    steps(1);
    fastPlay.start(fastLevel.data.levelLength);
    fastPlay.step();
    QVERIFY(play->player() && fastPlay.player());
    const double x = play->player()->pos().x();
    const double fastX = fastPlay.player()->pos().x();

    QVERIFY(play->handleKey(Qt::Key_Right, true));
    steps(1);
    fastPlay.step();
    QCOMPARE(play->player()->pos().x(), x + 3);
    // The other play made a step too, but got no key, so its player has not moved.
    QCOMPARE(fastPlay.player()->pos().x(), fastX);
    QCOMPARE(play->player()->getParameter().xSpeed, 3.0);
    QCOMPARE(fastPlay.player()->getParameter().xSpeed, 7.0);

    QVERIFY(fastPlay.handleKey(Qt::Key_Left, true));
    // The key is released in one play while the other gets its own. The first player stays at x +
    // 3 and the second moves by its speed of 7.
    QVERIFY(play->handleKey(Qt::Key_Right, false));
    steps(1);
    fastPlay.step();
    QCOMPARE(play->player()->pos().x(), x + 3);
    QCOMPARE(fastPlay.player()->pos().x(), fastX - 7);
}


// The scene paints no sprite stacked below the score and the energy bar itself: one
// layer item between them does. A sprite stacked above the overlays stays an ordinary
// item, and the layer leaves the scene with the last sprite.
void TestGamePlay::spritesBelowTheOverlaysArePaintedByOneLayer()
{
    SpriteParameter low = instance(level, obstacleKind, -100, -50);
    SpriteParameter high = instance(level, obstacleKind, 100, -50);
    // The overlays stand at 100, so this sprite belongs in front of them and the other one behind.
    high.z = 150;
    level.addSprite(low);
    level.addSprite(high);
    startPlay();
    steps(1);
    const QList<Sprite *> sprites = spritesOfKind(obstacleKind);
    QCOMPARE(sprites.size(), 2);
    QList<QGraphicsItem *> others;
    for (QGraphicsItem *item : play->scene()->items())
        if (!dynamic_cast<Sprite *>(item))
            others.append(item);
    QCOMPARE(others.size(), 1);
    // Between 99 and 100 the layer lies above sprites stacked up to 99 and still below the
    // overlays.
    QVERIFY(others.first()->zValue() < 100.0);
    QVERIFY(others.first()->zValue() > 99.0);
    for (Sprite *sprite : sprites) {
        const bool paintedByLayer = sprite->zValue() < others.first()->zValue();
        // With this flag the scene does not call the item's own painting. It has to be set exactly
        // for the sprites the layer paints, or a sprite would be painted twice or not at all.
        QCOMPARE(bool(sprite->flags() & QGraphicsItem::ItemHasNoContents), paintedByLayer);
    }

    play->stop();
    // A null receiver stands for all objects, so every pending deletion is carried out before the
    // scene is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(play->scene()->items().isEmpty());
}

void TestGamePlay::onlyMovingSpritesRepaintTheScene_data()
{
    QTest::addColumn<double>("xSpeed");
    QTest::addColumn<double>("ySpeed");
    QTest::addColumn<bool>("repaints");

    const double scrolling = smallLevel().data.scrollingSpeed;
    // A sprite without a speed drifts down by 0.5 a step with the scrolling. A vertical speed of
    // -0.5 cancels that and keeps it in place.
    QTest::newRow("held against the scrolling") << 0.0 << -scrolling << false;
    QTest::newRow("drifting with the scrolling") << 0.0 << 0.0 << true;
    QTest::newRow("moving sideways") << 1.5 << -scrolling << true;
}

// The scene reports what changed once control reaches the event loop; a sprite that
// stays where it is changes nothing.
void TestGamePlay::onlyMovingSpritesRepaintTheScene()
{
    QFETCH(double, xSpeed);
    QFETCH(double, ySpeed);
    QFETCH(bool, repaints);

    SpriteParameter obstacle = instance(level, obstacleKind, -100, -50);
    obstacle.xSpeed = xSpeed;
    obstacle.ySpeed = ySpeed;
    level.addSprite(obstacle);
    startPlay();
    steps(1);
    QCOMPARE(spritesOfKind(obstacleKind).size(), 1);
    QSignalSpy changes(play->scene(), &QGraphicsScene::changed);
    // Spawning the sprite changes the scene in every row. That report is awaited and cleared, so
    // that what comes later is due to the steps alone.
    QTRY_VERIFY(!changes.isEmpty());
    changes.clear();

    steps(3);
    // The scene reports through posted events, and delivering them may post more, hence several
    // rounds. Nothing is waited for, so the row without a repaint needs no timeout.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
    QCOMPARE(!changes.isEmpty(), repaints);
}

// Supplies a main() with the QApplication that the posted events and the check on widgets in
// cleanup() rely on.
QTEST_MAIN(TestGamePlay)
#include "tst_gameplay.moc"
