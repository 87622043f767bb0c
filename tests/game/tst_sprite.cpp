/*
 * Tests game sprites one frame at a time: moving, firing, reacting to keys, exchanging damage,
 * exploding and being dragged in an editor scene. For each test a temporary store is filled with
 * generated images, and a level of five kinds is built on it, along with a scene and a collision
 * grid. Tests add sprites, call their frame steps directly in a chosen order, and compare state
 * and emitted signals with worked-out values. Order matters throughout: a hit is resolved in the
 * turn of the sprite being advanced, and teardown has to release the scene before the objects its
 * sprites refer to.
 */
#include "game/collisiongrid.h"
#include "game/playerinput.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QtTest>

#include <memory>

using namespace GameFixture;

namespace {

// The values are indexes into the level's kinds list as well as identifiers, so the order here
// must match the list built in init(). The player must stay 0, because several tests write its
// firedBy value as a literal 0.
enum Kind { playerKind, enemyKind, shotKind, ringKind, boomKind };

// What a sprite asked for while a test ran.
struct Requests
{
    QList<SpriteParameter> shots;
    // The damage tests expect 1 when a sprite starts to explode and 2 when it is hurt but
    // survives.
    QList<int> sounds;
    // An exploding enemy reports the life points it had before the fatal hit: one with 2 that is
    // hit for 5 gives 2, not -3. An exploding player reports nothing here.
    QList<int> scores;
    // Filled by the player's hits; an enemy that is hit leaves it empty.
    QList<int> lifePoints;
    // Requests are counted and not acted on, so a sprite that asked to be destroyed stays in the
    // scene and can still be inspected.
    int destroys = 0;
};

// Applies a script such as "L+ R+ R-" (Left pressed, Right pressed, Right released).
void pressKeys(Sprite *sprite, PlayerInput &input, const QString &script)
{
    const QMap<QChar, int> keys{{'L', Qt::Key_Left}, {'R', Qt::Key_Right}, {'U', Qt::Key_Up},
                                {'D', Qt::Key_Down}, {'S', Qt::Key_Space}};
    // Each step needs exactly a key letter and a sign, with single spaces between steps. A failing
    // QVERIFY returns from this helper alone; the calling test carries on with the failure already
    // recorded.
    for (const QString &step : script.split(' ', Qt::SkipEmptyParts))
        QVERIFY(sprite->handleKey(keys.value(step.at(0)), step.at(1) == '+', input));
}

} // namespace

// Qt Test runs the private slots in order on one single object, calling init() and cleanup()
// around each test and around each row of a _data table. State that must not leak between rows
// therefore has to be rebuilt in init().
class TestSprite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void setParameterPlacesTheSprite();
    void firingCadence_data();
    void firingCadence();
    void shotStartsBesideTheShooter_data();
    void shotStartsBesideTheShooter();
    void playerFiresOnlyWithTheFireKey();
    void playerKeepsItsSpeedsForTheKeys();
    void playerKeys_data();
    void playerKeys();
    void limitPolicy_data();
    void limitPolicy();
    void damageExchange_data();
    void damageExchange();
    void survivorIsNotHitAgainByAnExplodingSprite();
    void explodingSpriteStillActsOnLaterSprites();
    void flaggedAndExplodingSpritesDoNotCount();
    void onlyEqualZCollides_data();
    void onlyEqualZCollides();
    void transparentPixelsNeverTouch_data();
    void transparentPixelsNeverTouch();
    void playerIgnoresItsOwnShots_data();
    void playerIgnoresItsOwnShots();
    void playerHitInAnotherSpritesTurnReportsItsLifePoints();
    void explosionAnimation_data();
    void explosionAnimation();
    void explodingEnemyDriftsAndStopsFiring();
    void explodingPlayerStopsAndIgnoresKeys();
    void pressAndDragInTheEditor();
    void dragNeedsLeftButtonAndMovableItem();

private:
    Sprite *addSprite(const SpriteParameter &parameter);
    SpriteParameter kindParameter(int kind, double x, double y) const;
    void watch(Sprite *sprite, Requests &requests);
    void advanceFrames(Sprite *sprite, int frames);

    // The first dereference reaches the TemporaryStore and the second the LocalStore it wraps, so
    // this may be called only between init() and cleanup().
    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<Level> level;
    // Declared before the scene: the scene's sprites leave the grid as the scene goes.
    std::unique_ptr<CollisionGrid> grid;
    std::unique_ptr<QGraphicsScene> scene;
    // Held by value and therefore shared by all tests; init() resets it so that a key left pressed
    // by one test does not steer the next one's player.
    PlayerInput input;
};

