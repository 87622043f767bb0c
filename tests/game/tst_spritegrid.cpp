/*
 * Compares the sprites' own collision search with the answer of Qt's scene, with a grid and
 * without one. The fixture is rebuilt for each test: stored images feed the level's kinds, sprites
 * are made against that level, and both scene and grid get them. Random scenarios then move,
 * reset, delete and add sprites, and between these steps every sprite's list must equal the
 * reference list, order included. The remaining tests place two sprites by hand for special cases.
 */
#include "game/collisiongrid.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QGraphicsScene>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace GameFixture;

namespace {

// The values index level->data.kinds, so init() must list the kinds in this order.
// randomParameter() also relies on barKind and hugeKind following the four small shapes.
enum Kind { squareKind, ringKind, shotKind, triangleKind, barKind, hugeKind, growingKind, kindCount };

// The right angle is at the top left: size 30 gives the corners (0,0), (30,0) and (0,30). The
// other half stays transparent, so two bounding rectangles can overlap where the shapes do not.
QImage triangleImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(size, 0);
    path.lineTo(0, size);
    path.closeSubpath();
    painter.fillPath(path, Qt::blue);
    return image;
}

// What Qt's scene reports: the sprites of equal z whose shapes intersect, in the scene's
// stacking order, topmost first. (collidingItems() itself lists them in the order of the
// scene's item list, which for a scene without an index is not the stacking order.)
QList<Sprite *> sceneAnswer(QGraphicsScene &scene, Sprite *sprite,
                            const QList<QGraphicsItem *> &stacked)
{
    const QList<QGraphicsItem *> colliding = scene.collidingItems(sprite, Qt::IntersectsItemShape);
    QList<Sprite *> result;
    for (QGraphicsItem *item : stacked) {
        auto *other = dynamic_cast<Sprite *>(item);
        if (other && colliding.contains(item) && other->zValue() == sprite->zValue())
            result.append(other);
    }
    return result;
}

} // namespace

class TestSpriteGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sameAnswersAsTheScene_data();
    void sameAnswersAsTheScene();
    void sameAnswersWithoutAGrid_data();
    void sameAnswersWithoutAGrid();
    void opaquePixelsThatQtMisses();
    void spritesLeaveTheGridWhenDeleted();
    void gridWithoutSpritesOutlivesNothing();

private:
    SpriteParameter randomParameter(QRandomGenerator &random, double spread) const;
    Sprite *addSprite(const SpriteParameter &parameter);
    void compareAll();
    void runScenario(quint32 seed, int count, double spread);

    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<Level> level;
    std::unique_ptr<CollisionGrid> grid;
    std::unique_ptr<QGraphicsScene> scene;
    // Does not own the sprites, the scene does. A test that deletes one has to take it out of this
    // list first, or compareAll() would use a dangling pointer.
    QList<Sprite *> sprites;
};

void TestSpriteGrid::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "square.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "ring.png", ringImage(24, 3)));
    QVERIFY(saveImage(cache(), "shot.png", opaqueImage(4, 8)));
    QVERIFY(saveImage(cache(), "triangle.png", triangleImage(30)));
    QVERIFY(saveImage(cache(), "bar.png", opaqueImage(300, 40)));
    QVERIFY(saveImage(cache(), "huge.png", opaqueImage(1100, 1100)));
    QVERIFY(saveImage(cache(), "frame.png", ringImage(100, 40)));
    // The animation name grow.png stands for grow1.png to grow6.png, from 8 by 6 up to 48 by 36
    // pixels.
    for (int frame = 1; frame <= 6; ++frame)
        QVERIFY(saveImage(cache(), QString("grow%1.png").arg(frame), opaqueImage(8 * frame, 6 * frame)));

    level = std::make_unique<Level>();
    level->setPageFiles(&cache());
    level->data.kinds = {kind(squareKind, "square.png", {20, 20}),
                         kind(ringKind, "ring.png", {24, 24}),
                         kind(shotKind, "shot.png", {4, 8}),
                         kind(triangleKind, "triangle.png", {30, 30}),
                         kind(barKind, "bar.png", {300, 40}),
                         kind(hugeKind, "huge.png", {1100, 1100}),
                         kind(growingKind, "shot.png", {4, 8})};
    level->data.kinds[growingKind].animationName = "grow.png";
    level->data.kinds[growingKind].animationLength = 6;
    level->data.kinds[growingKind].animationDelay = 1;
    grid = std::make_unique<CollisionGrid>();
    scene = std::make_unique<QGraphicsScene>(windowRect);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
}

