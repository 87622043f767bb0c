/*
 * Drives a real GameWidget through whole games without a running clock and checks what it does. A
 * test builds a Level in memory, writes it as a file into a temporary client store and lets the
 * widget open it by name, so the level writer and loader take part too. After the game starts, its
 * timer is stopped and the test steps frames by hand, which makes frame numbers, positions and
 * scores exact. Results are read back from the widget: game state, scene shown, sprites, score,
 * energy bar, signals and mixer sources. Sprites are deleted through deferred events, so checks
 * that they are gone must flush those events first.
 */
#include "audio/audioout.h"
#include "audio/quicktimer.h"
#include "audio/soundengine.h"
#include "editor/editscene.h"
#include "game/energybar.h"
#include "game/gamewidget.h"
#include "game/resultscene.h"
#include "game/scoreitem.h"
#include "game/sprite.h"
#include "level/levelwriter.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace GameFixture;

namespace {

// The values double as indexes into level.data.kinds, so the list in baseLevel() must keep this
// order.
enum Kind { playerKind, enemyKind, shotKind, obstacleKind, downShotKind, tallKind };

const QString levelA = QStringLiteral("levels/a.tvk");
// Level A names this one as its next level, so it takes over A's score when it is opened after A
// is completed.
const QString levelB = QStringLiteral("levels/b.tvk");
// No level names this one as its next, so a game on it starts from score 0.
const QString levelC = QStringLiteral("levels/c.tvk");

// A level of six kinds that scrolls 0.5 pixels per frame over 1000 pixels.
Level baseLevel()
{
    Level level;
    level.data.levelLength = -1000;
    level.data.scrollingSpeed = 0.5;
    level.data.backgroundColor = "black";
    // The last argument is the life points, which are also what the sprite takes from another on
    // contact: an obstacle with 5 leaves a player with 1 at 1 - 5 = -4.
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 5);
    player.xSpeed = 3;
    player.ySpeed = 3;
    player.fireIndex = shotKind;
    // Four frames pass between two shots while the fire key is held: one in frame 1 after the
    // press, the next in frame 6.
    player.fireDelay = 4;
    SpriteParameter enemy = parameter(enemyKind, 0, 0, 1, 3);
    // Lets the sprite be removed once it is far enough outside the window;
    // spritesLeavingTheWindowAreDeleted() relies on it.
    enemy.limitPolicy = 1;
    SpriteParameter shot = parameter(shotKind, 0, 0, 2, 1);
    shot.ySpeed = -5;
    shot.limitPolicy = 1;
    // Copied after the shot is complete, so the two differ only in the direction and speed of
    // flight.
    SpriteParameter downShot = shot;
    downShot.ySpeed = 3;
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        kind(enemyKind, "enemy.png", {20, 20}, enemy),
                        kind(shotKind, "shot.png", {4, 8}, shot),
                        kind(obstacleKind, "enemy.png", {20, 20}, parameter(obstacleKind, 0, 0, 0, 5)),
                        kind(downShotKind, "shot.png", {4, 8}, downShot),
                        kind(tallKind, "tall.png", {20, 50}, enemy)};
    // A base name: with a length of 2 the pictures read are pboom1.png and pboom2.png, which
    // init() saves. With a delay of 1, a player hit in frame 2 is gone in frame 3, and several
    // tests count on that.
    level.data.kinds[playerKind].animationName = "pboom.png";
    level.data.kinds[playerKind].animationLength = 2;
    level.data.kinds[playerKind].animationDelay = 1;
    return level;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot whose name ends in
// _data fills the table for its namesake, which then runs once per row.
class TestGameWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsOnTheGameOverScreen();
    void startGameShowsThePlayScene();
    void spawnTiming_data();
    void spawnTiming();
    void endOfLevel_data();
    void endOfLevel();
    void playerDeathEndsTheGameAfterItsExplosion();
    void scoreCarriesAcrossNextLevelAndTryAgain();
    void quitAsksForTheEmptyPage();
    void keyTranslation_data();
    void keyTranslation();
    void releasedKeysStopThePlayer();
    void keysWithoutAPlayerAreIgnored();
    void shotsJoinTheScrolling_data();
    void shotsJoinTheScrolling();
    void shotsReportOnlyTheirRemoval();
    void spritesLeavingTheWindowAreDeleted();
    void stopGameDeletesTheSpritesButNotTheOverlays();
    void energyBarFollowsThePlayer();
    void soundRequestsReachTheEngine();
    void testGameEndsAtItsOwnLevelEnd_data();
    void testGameEndsAtItsOwnLevelEnd();
    void testGamePlayerDeathReturnsToTheEditor();
    void levelFilesForDownload();