// Rebuilds the whole world before each test row. The images must be saved before sprites are made
// from the kinds that name them, and the sizes given to kind() repeat the sizes of the saved
// images.
void TestSprite::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "enemy.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "shot.png", opaqueImage(4, 8)));
    QVERIFY(saveImage(cache(), "ring.png", ringImage(20, 2)));
    // The frames grow by 2 pixels, from 12 wide for boom1.png to 26 for boom8.png, so a test can
    // tell from the width alone which frame is showing.
    for (int frame = 1; frame <= 8; ++frame)
        QVERIFY(saveImage(cache(), QString("boom%1.png").arg(frame), opaqueImage(10 + 2 * frame, 10 + 2 * frame)));

    level = std::make_unique<Level>();
    level->setPageFiles(&cache());
    // The player's defaults are chosen to be told apart: 3 pixels sideways, 2 up or down, and a
    // fire delay of 4.
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 5);
    player.xSpeed = 3;
    player.ySpeed = 2;
    player.fireIndex = shotKind;
    player.fireDelay = 4;
    SpriteParameter shot = parameter(shotKind, 0, 0, 2, 1);
    // A negative vertical speed flies up, since y grows downwards in a graphics scene.
    shot.ySpeed = -5;
    shot.limitPolicy = 1;
    // The list is looked up by kind number, as the next statement does with boomKind, so a new
    // kind must be inserted at the position of its enum value.
    level->data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                         kind(enemyKind, "enemy.png", {20, 20}, parameter(enemyKind, 0, 0, 1, 3)),
                         kind(shotKind, "shot.png", {4, 8}, shot),
                         kind(ringKind, "ring.png", {20, 20}, parameter(ringKind, 0, 0, 1, 3)),
                         kind(boomKind, "enemy.png", {20, 20}, parameter(boomKind, 0, 0, 0, 1))};
    level->data.kinds[boomKind].animationName = "boom.png";
    grid = std::make_unique<CollisionGrid>();
    scene = std::make_unique<QGraphicsScene>(windowRect);
    // Sprites move on nearly every frame, which would keep a spatial index busy with updates;
    // without one the scene looks through its plain item list.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    input.reset();
}

void TestSprite::cleanup()
{
    // Goes from the users to what they use: sprites hold a pointer to the level and leave the grid
    // as the scene deletes them, and the level holds a pointer to the store. Resetting the level
    // or the grid first would leave the sprites with dangling pointers.
    scene.reset();
    grid.reset();
    level.reset();
    store.reset();
    home.reset();
}

// The scene takes ownership in addItem(), so tests keep plain pointers that stay valid until
// cleanup(). The parameter is set before the sprite joins the grid, so it is inserted at its real
// position. The editor tests add their sprites by hand and leave the grid out.
Sprite *TestSprite::addSprite(const SpriteParameter &parameter)
{
    auto *sprite = new Sprite(level.get());
    sprite->setParameter(parameter);
    scene->addItem(sprite);
    grid->insert(sprite);
    return sprite;
}

// Starts from the level's defaults for the kind, so a player gets its speeds and fire delay. Tests
// that want just a position, a collision policy and life points use parameter() instead.
SpriteParameter TestSprite::kindParameter(int kind, double x, double y) const
{
    SpriteParameter result = level->getSpriteDefaultParameters(kind);
    result.x = x;
    result.y = y;
    return result;
}

// The lambdas hold a reference to requests and the connections last as long as the sprite, so the
// sprite must not be advanced after requests has gone out of scope.
void TestSprite::watch(Sprite *sprite, Requests &requests)
{
    connect(sprite, &Sprite::fire, this, [&requests](SpriteParameter shot) { requests.shots.append(shot); });
    connect(sprite, &Sprite::askSound, this, [&requests](int sound) { requests.sounds.append(sound); });
    connect(sprite, &Sprite::changeScore, this, [&requests](int score) { requests.scores.append(score); });
    connect(sprite, &Sprite::lifePointsChanged, this,
            [&requests](int points) { requests.lifePoints.append(points); });
    connect(sprite, &Sprite::destroy, this, [&requests] { ++requests.destroys; });
}

// Imitates QGraphicsScene::advance(), which calls each item with phase 0 and then phase 1, but for
// one sprite, so the others stand still. Many tests call advance(0) alone, because moving, firing
// and collisions are already visible after that phase.
void TestSprite::advanceFrames(Sprite *sprite, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        sprite->advance(0);
        sprite->advance(1);
    }
}

void TestSprite::setParameterPlacesTheSprite()
{
    SpriteParameter enemy = kindParameter(enemyKind, 12.5, -40.25);
    enemy.z = 3;
    Sprite *sprite = addSprite(enemy);
    QCOMPARE(sprite->pos(), QPointF(12.5, -40.25));
    QCOMPARE(sprite->zValue(), 3.0);
    QCOMPARE(sprite->getWidth(), 20);
    QCOMPARE(sprite->getHeight(), 20);
    QCOMPARE(sprite->pixmap().size(), QSize(20, 20));
    QCOMPARE(sprite->getParameter(), enemy);
    QCOMPARE(sprite->getExplosionStep(), 0);
    QVERIFY(!sprite->isToDestroy());

    // A selectable item's bounding rectangle has half a pixel of margin on every side.
    auto *editorSprite = new Sprite(level.get());
    editorSprite->setSelectable(true);
    editorSprite->setParameter(enemy);
    scene->addItem(editorSprite);
    // QGraphicsPixmapItem widens its bounding rectangle for selectable items, so the same 20 pixel
    // image measures 20 + 0.5 + 0.5 = 21.
    QCOMPARE(editorSprite->getWidth(), 21);
    QCOMPARE(editorSprite->getHeight(), 21);
}

// The rows fit a counter that starts at three quarters of the delay, rounded down, goes up by one
// per frame and fires on the frame after it reaches the delay. For delay 8 it starts at 6, is full
// after frame 2 and fires in frame 3. Shots are then delay + 1 frames apart: 3, 12, 21.
void TestSprite::firingCadence_data()
{
    QTest::addColumn<int>("fireDelay");
    QTest::addColumn<QList<int>>("shotFrames");
    QTest::newRow("never") << 0 << QList<int>();
    QTest::newRow("delay 1, counter starts at 0") << 1 << QList<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    QTest::newRow("delay 4, counter starts at 3") << 4 << QList<int>{2, 7, 12, 17, 22};
    QTest::newRow("delay 8, counter starts at 6") << 8 << QList<int>{3, 12, 21};
    QTest::newRow("delay 30, counter starts at 22") << 30 << QList<int>{9};
}