// The scene goes first because it deletes the sprites, which were made with a pointer to the level
// and may still be in the grid. The level in turn was given a pointer to the store's cache.
void TestSpriteGrid::cleanup()
{
    sprites.clear();
    scene.reset();
    grid.reset();
    level.reset();
    store.reset();
    home.reset();
}

// Movers without collisions or limits, so that advancing them only moves them; sprites of
// the growing kind explode at once and change their image every frame.
SpriteParameter TestSpriteGrid::randomParameter(QRandomGenerator &random, double spread) const
{
    const int roll = random.bounded(100);
    // Of 100 rolls two give the huge kind and four the bar. The rest draw 0 to 4 modulo 4, so the
    // square comes up twice as often as each other small shape (0 and 4 both give 0). Rolls from
    // 90 up are replaced by the growing kind below.
    const int shape = roll < 2 ? hugeKind : roll < 6 ? barKind : random.bounded(hugeKind) % barKind;
    SpriteParameter result = parameter(roll >= 90 ? int(growingKind) : shape,
                                       random.bounded(2 * spread) - spread,
                                       random.bounded(2 * spread) - spread);
    // With three levels of z, some overlapping pairs differ in z and must not be reported.
    result.z = random.bounded(3);
    result.xSpeed = random.bounded(12.0) - 6.0;
    result.ySpeed = random.bounded(12.0) - 6.0;
    result.limitPolicy = 2;
    result.lifePoints = result.shapeIndex == growingKind ? 0 : 1;
    return result;
}

Sprite *TestSpriteGrid::addSprite(const SpriteParameter &parameter)
{
    auto *sprite = new Sprite(level.get());
    sprite->setParameter(parameter);
    scene->addItem(sprite);
    if (grid)
        grid->insert(sprite);
    sprites.append(sprite);
    return sprite;
}

void TestSpriteGrid::compareAll()
{
    // One list serves the whole comparison. The rectangle is large enough to take in sprites far
    // outside the window.
    const QList<QGraphicsItem *> stacked =
        scene->items(QRectF(-1e7, -1e7, 2e7, 2e7), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    int pairs = 0;
    for (Sprite *sprite : std::as_const(sprites)) {
        const QList<Sprite *> expected = sceneAnswer(*scene, sprite, stacked);
        QCOMPARE(sprite->collidingSprites(), expected);
        // A collision counts once for each of its two sprites. For 120 sprites the sum has to
        // exceed 30.
        pairs += expected.size();
    }
    if (grid)
        QCOMPARE(grid->size(), sprites.size());
    // A comparison that finds no collision at all would prove nothing.
    QVERIFY(pairs > sprites.size() / 4);
}

void TestSpriteGrid::sameAnswersAsTheScene_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spread");
    QTest::newRow("sparse") << 1u << 120 << 400.0;
    QTest::newRow("dense") << 2u << 250 << 200.0;
    QTest::newRow("spread beyond the window") << 3u << 300 << 500.0;
}

void TestSpriteGrid::sameAnswersAsTheScene()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(double, spread);
    runScenario(seed, count, spread);
}

void TestSpriteGrid::sameAnswersWithoutAGrid_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spread");
    QTest::newRow("dense") << 4u << 200 << 200.0;
}

void TestSpriteGrid::sameAnswersWithoutAGrid()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(double, spread);
    // Done before the first sprite exists, so none is ever inserted and collidingSprites() has to
    // answer without a grid.
    grid.reset();
    runScenario(seed, count, spread);
}