private:
    // Returns void because QVERIFY expands to a plain return on failure.
    void openLevel(const Level &level, const QString &name = levelA);
    void start();
    void frame();
    int runUntilStateChanges(int maximumFrames);
    QList<Sprite *> sprites() const;
    bool sendKey(QEvent::Type type, int key, bool autoRepeat = false);

    LocalStore &cache() { return **store; }

    // Declared so that destruction in reverse order takes the widget first, then the store, then
    // the home, the same order as in cleanup().
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<GameWidget> widget;
};

// Runs before every test function and every data row, so no file, score or game state carries over
// from one to the next. The pictures have the same sizes as the kinds in baseLevel().
void TestGameWidget::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "enemy.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "shot.png", opaqueImage(4, 8)));
    QVERIFY(saveImage(cache(), "tall.png", opaqueImage(20, 50)));
    QVERIFY(saveImage(cache(), "pboom1.png", opaqueImage(10, 10)));
    QVERIFY(saveImage(cache(), "pboom2.png", opaqueImage(16, 16)));
    widget = std::make_unique<GameWidget>(cache());
    // Game tests started from the editor hand the view back to this scene, and getEditor() is read
    // by the tests that check it.
    widget->setEditor(std::make_unique<EditScene>(widget->getLevel(), widget.get()));
}

void TestGameWidget::cleanup()
{
    // The widget was built on a reference to the store, so it has to go before the store does.
    widget.reset();
    store.reset();
    home.reset();
}

void TestGameWidget::openLevel(const Level &level, const QString &name)
{
    // Overwrites an earlier file of the same name, which lets a test change its level and open it
    // again.
    QVERIFY(LevelWriter(cache().localPath(name, CreatePath)).write(level));
    widget->openLevel(name);
}

// Frames are driven by the test, never by the timer.
void TestGameWidget::start()
{
    widget->startGame();
    // No event loop runs between the start and this call, so the timer cannot slip in a frame of
    // its own and shift the frame counts.
    widget->getTimer()->stop();
    // Sprites of a game played before are still waiting for deletion; without this they would be
    // counted among the new game's sprites.
    flushDeletes();
}

void TestGameWidget::frame()
{
    // Sprites move first, then the level scrolls and spawns. A sprite spawned in this frame
    // therefore stands still until the next one, as spawnTiming() checks.
    widget->getPlayScene()->advance();
    widget->getGamePlay()->scrollOneStep();
}

// The frame in which the game state changed, or 0.
int TestGameWidget::runUntilStateChanges(int maximumFrames)
{
    // Compares with the state on entry, so it works from any state. Frames already stepped by the
    // caller are not in the result.
    const int state = widget->getGameState();
    for (int frameNumber = 1; frameNumber <= maximumFrames; ++frameNumber) {
        frame();
        if (widget->getGameState() != state)
            return frameNumber;
    }
    // Cannot be mistaken for a frame number, since those count from 1.
    return 0;
}

QList<Sprite *> TestGameWidget::sprites() const
{
    QList<Sprite *> result;
    const QList<QGraphicsItem *> items = widget->getPlayScene()->items();
    // The score item and the two energy bar rectangles live in the same scene; the cast leaves
    // them out.
    for (QGraphicsItem *item : items)
        if (auto *sprite = dynamic_cast<Sprite *>(item))
            result.append(sprite);
    return result;
}

// Tells whether the widget used the key: a key event starts out accepted and stays so unless the
// handler ignores it. sendEvent() delivers at once and does not take ownership, so the event can
// live on the stack.
bool TestGameWidget::sendKey(QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(widget.get(), &event);
    return event.isAccepted();
}

// Checks the state right after construction, with no level opened.
void TestGameWidget::startsOnTheGameOverScreen()
{
    QCOMPARE(widget->getGameState(), int(GameWidget::notRunning));
    QCOMPARE(widget->scene(), widget->getResultScene());
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Game over"));
    QCOMPARE(widget->getResultScene()->playButton()->text(), QString("Try again"));
    QCOMPARE(widget->getResultScene()->quitButton()->text(), QString("Quit"));
    QCOMPARE(widget->getPlayScene()->itemIndexMethod(), QGraphicsScene::NoIndex);
    QCOMPARE(widget->getPlayScene()->sceneRect(), QRectF(-300, -300, 600, 600));
    QCOMPARE(widget->backgroundBrush(), QBrush(Qt::gray));
    // The field is 600 by 600, which leaves 5 pixels around it on each side.
    QCOMPARE(widget->size(), QSize(610, 610));
    QCOMPARE(widget->getScore(), 0);
}