void TestSprite::firingCadence()
{
    QFETCH(int, fireDelay);
    QFETCH(QList<int>, shotFrames);
    SpriteParameter enemy = kindParameter(enemyKind, 0, 0);
    enemy.fireIndex = shotKind;
    enemy.fireDelay = fireDelay;
    Sprite *sprite = addSprite(enemy);
    QList<int> frames;
    // The signal carries no frame number, so the loop stores the current one as a dynamic property
    // on the sprite before advancing it, and the handler reads it back while the signal is being
    // emitted.
    connect(sprite, &Sprite::fire, this, [&frames, &sprite](SpriteParameter) {
        frames.append(sprite->property("frame").toInt());
    });
    for (int frame = 1; frame <= 25; ++frame) {
        sprite->setProperty("frame", frame);
        sprite->advance(0);
    }
    QCOMPARE(frames, shotFrames);
}

// The gap between shooter and shot is 3 pixels. Above, the shot's own height of 8 is taken off
// too: 50 - 3 - 8 = 39. Below, the shooter's height of 20 is added: 50 + 20 + 3 = 73. A speed of 0
// counts as flying up.
void TestSprite::shotStartsBesideTheShooter_data()
{
    QTest::addColumn<double>("shotYSpeed");
    QTest::addColumn<double>("shotY");
    QTest::newRow("flying up starts above") << -5.0 << 50.0 - 3 - 8;
    QTest::newRow("standing still starts above") << 0.0 << 50.0 - 3 - 8;
    QTest::newRow("flying down starts below") << 4.0 << 50.0 + 20 + 3;
}

void TestSprite::shotStartsBesideTheShooter()
{
    QFETCH(double, shotYSpeed);
    QFETCH(double, shotY);
    level->data.kinds[shotKind].defaults.ySpeed = shotYSpeed;
    SpriteParameter enemy = kindParameter(enemyKind, 100, 50);
    enemy.fireIndex = shotKind;
    enemy.fireDelay = 1;
    Sprite *sprite = addSprite(enemy);
    Requests requests;
    watch(sprite, requests);
    // With a delay of 1 the first shot comes in frame 2 and the next in frame 4, so two frames
    // give exactly one.
    advanceFrames(sprite, 2);

    QCOMPARE(requests.shots.size(), 1);
    SpriteParameter expected = level->getSpriteDefaultParameters(shotKind);
    expected.firedBy = enemyKind;
    // Centred on the shooter: its left edge at 100, plus half its width of 20, minus half the
    // shot's width of 4, which makes 108.
    expected.x = 100 + 10 - 2;
    expected.y = shotY;
    QCOMPARE(requests.shots.first(), expected);
}

void TestSprite::playerFiresOnlyWithTheFireKey()
{
    Sprite *player = addSprite(kindParameter(playerKind, 0, 0));
    Requests requests;
    watch(player, requests);
    QList<int> shotFrames;
    connect(player, &Sprite::fire, this, [&] { shotFrames.append(player->property("frame").toInt()); });
    // Frame numbers run on between calls, so the recorded frames can be compared across key
    // presses.
    auto runTo = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame) {
            player->setProperty("frame", frame);
            player->advance(0);
        }
    };
    runTo(1, 10);
    QVERIFY(shotFrames.isEmpty());

    QVERIFY(player->handleKey(Qt::Key_Space, true, input));
    runTo(11, 22);
    // The counter fills up while the key is up, so the first shot leaves in frame 11, the first
    // after the press. The following ones keep the usual delay + 1 spacing of 5 frames.
    QCOMPARE(shotFrames, (QList<int>{11, 16, 21}));
    QCOMPARE(requests.shots.first().firedBy, 0);

    QVERIFY(player->handleKey(Qt::Key_Space, false, input));
    // Frame 26 would have brought the next shot if the key were still down.
    runTo(23, 40);
    QCOMPARE(shotFrames.size(), 3);

    // A player kind without a fire delay cannot fire at all.
    SpriteParameter unarmed = kindParameter(playerKind, 0, 100);
    unarmed.fireDelay = 0;
    Sprite *other = addSprite(unarmed);
    Requests unarmedRequests;
    watch(other, unarmedRequests);
    QVERIFY(other->handleKey(Qt::Key_Space, true, input));
    advanceFrames(other, 10);
    QVERIFY(unarmedRequests.shots.isEmpty());
}

// For a player the stored speeds are the size of a step per key press, not a motion of its own.
// Fractions are cut towards zero: 3.7 becomes 3 and -2.9 becomes -2, and the cut values are what
// getParameter() reports, whether or not a key is held.
void TestSprite::playerKeepsItsSpeedsForTheKeys()
{
    SpriteParameter player = kindParameter(playerKind, 10, 20);
    player.xSpeed = 3.7;
    player.ySpeed = -2.9;
    player.fireDelay = 6;
    Sprite *sprite = addSprite(player);

    // It stands still until a key is pressed, and what it reports is what the level stores.
    advanceFrames(sprite, 3);
    QCOMPARE(sprite->pos(), QPointF(10, 20));
    const SpriteParameter reported = sprite->getParameter();
    QCOMPARE(reported.xSpeed, 3.0);
    QCOMPARE(reported.ySpeed, -2.0);
    QCOMPARE(reported.fireDelay, 6);

    QVERIFY(sprite->handleKey(Qt::Key_Right, true, input));
    advanceFrames(sprite, 1);
    QCOMPARE(sprite->pos(), QPointF(13, 20));
    QCOMPARE(sprite->getParameter().xSpeed, 3.0);
}