// QVERIFY and QCOMPARE return only from the function they stand in, so without this check
// runScenario() would carry on after a failed compareAll().
#define RETURN_IF_FAILED(statement) \
    do { \
        statement; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

void TestSpriteGrid::runScenario(quint32 seed, int count, double spread)
{
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i)
        addSprite(randomParameter(random, spread));
    RETURN_IF_FAILED(compareAll());

    for (int frame = 0; frame < 3; ++frame) {
        scene->advance();
        RETURN_IF_FAILED(compareAll());
    }

    // Reset in place: a new image, position and z for a third of them.
    for (int i = 0; i < sprites.size(); i += 3)
        sprites[i]->setParameter(randomParameter(random, spread));
    // These sprites were not inserted again, so a grid still holding their old place or size would
    // show up here.
    RETURN_IF_FAILED(compareAll());

    // Deleted sprites leave holes in the scene's order; new ones go on top.
    for (int i = sprites.size() - 1; i >= 0; i -= 2)
        delete sprites.takeAt(i);
    // With 250 sprites the loop above deletes the odd indexes from 249 down to 1; going downwards
    // keeps the lower indexes in place. 125 remain and 83 are added, 208 in all.
    for (int i = 0; i < count / 3; ++i)
        addSprite(randomParameter(random, spread));
    RETURN_IF_FAILED(compareAll());
    scene->advance();
    RETURN_IF_FAILED(compareAll());
}

// Qt's path test misses some crossings of a rectangle with a large many-edged shape; the
// sprites go by the opaque pixels.
void TestSpriteGrid::opaquePixelsThatQtMisses()
{
    level->data.kinds[hugeKind].pixmapName = "frame.png";
    Sprite *frame = addSprite(parameter(hugeKind, 93.6089, 52.7606));
    Sprite *block = addSprite(parameter(squareKind, 83.1737, 56.2395));
    // This point is (1.39, 7.24) from the frame's position and (11.83, 3.76) from the block's; the
    // next two checks show that both shapes cover it.
    const QPointF insideBoth(95, 60);
    QVERIFY(frame->shape().contains(frame->mapFromScene(insideBoth)));
    QVERIFY(block->shape().contains(block->mapFromScene(insideBoth)));
    // Pins Qt's miss: should Qt report this pair, the example would no longer tell the two
    // searches apart.
    QVERIFY(!block->collidesWithItem(frame, Qt::IntersectsItemShape));
    QCOMPARE(block->collidingSprites(), QList<Sprite *>{frame});
    QCOMPARE(frame->collidingSprites(), QList<Sprite *>{block});
}

void TestSpriteGrid::spritesLeaveTheGridWhenDeleted()
{
    Sprite *a = addSprite(parameter(squareKind, 0, 0));
    Sprite *b = addSprite(parameter(squareKind, 5, 5));
    QCOMPARE(a->collidingSprites(), QList<Sprite *>{b});
    QCOMPARE(grid->size(), 2);
    sprites.removeOne(b);
    delete b;
    // Deleting the sprite has to be enough to take it out of the grid; nothing here tells the
    // grid.
    QCOMPARE(grid->size(), 1);
    QVERIFY(a->collidingSprites().isEmpty());
}

// A grid destroyed before its sprites lets them go; they fall back to the scene's search.
void TestSpriteGrid::gridWithoutSpritesOutlivesNothing()
{
    Sprite *a = addSprite(parameter(squareKind, 0, 0));
    Sprite *b = addSprite(parameter(squareKind, 5, 5));
    grid.reset();
    QCOMPARE(a->collidingSprites(), QList<Sprite *>{b});
    // Moving a sprite that was once in the destroyed grid must not touch that grid. At (100, 100)
    // it is clear of the other square.
    a->setParameter(parameter(squareKind, 100, 100));
    QVERIFY(a->collidingSprites().isEmpty());
}

QTEST_MAIN(TestSpriteGrid)
#include "tst_spritegrid.moc"