void TestGameWidget::startGameShowsThePlayScene()
{
    Level level = baseLevel();
    level.addSprite(instance(level, enemyKind, 0, 100));
    openLevel(level);
    start();
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QCOMPARE(widget->scene(), widget->getPlayScene());
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("black")));
    QCOMPARE(widget->sceneRect(), QRectF(-300, -300, 600, 600));
    QVERIFY(sprites().isEmpty());   // the first frame spawns them
    frame();
    QCOMPARE(sprites().size(), 1);

    // A colour that is not one gives grey.
    level.data.backgroundColor = "no such colour";
    // Opens the changed level over a game that is still running, so this also checks that the old
    // game's enemy is gone after the restart.
    openLevel(level);
    start();
    QCOMPARE(widget->backgroundBrush(), QBrush(Qt::gray));
    QVERIFY(sprites().isEmpty());
}

// The scroll position starts at -300 and falls by the scrolling speed each frame; a sprite's
// window y is its level y - 300 - position. It spawns once its bottom edge has come to the
// window's top at -300. For a 20 pixel kind at -400 and speed 0.5, 160 frames bring it to -320,
// and frame 161 spawns it at -319.5. The 50 pixel kind needs to reach only -350, so it comes 60
// frames earlier.
void TestGameWidget::spawnTiming_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("levelY");
    QTest::addColumn<double>("scrollingSpeed");
    QTest::addColumn<int>("spawnFrame");
    QTest::addColumn<double>("windowY");
    QTest::newRow("inside the window") << int(enemyKind) << 100.0 << 0.2 << 1 << 100.2;
    QTest::newRow("bottom edge on the window's top") << int(enemyKind) << -320.0 << 0.5 << 1 << -319.5;
    QTest::newRow("above the window") << int(enemyKind) << -400.0 << 0.5 << 161 << -319.5;
    QTest::newRow("tall kind above the window") << int(tallKind) << -400.0 << 0.5 << 101 << -349.5;
    QTest::newRow("fast scrolling") << int(enemyKind) << -400.0 << 4.0 << 21 << -316.0;
}

void TestGameWidget::spawnTiming()
{
    QFETCH(int, kind);
    QFETCH(double, levelY);
    QFETCH(double, scrollingSpeed);
    QFETCH(int, spawnFrame);
    QFETCH(double, windowY);
    Level level = baseLevel();
    level.data.scrollingSpeed = scrollingSpeed;
    SpriteParameter enemy = instance(level, kind, 40, levelY);
    enemy.ySpeed = 1;
    level.addSprite(enemy);
    openLevel(level);
    start();

    int frameNumber = 0;
    // The limit ends the loop if nothing ever spawns; the frame count then fails before first() is
    // called on an empty list.
    while (sprites().isEmpty() && frameNumber < 1000) {
        frame();
        ++frameNumber;
    }
    QCOMPARE(frameNumber, spawnFrame);
    Sprite *sprite = sprites().first();
    QCOMPARE(sprite->getParameter().x, 40.0);
    QCOMPARE(sprite->getParameter().y, windowY);
    // The scrolling is added to the sprite's own speed at spawning, so from then on the sprite
    // moves with the level by itself.
    QCOMPARE(sprite->getParameter().ySpeed, 1 + scrollingSpeed);
    // It first moves in the next frame.
    frame();
    QCOMPARE(sprite->getParameter().y, windowY + 1 + scrollingSpeed);
}

// The level ends when the scroll position has passed its length, not when it equals it. From -300
// to -1000 at 0.5 takes 1400 frames, so frame 1401, at -1000.5, is the first one beyond. Likewise
// 200 / 0.25 + 1 = 801 and 200 / 10 + 1 = 21.
void TestGameWidget::endOfLevel_data()
{
    QTest::addColumn<double>("scrollingSpeed");
    QTest::addColumn<double>("levelLength");
    QTest::addColumn<int>("endFrame");
    QTest::newRow("0.5 over 1000") << 0.5 << -1000.0 << 1401;
    QTest::newRow("0.25 over 500") << 0.25 << -500.0 << 801;
    QTest::newRow("10 over 500") << 10.0 << -500.0 << 21;
}