// Each script ends with some keys held, and step is the distance moved in the one frame after it.
// Opposite keys do not cancel out: the latest press wins, and releasing it falls back to the other
// key if that is still down.
void TestSprite::playerKeys_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QPointF>("step");
    QTest::newRow("left") << "L+" << QPointF(-3, 0);
    QTest::newRow("right") << "R+" << QPointF(3, 0);
    QTest::newRow("up") << "U+" << QPointF(0, -2);
    QTest::newRow("down") << "D+" << QPointF(0, 2);
    QTest::newRow("diagonal") << "L+ U+" << QPointF(-3, -2);
    QTest::newRow("left released") << "L+ L-" << QPointF(0, 0);
    QTest::newRow("last pressed wins") << "L+ R+" << QPointF(3, 0);
    QTest::newRow("right released, left still held") << "L+ R+ R-" << QPointF(-3, 0);
    QTest::newRow("left released, right still held") << "R+ L+ L-" << QPointF(3, 0);
    QTest::newRow("down released, up still held") << "U+ D+ D-" << QPointF(0, -2);
    QTest::newRow("up released, down still held") << "D+ U+ U-" << QPointF(0, 2);
    QTest::newRow("both released") << "L+ R+ R- L-" << QPointF(0, 0);
}

void TestSprite::playerKeys()
{
    QFETCH(QString, script);
    QFETCH(QPointF, step);
    Sprite *player = addSprite(kindParameter(playerKind, 0, 0));
    pressKeys(player, input, script);
    advanceFrames(player, 1);
    QCOMPARE(player->pos(), step);
    // False tells the caller that the key was not used, so it may be handled elsewhere.
    QVERIFY(!player->handleKey(Qt::Key_Delete, true, input));
    QVERIFY(!player->handleKey(Qt::Key_A, true, input));
}

// The rows place the window's edges at -300 and 300 on both axes, for a 20 x 20 sprite. Policy 0
// stops it at the edge, so the largest x is 300 - 20 = 280. Policy 1 lets it out and removes it
// once it is more than 5 pixels clear of the window.
void TestSprite::limitPolicy_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("speed");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<bool>("removed");
    QTest::newRow("blocked left") << 0 << QPointF(-295, 0) << QPointF(-10, 0) << QPointF(-300, 0) << false;
    QTest::newRow("blocked right") << 0 << QPointF(275, 0) << QPointF(10, 0) << QPointF(280, 0) << false;
    QTest::newRow("blocked top") << 0 << QPointF(0, -295) << QPointF(0, -10) << QPointF(0, -300) << false;
    QTest::newRow("blocked bottom") << 0 << QPointF(0, 275) << QPointF(0, 10) << QPointF(0, 280) << false;
    // The start already lies past the limit of 280, so this also shows a sprite being pulled back
    // and not merely stopped.
    QTest::newRow("blocked corner") << 0 << QPointF(285, 285) << QPointF(10, 10) << QPointF(280, 280) << false;
    QTest::newRow("leaving left, partly out") << 1 << QPointF(-300, 0) << QPointF(-5, 0) << QPointF(-305, 0) << false;
    // At x = -325 the right edge is at -305, exactly 5 beyond the window, which still counts as
    // inside the margin. One pixel further, in the next row, the sprite is removed.
    QTest::newRow("leaving left, 5 beyond") << 1 << QPointF(-315, 0) << QPointF(-10, 0) << QPointF(-325, 0) << false;
    QTest::newRow("leaving left, out") << 1 << QPointF(-316, 0) << QPointF(-10, 0) << QPointF(-326, 0) << true;
    QTest::newRow("leaving right, 5 beyond") << 1 << QPointF(295, 0) << QPointF(10, 0) << QPointF(305, 0) << false;
    QTest::newRow("leaving right, out") << 1 << QPointF(296, 0) << QPointF(10, 0) << QPointF(306, 0) << true;
    QTest::newRow("leaving top, out") << 1 << QPointF(0, -316) << QPointF(0, -10) << QPointF(0, -326) << true;
    QTest::newRow("leaving bottom, out") << 1 << QPointF(0, 300) << QPointF(0, 5.5) << QPointF(0, 305.5) << true;
    QTest::newRow("other policy does nothing") << 2 << QPointF(-1000, 0) << QPointF(-10, 0) << QPointF(-1010, 0) << false;
}

void TestSprite::limitPolicy()
{
    QFETCH(int, policy);
    QFETCH(QPointF, start);
    QFETCH(QPointF, speed);
    QFETCH(QPointF, end);
    QFETCH(bool, removed);
    SpriteParameter enemy = kindParameter(enemyKind, start.x(), start.y());
    enemy.limitPolicy = policy;
    enemy.xSpeed = speed.x();
    enemy.ySpeed = speed.y();
    Sprite *sprite = addSprite(enemy);
    Requests requests;
    watch(sprite, requests);

    sprite->advance(0);
    QCOMPARE(sprite->pos(), end);
    QCOMPARE(sprite->getParameter().x, end.x());
    QCOMPARE(sprite->getParameter().y, end.y());
    // The flag is set during phase 0, and the request to destroy the sprite is checked after phase
    // 1.
    QCOMPARE(sprite->isToDestroy(), removed);
    sprite->advance(1);
    QCOMPARE(requests.destroys, removed ? 1 : 0);
    // Leaving the window is worth nothing and makes no sound.
    QVERIFY(requests.sounds.isEmpty());
    QVERIFY(requests.scores.isEmpty());
}

// Sprite a takes the turn. With policy 1 each side loses the life points the other had before the
// hit: 2 against 5 leaves -3 and 3. A partner with policy 2 deals its damage and is flagged for
// removal, and one with policy 0 deals damage and stays as it was. If a itself has policy 0 or 2,
// its turn changes nothing.
void TestSprite::damageExchange_data()
{
    QTest::addColumn<int>("policyA");
    QTest::addColumn<int>("lifeA");
    QTest::addColumn<int>("policyB");
    QTest::addColumn<int>("lifeB");
    QTest::addColumn<int>("lifeAAfter");
    QTest::addColumn<int>("lifeBAfter");
    QTest::addColumn<bool>("aExplodes");
    QTest::addColumn<bool>("bRemoved");
    QTest::addColumn<QList<int>>("sounds");
    QTest::addColumn<QList<int>>("scores");
    QTest::newRow("shot hits enemy") << 1 << 3 << 2 << 1 << 2 << 1 << false << true << QList<int>{2} << QList<int>();
    QTest::newRow("two enemies") << 1 << 2 << 1 << 5 << -3 << 3 << true << false << QList<int>{1} << QList<int>{2};
    QTest::newRow("obstacle hurts") << 1 << 5 << 0 << 2 << 3 << 2 << false << false << QList<int>{2} << QList<int>();
    QTest::newRow("obstacle kills") << 1 << 2 << 0 << 2 << 0 << 2 << true << false << QList<int>{1} << QList<int>{2};
    QTest::newRow("policy 0 does not react") << 0 << 3 << 1 << 5 << 3 << 5 << false << false << QList<int>() << QList<int>();
    QTest::newRow("policy 2 does not react") << 2 << 1 << 1 << 5 << 1 << 5 << false << false << QList<int>() << QList<int>();
}

void TestSprite::damageExchange()
{
    QFETCH(int, policyA);
    QFETCH(int, lifeA);
    QFETCH(int, policyB);
    QFETCH(int, lifeB);
    QFETCH(int, lifeAAfter);
    QFETCH(int, lifeBAfter);
    QFETCH(bool, aExplodes);
    QFETCH(bool, bRemoved);
    QFETCH(QList<int>, sounds);
    QFETCH(QList<int>, scores);
    Sprite *a = addSprite(parameter(enemyKind, 0, 0, policyA, lifeA));
    Sprite *b = addSprite(parameter(enemyKind, 5, 5, policyB, lifeB));
    Requests requests;
    watch(a, requests);

    a->advance(0);
    QCOMPARE(a->getLifePoints(), lifeAAfter);
    QCOMPARE(b->getLifePoints(), lifeBAfter);
    QCOMPARE(a->getExplosionStep() > 0, aExplodes);
    QCOMPARE(b->isToDestroy(), bRemoved);
    QCOMPARE(requests.sounds, sounds);
    QCOMPARE(requests.scores, scores);
    // Even a partner that lost life points does not start exploding in a's turn; that waits for
    // its own.
    QCOMPARE(b->getExplosionStep(), 0);
}

void TestSprite::survivorIsNotHitAgainByAnExplodingSprite()
{
    Sprite *a = addSprite(parameter(enemyKind, 0, 0, 1, 2));
    Sprite *b = addSprite(parameter(enemyKind, 5, 5, 1, 5));
    Requests requestsB;
    watch(b, requestsB);
    a->advance(0);
    // Sprite a is exploding by now. If it still counted, b would lose -3 and rise from 3 to 6.
    b->advance(0);
    QCOMPARE(a->getLifePoints(), -3);
    QCOMPARE(b->getLifePoints(), 3);
    QVERIFY(requestsB.sounds.isEmpty());

    // The survivor of a fatal exchange explodes in its own turn, without a second exchange
    // with a sprite that is already exploding.
    Sprite *c = addSprite(parameter(enemyKind, 100, 100, 1, 5));
    Sprite *d = addSprite(parameter(enemyKind, 105, 105, 1, 5));
    c->advance(0);
    QCOMPARE(c->getLifePoints(), 0);
    QCOMPARE(d->getLifePoints(), 0);
    d->advance(0);
    QCOMPARE(c->getLifePoints(), 0);
    QCOMPARE(d->getLifePoints(), 0);
    // Life points of exactly 0 are enough to explode.
    QVERIFY(d->getExplosionStep() > 0);
}

// The scene lists the topmost sprite first: the one added last.
void TestSprite::explodingSpriteStillActsOnLaterSprites()
{
    Sprite *a = addSprite(parameter(enemyKind, 0, 0, 1, 2));
    Sprite *shot = addSprite(parameter(shotKind, 2, 2, 2, 1));
    Sprite *weak = addSprite(parameter(enemyKind, 4, 4, 1, 1));
    Sprite *strong = addSprite(parameter(enemyKind, 6, 6, 1, 5));
    Requests requests;
    watch(a, requests);
    // This order decides the arithmetic below: strong is met first and takes a from 2 to -3, and
    // the sprites after it meet a with -3.
    QCOMPARE(a->collidingSprites(), (QList<Sprite *>{strong, weak, shot}));

    a->advance(0);
    QCOMPARE(a->getLifePoints(), -3);
    QCOMPARE(strong->getLifePoints(), 3);
    // Each later sprite loses a's current life points, however low they have gone.
    QCOMPARE(weak->getLifePoints(), 1 - (-3));
    QVERIFY(shot->isToDestroy());
    // One sound and one score although three sprites were touched, since nothing after the fatal
    // hit is reported again.
    QCOMPARE(requests.sounds, QList<int>{1});
    QCOMPARE(requests.scores, QList<int>{2});
}