void TestGameWidget::endOfLevel()
{
    QFETCH(double, scrollingSpeed);
    QFETCH(double, levelLength);
    QFETCH(int, endFrame);
    Level level = baseLevel();
    level.data.scrollingSpeed = scrollingSpeed;
    level.data.levelLength = levelLength;
    SpriteParameter obstacle = instance(level, obstacleKind, 0, 0);
    // Spawning adds the scrolling speed, which brings this to 0. A sprite is thus still in the
    // window when the level ends, and the checks below show that it is cleared away.
    obstacle.ySpeed = -scrollingSpeed;   // stays in the window
    level.addSprite(obstacle);
    // Beyond the end: never reached, and the level ends on its length all the same.
    level.addSprite(instance(level, enemyKind, 0, levelLength - 1000));
    openLevel(level);
    start();

    QCOMPARE(runUntilStateChanges(endFrame + 10), endFrame);
    QCOMPARE(widget->getGameState(), int(GameWidget::levelCompleted));
    QVERIFY(widget->getGamePlay()->scrollPosition() < levelLength);
    QCOMPARE(widget->scene(), widget->getResultScene());
    QCOMPARE(widget->backgroundBrush(), QBrush(Qt::gray));
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Game completed"));
    // No next level is set, so there is nothing to play on to. isHidden() reads the button's own
    // flag, whereas isVisible() would also be false while a parent is not shown.
    QVERIFY(widget->getResultScene()->playButton()->isHidden());
    flushDeletes();
    QVERIFY(sprites().isEmpty());
    QCOMPARE(widget->getPlayScene()->items().size(), 3);   // score and energy bar

    // A tick that was already queued does nothing more.
    frame();
    QCOMPARE(widget->getGameState(), int(GameWidget::levelCompleted));
}

// Frame 1 spawns both sprites, already overlapping; frame 2 finds the contact; frame 3 ends the
// two-picture explosion. The game goes on running until the explosion is over.
void TestGameWidget::playerDeathEndsTheGameAfterItsExplosion()
{
    Level level = baseLevel();
    SpriteParameter player = instance(level, playerKind, 0, 200);
    player.lifePoints = 1;
    level.addSprite(player);
    level.addSprite(instance(level, obstacleKind, 5, 205));
    openLevel(level);
    start();
    frame();
    QVERIFY(widget->getPlayerSprite());
    // The bar takes its full value from the life points the player spawns with, here 1 instead of
    // the kind's 5.
    QCOMPARE(widget->getEnergyBar()->full(), 1);

    frame();   // hit: the explosion begins
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QVERIFY(widget->getPlayerSprite()->getExplosionStep() > 0);
    // The value may go below zero: it is not cut off at 0.
    QCOMPARE(widget->getEnergyBar()->current(), 1 - 5);
    frame();   // the last animation step removes it
    QCOMPARE(widget->getGameState(), int(GameWidget::notRunning));
    QVERIFY(!widget->getPlayerSprite());
    QCOMPARE(widget->scene(), widget->getResultScene());
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Game over"));
    QCOMPARE(widget->getResultScene()->playButton()->text(), QString("Try again"));
    QVERIFY(!widget->getResultScene()->playButton()->isHidden());
    flushDeletes();
    QVERIFY(sprites().isEmpty());

    // "Try again" plays the same level from its start.
    widget->getResultScene()->playButton()->click();
    // The button starts the game without going through start(), so the timer has to be stopped
    // again here.
    widget->getTimer()->stop();
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QCOMPARE(widget->getGamePlay()->scrollPosition(), -300.0);
    frame();
    QCOMPARE(sprites().size(), 2);
}