void TestSprite::flaggedAndExplodingSpritesDoNotCount()
{
    // The shot overlaps both enemies by one pixel column; the enemies do not touch.
    Sprite *first = addSprite(parameter(enemyKind, 0, 0, 1, 3));
    // The first enemy covers columns 0 to 19, the second 22 to 41, and the shot 19 to 22.
    Sprite *second = addSprite(parameter(enemyKind, 22, 0, 1, 3));
    Sprite *shot = addSprite(parameter(shotKind, 19, 5, 2, 1));
    QCOMPARE(second->collidingSprites(), QList<Sprite *>{shot});
    first->advance(0);
    QCOMPARE(first->getLifePoints(), 2);
    QVERIFY(shot->isToDestroy());
    second->advance(0);
    // The shot was used up in the first enemy's turn. It is still in the scene, but its flag keeps
    // it from hurting a second sprite.
    QCOMPARE(second->getLifePoints(), 3);

    // It keeps its image for a while, and would heal the target if it counted.
    level->data.kinds[enemyKind].animationLength = 10;
    level->data.kinds[enemyKind].animationDelay = 10;
    Sprite *target = addSprite(parameter(enemyKind, 200, 200, 1, 3));
    // Life points below zero make it explode on its first step, without any collision. If it
    // counted afterwards, target would go from 3 to 3 - (-2) = 5.
    Sprite *dying = addSprite(parameter(enemyKind, 205, 205, 0, -2));
    Requests targetRequests;
    watch(target, targetRequests);
    dying->advance(0);
    QVERIFY(dying->getExplosionStep() > 0);
    target->advance(0);
    QCOMPARE(target->getLifePoints(), 3);
    QVERIFY(targetRequests.sounds.isEmpty());
}

// The z values are compared for equality, not for closeness, so sprites half a unit apart pass
// through each other.
void TestSprite::onlyEqualZCollides_data()
{
    QTest::addColumn<double>("zA");
    QTest::addColumn<double>("zB");
    QTest::addColumn<bool>("hit");
    QTest::newRow("z 1 and 2") << 1.0 << 2.0 << false;
    QTest::newRow("z 1 and 1") << 1.0 << 1.0 << true;
    QTest::newRow("z -3.5 and -3.5") << -3.5 << -3.5 << true;
    QTest::newRow("z 0 and 0.5") << 0.0 << 0.5 << false;
}

void TestSprite::onlyEqualZCollides()
{
    QFETCH(double, zA);
    QFETCH(double, zB);
    QFETCH(bool, hit);
    SpriteParameter a = parameter(enemyKind, 0, 0, 1, 3);
    a.z = zA;
    SpriteParameter b = parameter(shotKind, 5, 5, 2, 1);
    b.z = zB;
    Sprite *spriteA = addSprite(a);
    Sprite *spriteB = addSprite(b);
    spriteA->advance(0);
    QCOMPARE(spriteA->getLifePoints(), hit ? 2 : 3);
    QCOMPARE(spriteB->isToDestroy(), hit);
}

// The ring is 20 x 20 with an opaque border 2 pixels thick, and the shot is 4 x 8. Placed at (8,
// 13) the shot covers rows 13 to 20 and so meets the bottom border in rows 18 and 19. At (3, 3) it
// lies wholly in the hole, though inside the ring's rectangle.
void TestSprite::transparentPixelsNeverTouch_data()
{
    QTest::addColumn<QPointF>("shotPosition");
    QTest::addColumn<bool>("hit");
    QTest::newRow("inside the hole") << QPointF(8, 6) << false;
    QTest::newRow("one pixel from the border") << QPointF(3, 3) << false;
    QTest::newRow("on the left border") << QPointF(0, 6) << true;
    QTest::newRow("overlapping the bottom border") << QPointF(8, 13) << true;
    QTest::newRow("outside") << QPointF(30, 6) << false;
}

void TestSprite::transparentPixelsNeverTouch()
{
    QFETCH(QPointF, shotPosition);
    QFETCH(bool, hit);
    Sprite *ring = addSprite(parameter(ringKind, 0, 0, 1, 3));
    Sprite *shot = addSprite(parameter(shotKind, shotPosition.x(), shotPosition.y(), 2, 1));
    ring->advance(0);
    QCOMPARE(ring->getLifePoints(), hit ? 2 : 3);
    QCOMPARE(shot->isToDestroy(), hit);
}

// The value -1 marks a shot nobody fired, such as one placed in the level. It must differ from 0,
// which is the player's kind, or the player would pass through it.
void TestSprite::playerIgnoresItsOwnShots_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("firedBy");
    QTest::addColumn<bool>("hit");
    QTest::newRow("player, own shot") << int(playerKind) << 0 << false;
    QTest::newRow("player, enemy shot") << int(playerKind) << int(enemyKind) << true;
    QTest::newRow("player, not fired") << int(playerKind) << -1 << true;
    QTest::newRow("enemy, player's shot") << int(enemyKind) << 0 << true;
}