// An enemy with 3 (then 4) life points dies on an obstacle in the second frame.
void TestGameWidget::scoreCarriesAcrossNextLevelAndTryAgain()
{
    Level first = baseLevel();
    first.data.scrollingSpeed = 10;
    first.data.levelLength = -500;
    // Without a next level the result screen would say "Game completed" and hide the button that
    // is clicked below.
    first.data.nextLevel = levelB.toLatin1();
    first.addSprite(instance(first, playerKind, 200, 200));
    first.addSprite(instance(first, enemyKind, -200, 100));
    first.addSprite(instance(first, obstacleKind, -195, 105));
    openLevel(first, levelA);
    start();
    QCOMPARE(widget->getScore(), 0);
    QCOMPARE(runUntilStateChanges(100), 21);
    // A destroyed enemy is worth the life points it started with.
    QCOMPARE(widget->getScore(), 3);
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Level completed"));
    QCOMPARE(widget->getResultScene()->scoreLabel()->text(), QString("  Score: 3"));
    QCOMPARE(widget->getResultScene()->playButton()->text(), QString("Next level"));
    QVERIFY(!widget->getResultScene()->playButton()->isHidden());

    // The spy must be in place before the click, because it records only signals emitted after its
    // construction.
    QSignalSpy askPage(widget.get(), &GameWidget::askPage);
    // The click only asks for the page; opening the level and starting it is left to the receiver,
    // a part the test plays itself below.
    widget->getResultScene()->playButton()->click();
    QCOMPARE(askPage.size(), 1);
    QCOMPARE(askPage.first().first().toString(), levelB);

    // The main window opens the next level and starts it: the score goes on.
    Level second = baseLevel();
    SpriteParameter enemy = instance(second, enemyKind, -200, 100);
    enemy.lifePoints = 4;
    second.addSprite(enemy);
    second.addSprite(instance(second, obstacleKind, -195, 105));
    SpriteParameter player = instance(second, playerKind, 200, 200);
    player.lifePoints = 1;
    second.addSprite(player);
    second.addSprite(instance(second, obstacleKind, 205, 205));
    openLevel(second, levelB);
    flushDeletes();
    start();
    QCOMPARE(widget->getScore(), 3);
    QCOMPARE(widget->getScoreItem()->text(), QString("3"));
    // Enemy and player are both hit in frame 2, so the enemy's 4 points are added to the carried 3
    // before the player's explosion ends the game in frame 3.
    QCOMPARE(runUntilStateChanges(10), 3);
    QCOMPARE(widget->getGameState(), int(GameWidget::notRunning));
    QCOMPARE(widget->getScore(), 7);
    QCOMPARE(widget->getResultScene()->scoreLabel()->text(), QString("  Score: 7"));

    // A retry of that level starts again from the carried score.
    widget->getResultScene()->playButton()->click();
    widget->getTimer()->stop();
    QCOMPARE(widget->getScore(), 3);
    QCOMPARE(widget->getScoreItem()->text(), QString("3"));

    // Any other level starts from 0, and so do its retries.
    widget->stopGame();
    // The carried score belongs to the level that was asked for as the next one, so a level under
    // another name does not get it.
    openLevel(second, levelC);
    start();
    QCOMPARE(widget->getScore(), 0);
    // The same name as before, but now reached without completing level A, so the carry of 3 must
    // be forgotten.
    openLevel(second, levelB);
    start();
    QCOMPARE(widget->getScore(), 0);
}

void TestGameWidget::quitAsksForTheEmptyPage()
{
    openLevel(baseLevel());
    QSignalSpy askPage(widget.get(), &GameWidget::askPage);
    // Quitting uses the same signal as "Next level"; the empty name is what tells the two apart.
    widget->getResultScene()->quitButton()->click();
    QCOMPARE(askPage.size(), 1);
    QVERIFY(askPage.first().first().toString().isEmpty());
}

// Steps are the player's speed of 3 along one axis. A key that is not accepted must leave the
// player where it is and fire nothing, and so must the auto-repeat of a key that would otherwise
// count.
void TestGameWidget::keyTranslation_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPointF>("step");
    QTest::addColumn<int>("shots");
    QTest::newRow("left") << int(Qt::Key_Left) << false << true << QPointF(-3, 0) << 0;
    QTest::newRow("right") << int(Qt::Key_Right) << false << true << QPointF(3, 0) << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << false << true << QPointF(0, -3) << 0;
    QTest::newRow("down") << int(Qt::Key_Down) << false << true << QPointF(0, 3) << 0;
    QTest::newRow("space fires") << int(Qt::Key_Space) << false << true << QPointF(0, 0) << 1;
    QTest::newRow("z fires like space") << int(Qt::Key_Z) << false << true << QPointF(0, 0) << 1;
    QTest::newRow("delete is no player key") << int(Qt::Key_Delete) << false << false << QPointF(0, 0) << 0;
    QTest::newRow("unmapped key") << int(Qt::Key_X) << false << false << QPointF(0, 0) << 0;
    QTest::newRow("auto-repeated left") << int(Qt::Key_Left) << true << false << QPointF(0, 0) << 0;
    QTest::newRow("auto-repeated z") << int(Qt::Key_Z) << true << false << QPointF(0, 0) << 0;
}

void TestGameWidget::keyTranslation()
{
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, accepted);
    QFETCH(QPointF, step);
    QFETCH(int, shots);
    Level level = baseLevel();
    level.addSprite(instance(level, playerKind, 0, 0));
    openLevel(level);
    start();
    frame();
    Sprite *player = widget->getPlayerSprite();
    QVERIFY(player);
    const QPointF before = player->pos();

    QCOMPARE(sendKey(QEvent::KeyPress, key, autoRepeat), accepted);
    frame();
    // The scrolling does not move the player: with a fire key alone the step is exactly zero.
    QCOMPARE(player->pos() - before, step);
    QCOMPARE(sprites().size(), 1 + shots);
}

void TestGameWidget::releasedKeysStopThePlayer()
{
    Level level = baseLevel();
    level.addSprite(instance(level, playerKind, 0, 0));
    openLevel(level);
    start();
    frame();
    Sprite *player = widget->getPlayerSprite();
    QVERIFY(sendKey(QEvent::KeyPress, Qt::Key_Right));
    QVERIFY(sendKey(QEvent::KeyPress, Qt::Key_Z));
    for (int i = 0; i < 6; ++i)
        frame();
    // Six frames at 3 pixels each; the press counts until its release, with no further key events.
    QCOMPARE(player->pos().x(), 18.0);
    QCOMPARE(sprites().size(), 1 + 2);   // frames 1 and 6 after the press

    QVERIFY(sendKey(QEvent::KeyRelease, Qt::Key_Right));
    QVERIFY(sendKey(QEvent::KeyRelease, Qt::Key_Z));
    QVERIFY(!sendKey(QEvent::KeyRelease, Qt::Key_Delete));
    for (int i = 0; i < 6; ++i)
        frame();
    // Six more frames with the keys released: no movement and no third shot. The two shots are
    // still counted, being far from the window's top.
    QCOMPARE(player->pos().x(), 18.0);
    QCOMPARE(sprites().size(), 1 + 2);
}

void TestGameWidget::keysWithoutAPlayerAreIgnored()
{
    // No level has been opened at this point, so there is no player to take the key.
    QVERIFY(!sendKey(QEvent::KeyPress, Qt::Key_Left));
    Level level = baseLevel();
    level.addSprite(instance(level, playerKind, 0, 0));
    openLevel(level);
    start();
    QVERIFY(!sendKey(QEvent::KeyPress, Qt::Key_Space));   // not spawned yet
    frame();
    QVERIFY(sendKey(QEvent::KeyPress, Qt::Key_Space));
}

// The scrolling speed is added only to a shot that flies the way the level scrolls: 3 + 0.5 = 3.5,
// but -3 stays -3. A shot with speed 0 counts as flying up, so it is left alone when the level
// scrolls down and gets -0.5 when it scrolls back.
void TestGameWidget::shotsJoinTheScrolling_data()
{
    QTest::addColumn<double>("scrollingSpeed");
    QTest::addColumn<double>("ySpeed");
    QTest::addColumn<double>("spawnedYSpeed");
    QTest::newRow("with the scrolling") << 0.5 << 3.0 << 3.5;
    QTest::newRow("against the scrolling") << 0.5 << -3.0 << -3.0;
    QTest::newRow("standing still") << 0.5 << 0.0 << 0.0;
    QTest::newRow("with a level scrolling back") << -0.5 << -3.0 << -3.5;
    QTest::newRow("against a level scrolling back") << -0.5 << 3.0 << 3.0;
    QTest::newRow("standing still, scrolling back") << -0.5 << 0.0 << -0.5;
}

void TestGameWidget::shotsJoinTheScrolling()
{
    QFETCH(double, scrollingSpeed);
    QFETCH(double, ySpeed);
    QFETCH(double, spawnedYSpeed);
    Level level = baseLevel();
    level.data.scrollingSpeed = scrollingSpeed;
    openLevel(level);
    start();
    SpriteParameter shot = parameter(shotKind, 10, 20, 2, 1);
    shot.ySpeed = ySpeed;
    // The shot is in the scene at once, without a frame, and its position is taken as window
    // coordinates.
    widget->getGamePlay()->addShot(shot);
    QCOMPARE(sprites().size(), 1);
    QCOMPARE(sprites().first()->getParameter().ySpeed, spawnedYSpeed);
    QCOMPARE(sprites().first()->pos(), QPointF(10, 20));
}