void TestSprite::playerIgnoresItsOwnShots()
{
    QFETCH(int, target);
    QFETCH(int, firedBy);
    QFETCH(bool, hit);
    SpriteParameter targetParameter = parameter(target, 0, 0, 1, 5);
    Sprite *sprite = addSprite(targetParameter);
    SpriteParameter shot = parameter(shotKind, 8, 6, 2, 1);
    shot.firedBy = firedBy;
    Sprite *shotSprite = addSprite(shot);
    Requests requests;
    watch(sprite, requests);

    sprite->advance(0);
    QCOMPARE(sprite->getLifePoints(), hit ? 4 : 5);
    QCOMPARE(shotSprite->isToDestroy(), hit);
    const bool reportsLifePoints = hit && target == playerKind;
    QCOMPARE(requests.lifePoints, reportsLifePoints ? QList<int>{4} : QList<int>());
}

// Damage is dealt in the enemy's turn here, and the player never advances. The display of life
// points depends on the signal being sent in this case too: 5 - 2 = 3.
void TestSprite::playerHitInAnotherSpritesTurnReportsItsLifePoints()
{
    Sprite *player = addSprite(parameter(playerKind, 0, 0, 1, 5));
    Sprite *enemy = addSprite(parameter(enemyKind, 5, 5, 1, 2));
    Requests requests;
    watch(player, requests);
    enemy->advance(0);
    QCOMPARE(player->getLifePoints(), 3);
    QCOMPARE(requests.lifePoints, QList<int>{3});
}

// The rows fit an image number of 1 + frame / delay in whole numbers, where 1 stands for the
// sprite's own image. With length 3 and delay 2, frame 2 shows boom2.png (14 wide) and frame 4
// boom3.png (16). Frame 6 would need image 4, past the length, so the last image stays and the
// sprite is removed, at length x delay frames.
void TestSprite::explosionAnimation_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QList<int>>("widths");
    // 0 means that the sprite is not removed within the frames listed in widths.
    QTest::addColumn<int>("removedAtFrame");
    // Frame k of the animation is 10 + 2k pixels wide; the sprite's own image is 20.
    QTest::newRow("length 3, delay 2") << 3 << 2 << QList<int>{20, 14, 14, 16, 16, 16} << 6;
    QTest::newRow("length 2, delay 3") << 2 << 3 << QList<int>{20, 20, 14, 14, 14, 14} << 6;
    QTest::newRow("length 3, delay 1") << 3 << 1 << QList<int>{14, 16, 16} << 3;
    QTest::newRow("length 3, delay 0 counts as 1") << 3 << 0 << QList<int>{14, 16, 16} << 3;
    QTest::newRow("length 1, delay 1") << 1 << 1 << QList<int>{20} << 1;
    QTest::newRow("length 0 never ends") << 0 << 2 << QList<int>{20, 14, 14, 16, 16, 18, 18, 20, 20, 22} << 0;
}

void TestSprite::explosionAnimation()
{
    QFETCH(int, length);
    QFETCH(int, delay);
    QFETCH(QList<int>, widths);
    QFETCH(int, removedAtFrame);
    level->data.kinds[boomKind].animationLength = length;
    level->data.kinds[boomKind].animationDelay = delay;
    // Zero life points start the explosion on the first step, so frame 1 of the loop is also frame
    // 1 of the animation.
    Sprite *sprite = addSprite(parameter(boomKind, 100, 100, 0, 0));
    Requests requests;
    watch(sprite, requests);

    for (int frame = 1; frame <= widths.size(); ++frame) {
        sprite->advance(0);
        // The step is set to 1 when the explosion starts and goes up in that same frame, so it
        // reads 2 after frame 1.
        QCOMPARE(sprite->getExplosionStep(), frame + 1);
        QCOMPARE(sprite->getWidth(), widths.at(frame - 1));
        // Each new image keeps the centre of the first.
        QCOMPARE(sprite->getParameter().x + sprite->getWidth() / 2.0, 110.0);
        QCOMPARE(sprite->pos().y() + sprite->getHeight() / 2.0, 110.0);
        QCOMPARE(sprite->isToDestroy(), frame == removedAtFrame);
        sprite->advance(1);
        QCOMPARE(requests.destroys, removedAtFrame != 0 && frame >= removedAtFrame ? 1 : 0);
        if (frame == removedAtFrame)
            break;
    }
    QCOMPARE(requests.sounds, QList<int>{1});
    QCOMPARE(requests.scores, QList<int>{0});
}

void TestSprite::explodingEnemyDriftsAndStopsFiring()
{
    SpriteParameter enemy = parameter(enemyKind, 0, 0, 1, 1);
    enemy.ySpeed = 1;
    enemy.fireIndex = shotKind;
    enemy.fireDelay = 1;
    level->data.kinds[enemyKind].animationLength = 10;
    level->data.kinds[enemyKind].animationDelay = 10;
    Sprite *sprite = addSprite(enemy);
    // An obstacle of policy 0 with 5 life points: it kills the enemy in its first step (1 - 5 =
    // -4) and stays in contact with it during the following frames.
    addSprite(parameter(enemyKind, 0, 5, 0, 5));
    Requests requests;
    watch(sprite, requests);

    sprite->advance(0);
    QVERIFY(sprite->getExplosionStep() > 0);
    QCOMPARE(requests.sounds, QList<int>{1});
    QCOMPARE(requests.scores, QList<int>{1});
    // With a delay of 1 the enemy would have fired in frames 2 and 4, so these frames show that
    // the explosion stops the firing. Its own speed of 1 goes on, which makes y = 5 after five
    // frames.
    for (int frame = 2; frame <= 5; ++frame)
        sprite->advance(0);
    QCOMPARE(sprite->pos(), QPointF(0, 5));
    QVERIFY(requests.shots.isEmpty());
    QCOMPARE(sprite->getLifePoints(), -4);   // no more damage while exploding
}