void TestGameWidget::shotsReportOnlyTheirRemoval()
{
    openLevel(baseLevel());
    start();
    SpriteParameter shot = parameter(shotKind, 0, 0, 1, 2);
    // Gives the shot a weapon of its own, ready almost every frame. Anything it fired would raise
    // the sprite count checked below.
    shot.fireIndex = shotKind;
    shot.fireDelay = 1;
    widget->getGamePlay()->addShot(shot);
    widget->getGamePlay()->addShot(parameter(obstacleKind, 0, 4, 0, 5));
    for (int i = 0; i < 4; ++i)
        frame();
    // It exploded on the obstacle: no score, and it never fired.
    QCOMPARE(widget->getScore(), 0);
    QCOMPARE(sprites().size(), 2);

    // Starts above the window and flies on upwards; against the scrolling its speed stays -5. Two
    // frames are enough for its removal, which brings the count back to 2.
    SpriteParameter leaving = parameter(shotKind, 0, -310, 2, 1);
    leaving.ySpeed = -5;
    leaving.limitPolicy = 1;
    widget->getGamePlay()->addShot(leaving);
    frame();
    frame();
    flushDeletes();
    QCOMPARE(sprites().size(), 2);
}

void TestGameWidget::spritesLeavingTheWindowAreDeleted()
{
    Level level = baseLevel();
    SpriteParameter enemy = instance(level, enemyKind, 0, 270);
    enemy.ySpeed = 9.5;   // 10 pixels a frame with the scrolling
    level.addSprite(enemy);
    openLevel(level);
    start();
    frame();
    // A QPointer turns null when the sprite is deleted, which lets the test tell a removal that is
    // asked for from one that has happened.
    QPointer<Sprite> sprite = sprites().first();
    QCOMPARE(sprite->pos().y(), 270.5);
    frame();
    frame();
    frame();
    QVERIFY(!sprite->isToDestroy());   // 300.5: partly out
    frame();
    QVERIFY(sprite);                   // 310.5: beyond 305, removal asked for
    QVERIFY(sprite->isToDestroy());
    flushDeletes();
    QVERIFY(!sprite);
    QCOMPARE(widget->getScore(), 0);
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
}

void TestGameWidget::stopGameDeletesTheSpritesButNotTheOverlays()
{
    Level level = baseLevel();
    level.addSprite(instance(level, playerKind, 0, 0));
    level.addSprite(instance(level, obstacleKind, 100, 0));
    openLevel(level);
    start();
    frame();
    QCOMPARE(sprites().size(), 2);
    widget->stopGame();
    // Stopping clears the sprites but leaves the state alone; the state changes when a level is
    // completed or the player is lost.
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QVERIFY(!widget->getPlayerSprite());
    flushDeletes();
    QVERIFY(sprites().isEmpty());
    const QList<QGraphicsItem *> items = widget->getPlayScene()->items();
    QCOMPARE(items.size(), 3);
    QVERIFY(items.contains(widget->getScoreItem()));
    QVERIFY(items.contains(widget->getEnergyBar()->barItem()));
    QVERIFY(items.contains(widget->getEnergyBar()->backItem()));
}

void TestGameWidget::energyBarFollowsThePlayer()
{
    Level level = baseLevel();
    level.addSprite(instance(level, playerKind, 0, 200));
    SpriteParameter shot = instance(level, downShotKind, 8, 180);
    // With the scrolling it falls 10.5 pixels a frame: spawned at 180.5, then 191, then 201.5,
    // where its 8 pixel height overlaps the player. The three frames below therefore include the
    // hit, which costs the shot's 1 life point.
    shot.ySpeed = 10;
    level.addSprite(shot);
    openLevel(level);
    start();
    frame();
    EnergyBar *bar = widget->getEnergyBar();
    QCOMPARE(bar->full(), 5);
    QCOMPARE(bar->barItem()->brush().color(), QColor(Qt::cyan));
    QCOMPARE(bar->barItem()->rect(), QRectF(148, -298, 150, 8));
    for (int i = 0; i < 3; ++i)
        frame();
    QCOMPARE(widget->getPlayerSprite()->getLifePoints(), 4);
    QCOMPARE(bar->current(), 4);
    QCOMPARE(bar->barItem()->brush().color(), QColor(Qt::yellow));
    // Four fifths of the full 150 pixels is 120. The right end stays at 298 and the left end moves
    // from 148 to 178, so the bar shrinks towards the right.
    QCOMPARE(bar->barItem()->rect(), QRectF(178, -298, 120, 8));
}

void TestGameWidget::soundRequestsReachTheEngine()
{
    QVERIFY(saveWave(cache(), "music.wav"));
    QVERIFY(saveWave(cache(), "boom.wav"));
    QVERIFY(saveWave(cache(), "hit.wav"));
    SoundEngine engine;
    widget->soundEngine = &engine;
    Level level = baseLevel();
    level.data.soundFiles = {"music.wav", "boom.wav", "hit.wav"};
    level.addSprite(instance(level, enemyKind, -200, 100));    // 3 points, hit by 1
    // Spawned at 90.5, its bottom edge is at 98.5 and gains 3.5 a frame, while the enemy's top
    // edge goes from 100.5 down by 0.5. In the next frame 102 is past 101, and the enemy loses 1
    // of its 3 points without dying.
    level.addSprite(instance(level, downShotKind, -192, 90));
    level.addSprite(instance(level, enemyKind, 100, 100));     // dies on the obstacle
    level.addSprite(instance(level, obstacleKind, 105, 105));
    openLevel(level);
    start();
    // Starting the game loads the level's sounds into the engine, one buffer per file.
    QCOMPARE(engine.bufferCount(), 3);
    QVERIFY(engine.buffer(0) && engine.buffer(1) && engine.buffer(2));
    QVERIFY(engine.audioOut()->isRunning());
    QCOMPARE(engine.audioMixer().sourceCount(), 1);   // the music
    frame();
    frame();
    frame();
    QCOMPARE(engine.audioMixer().sourceCount(), 1 + 2);   // a hit and an explosion
    widget->stopGame();
    QCOMPARE(engine.audioMixer().sourceCount(), 0);
    QVERIFY(!engine.audioOut()->isRunning());
    // The engine is local to this function while the widget lives until cleanup(), so the widget
    // must not keep the pointer.
    widget->soundEngine = nullptr;
}

// A game test begins with the scroll position at the given view top and ends at the same level
// length as a normal game: from -500 to -1000 at 0.5 is 1000 frames, plus the one that passes it.
void TestGameWidget::testGameEndsAtItsOwnLevelEnd_data()
{
    QTest::addColumn<double>("viewTop");
    QTest::addColumn<int>("endFrame");
    QTest::newRow("from the start") << -300.0 << 1401;
    QTest::newRow("200 pixels on") << -500.0 << 1001;
}

void TestGameWidget::testGameEndsAtItsOwnLevelEnd()
{
    QFETCH(double, viewTop);
    QFETCH(int, endFrame);
    Level level = baseLevel();
    openLevel(level);
    // The obstacle's top is 15 pixels above the view and it is 20 pixels high, so its lowest 5
    // pixels are already inside and it spawns in the first frame.
    const QList<SpriteParameter> edited = {instance(level, playerKind, 0, 200),
                                           instance(level, obstacleKind, -200, viewTop - 15)};
    QSignalSpy finished(widget.get(), &GameWidget::gameTestFinished);
    widget->startGameTest(edited, viewTop);
    widget->getTimer()->stop();
    QVERIFY(widget->isTestMode());
    frame();
    QCOMPARE(sprites().size(), 2);   // the obstacle just above the view came down with it
    // One frame was stepped above, and runUntilStateChanges() counts from its own first frame.
    QCOMPARE(runUntilStateChanges(2000), endFrame - 1);
    QCOMPARE(widget->getGameState(), int(GameWidget::levelCompleted));
    QCOMPARE(finished.size(), 1);
    // No result screen: the editor takes the view back.
    QCOMPARE(widget->scene(), widget->getEditor()->scene());
    QVERIFY(!widget->isTestMode());
}

void TestGameWidget::testGamePlayerDeathReturnsToTheEditor()
{
    Level level = baseLevel();
    openLevel(level);
    SpriteParameter player = instance(level, playerKind, 0, 200);
    player.lifePoints = 1;
    QSignalSpy finished(widget.get(), &GameWidget::gameTestFinished);
    widget->startGameTest({player, instance(level, obstacleKind, 5, 205)}, -300);
    widget->getTimer()->stop();
    // Spawn, hit and end of the explosion, as in a normal game; what differs is the scene shown
    // afterwards.
    QCOMPARE(runUntilStateChanges(10), 3);
    QCOMPARE(widget->getGameState(), int(GameWidget::notRunning));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(widget->scene(), widget->getEditor()->scene());
}

// Files come in the order of the kinds, with the explosion pictures right after their kind's
// picture and the sounds last. Pictures shared by two kinds are listed twice.
void TestGameWidget::levelFilesForDownload()
{
    Level level = baseLevel();
    level.data.soundFiles = {"music.wav"};
    openLevel(level);
    QCOMPARE(widget->getLevelFiles(false),
             (QStringList{"player.png", "pboom1.png", "pboom2.png", "enemy.png", "shot.png",
                          "enemy.png", "shot.png", "tall.png", "music.wav"}));
    // Twice the 9 entries of the plain list.
    QCOMPARE(widget->getLevelFiles(true).size(), 18);
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestGameWidget)
#include "tst_gamewidget.moc"