void TestSprite::explodingPlayerStopsAndIgnoresKeys()
{
    // The long animation keeps the player in the scene, still exploding, for the rest of the test.
    level->data.kinds[playerKind].animationLength = 10;
    level->data.kinds[playerKind].animationDelay = 10;
    Sprite *player = addSprite(kindParameter(playerKind, 0, 0));
    addSprite(parameter(enemyKind, 0, 5, 0, 10));
    Requests requests;
    watch(player, requests);
    QVERIFY(player->handleKey(Qt::Key_Right, true, input));

    player->advance(0);
    // Movement comes before the collision within a step, so the player still makes its 3 pixel
    // move in the frame in which it is hit. The held Right key no longer moves it in the two steps
    // below.
    QCOMPARE(player->pos(), QPointF(3, 0));
    QVERIFY(player->getExplosionStep() > 0);
    QCOMPARE(requests.lifePoints, QList<int>{-5});
    QCOMPARE(requests.sounds, QList<int>{1});
    QVERIFY(requests.scores.isEmpty());

    QVERIFY(!player->handleKey(Qt::Key_Left, true, input));
    QVERIFY(!player->handleKey(Qt::Key_Space, true, input));
    player->advance(0);
    player->advance(0);
    QCOMPARE(player->pos(), QPointF(3, 0));
    QVERIFY(requests.shots.isEmpty());
}

void TestSprite::pressAndDragInTheEditor()
{
    // The scene is made taller than the window, from y = -1000 to 300, so the drag limits checked
    // below come from the scene's rectangle and not from the window.
    scene->setSceneRect(-300, -1000, 600, 1300);
    auto *sprite = new Sprite(level.get());
    sprite->setSelectable(true);
    sprite->setMovable(true);
    sprite->setParameter(kindParameter(enemyKind, 10, -500));
    scene->addItem(sprite);
    QList<SpriteParameter> selected;
    QList<SpriteParameter> moved;
    connect(sprite, &Sprite::spriteSelected, this, [&](SpriteParameter p) { selected.append(p); });
    connect(sprite, &Sprite::spriteMoved, this, [&](SpriteParameter p) { moved.append(p); });

    // The press lands 5 pixels right of and below the sprite's corner, and later drags keep that
    // offset. The event goes straight to the sprite through sendEvent(), so no view is needed. It
    // names the button both as the one just pressed and as held down.
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(QPointF(15, -495));
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    scene->sendEvent(sprite, &press);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), sprite->getParameter());
    QVERIFY(sprite->isSelected());

    auto dragTo = [&](QPointF scenePos) {
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setScenePos(scenePos);
        move.setButtons(Qt::LeftButton);
        scene->sendEvent(sprite, &move);
    };
    dragTo(QPointF(45.5, -475));
    // The pointer minus the offset of the press: 45.5 - 5 = 40.5 and -475 - 5 = -480. The position
    // is not rounded to whole pixels.
    QCOMPARE(sprite->pos(), QPointF(40.5, -480));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last().x, 40.5);
    QCOMPARE(moved.last().y, -480.0);

    // Kept inside the scene's rectangle with the selectable sprite's size (21 x 21).
    dragTo(QPointF(1000, 2000));
    QCOMPARE(sprite->pos(), QPointF(300 - 21, 300 - 21));
    dragTo(QPointF(-1000, -3000));
    QCOMPARE(sprite->pos(), QPointF(-300, -1000));
    QCOMPARE(moved.size(), 3);
    QCOMPARE(moved.last(), sprite->getParameter());
}

// Each sprite fails one condition: fixed gets a left-button move but is not movable, and movable
// gets a move with the wrong button.
void TestSprite::dragNeedsLeftButtonAndMovableItem()
{
    auto *fixed = new Sprite(level.get());
    fixed->setSelectable(true);
    fixed->setParameter(kindParameter(enemyKind, 0, 0));
    scene->addItem(fixed);
    auto *movable = new Sprite(level.get());
    movable->setMovable(true);
    movable->setParameter(kindParameter(enemyKind, 100, 0));
    scene->addItem(movable);
    int moves = 0;
    connect(fixed, &Sprite::spriteMoved, this, [&] { ++moves; });
    connect(movable, &Sprite::spriteMoved, this, [&] { ++moves; });

    QGraphicsSceneMouseEvent leftMove(QEvent::GraphicsSceneMouseMove);
    leftMove.setScenePos(QPointF(50, 50));
    leftMove.setButtons(Qt::LeftButton);
    scene->sendEvent(fixed, &leftMove);
    // Events start out accepted, so a cleared flag proves that the sprite actively passed the
    // event on.
    QVERIFY(!leftMove.isAccepted());
    QGraphicsSceneMouseEvent rightMove(QEvent::GraphicsSceneMouseMove);
    rightMove.setScenePos(QPointF(50, 50));
    rightMove.setButtons(Qt::RightButton);
    scene->sendEvent(movable, &rightMove);
    QVERIFY(!rightMove.isAccepted());
    QCOMPARE(moves, 0);
    QCOMPARE(fixed->pos(), QPointF(0, 0));
    QCOMPARE(movable->pos(), QPointF(100, 0));
}

// Pixmaps need a GUI application object, which this macro creates before it runs the tests. The
// moc file is included below because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TestSprite)
#include "tst_sprite.moc"
