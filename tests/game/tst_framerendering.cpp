/*
 * Builds a small level and its images in a temporary store, plays it through a GameWidget whose
 * timer is stopped, and paints the viewport into an image after the wanted number of steps. The
 * score, the number of sprites, a checksum of their state and a checksum of the pixels are then
 * compared with the row's values. Both checksums rest on the image helpers, on framesLevel's
 * numbers and on the order of its random draws, so changing one of these calls for new recorded
 * values. Qt Test runs the setup again for each data row, so a row replays the level from its
 * start.
 */
#include "audio/quicktimer.h"
#include "game/gameplay.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/levelwriter.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QCryptographicHash>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using namespace GameFixture;

// A fixed level played frame by frame and painted: the pictures and the game's state
// after given frames are compared with those recorded once, so that any change to how
// the frame is computed or drawn that alters a single pixel shows.
namespace {

// The values double as indexes: framesLevel lists its kinds in this order, fireIndex names a
// shot's kind by it, and stateChecksum reads it back as shapeIndex. A new kind needs the same
// place in both lists.
enum Kind { playerKind, enemyKind, rockKind, asteroidKind, playerShotKind, enemyShotKind };

const QString levelName = QStringLiteral("levels/frames.tvk");

// An antialiased disc: soft, partly transparent edges and transparent corners.
QImage discImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels and the ellipse leaves the corners unpainted, so
    // without the fill the checksums would not repeat.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(color);
    painter.setPen(QPen(color.darker(150), 1.5));
    painter.drawEllipse(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    return image;
}

// A diagonal stripe pattern, so that a picture shifted by a pixel differs.
QImage stripedImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    // The loops write every pixel, so no fill is needed. The plain colour falls where x + y is a
    // multiple of 3: columns 0 and 3 in row 0, column 2 in row 1.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 3 == 0 ? color : color.lighter(160));
    return image;
}

bool saveImages(const LocalStore &files)
{
    // The sizes passed to discImage and stripedImage for the sprites are repeated in framesLevel's
    // kinds, so change them together. The three boom pictures are the frames of the animation that
    // explodingKind sets up. The chain stops at the first image that cannot be saved, and init
    // then fails.
    return saveImage(files, "player.png", ringImage(20, 5))
           && saveImage(files, "enemy.png", discImage({18, 18}, QColor(220, 40, 40)))
           && saveImage(files, "rock.png", discImage({12, 10}, QColor(150, 150, 150, 170)))
           && saveImage(files, "asteroid.png", discImage({22, 19}, QColor(120, 90, 40)))
           && saveImage(files, "shot.png", stripedImage({4, 8}, QColor(250, 240, 60)))
           && saveImage(files, "bullet.png", discImage({5, 5}, QColor(60, 250, 120)))
           && saveImage(files, "boom1.png", discImage({24, 24}, QColor(255, 160, 0, 200)))
           && saveImage(files, "boom2.png", discImage({27, 27}, QColor(255, 220, 80, 150)))
           && saveImage(files, "boom3.png", discImage({15, 15}, QColor(255, 255, 200, 100)));
}

SpriteKind explodingKind(int id, const QString &pixmap, QSize size, const SpriteParameter &defaults)
{
    SpriteKind result = kind(id, pixmap, size, defaults);
    result.animationName = "boom.png";
    result.animationLength = 3;
    result.animationDelay = 2;
    return result;
}

// An armed player at the bottom; armed enemies on a lattice reaching above the window,
// so that scrolling brings more of them in; scenery rocks behind and asteroids in front,
// both drifting at fractional speeds; shots both ways; explosions with frames of other
// sizes than the sprite's.
Level framesLevel()
{
    Level level;
    // The test in tst_gameplay.cpp shows scrolling start at -300 and run downwards. At 0.7 pixels
    // a frame, 200 frames reach -440, far from -5000, so the level cannot complete during the
    // test.
    level.data.levelLength = -5000;
    level.data.scrollingSpeed = 0.7;
    level.data.backgroundColor = "#102040";

    // The last argument is the life points. A thousand of them let the player take many hits,
    // because a player's death would end the game and remove the sprites.
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 1000);
    player.xSpeed = 3;
    player.ySpeed = 3;
    player.fireIndex = playerShotKind;
    player.fireDelay = 4;
    SpriteParameter enemy = parameter(enemyKind, 0, 0, 1, 2);
    enemy.fireIndex = enemyShotKind;
    enemy.fireDelay = 37;
    enemy.limitPolicy = 1;
    SpriteParameter rock = parameter(rockKind, 0, 0, 0, 1);
    rock.z = -1;
    rock.limitPolicy = 1;
    SpriteParameter asteroid = parameter(asteroidKind, 0, 0, 1, 3);
    asteroid.limitPolicy = 1;
    SpriteParameter playerShot = parameter(playerShotKind, 0, 0, 2, 1);
    playerShot.ySpeed = -4.3;
    playerShot.limitPolicy = 1;
    SpriteParameter enemyShot = parameter(enemyShotKind, 0, 0, 2, 1);
    enemyShot.ySpeed = 2.35;
    enemyShot.limitPolicy = 1;
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        explodingKind(enemyKind, "enemy.png", {18, 18}, enemy),
                        kind(rockKind, "rock.png", {12, 10}, rock),
                        explodingKind(asteroidKind, "asteroid.png", {22, 19}, asteroid),
                        kind(playerShotKind, "shot.png", {4, 8}, playerShot),
                        kind(enemyShotKind, "bullet.png", {5, 5}, enemyShot)};

    // instance() takes its defaults from the level's kinds, so the kinds have to be filled in
    // before this point.
    SpriteParameter ship = instance(level, playerKind, -10, 250);
    level.addSprite(ship);
    // 9 rows of 12 make 108 enemies, with y from -420 to -6.4. The first three rows, at -420,
    // -368.3 and -316.6, start above the window's top at -300. With the ship, 160 rocks and 40
    // asteroids the level holds 309 instances.
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 12; ++column) {
            SpriteParameter target = instance(level, enemyKind, -280 + column * 47.3 + row * 3.1,
                                              -420 + row * 51.7);
            // Columns take -0.37, 0 and 0.37 in turn, so neighbours drift apart or together.
            target.xSpeed = (column % 3 - 1) * 0.37;
            target.ySpeed = (row % 2) * 0.21;
            level.addSprite(target);
        }
    }
    // The fixed seed repeats the same sequence on each run. One draw more or less shifts the
    // values of everything placed after it.
    QRandomGenerator random(4711);
    for (int i = 0; i < 160; ++i) {
        // The arguments are doubles on purpose: bounded(580) would pick the integer overload and
        // give whole numbers. Here x lies from -295 up to 285 and y from -500 up to 300.
        SpriteParameter scenery = instance(level, rockKind, random.bounded(580.0) - 295,
                                           random.bounded(800.0) - 500);
        scenery.xSpeed = random.bounded(1.6) - 0.8;
        // The speed runs from -0.3 up to 0.9; with the scrolling's 0.7 added, a rock moves down
        // the window by 0.4 to 1.6 pixels a frame.
        scenery.ySpeed = random.bounded(1.2) - 0.3;
        level.addSprite(scenery);
    }
    for (int i = 0; i < 40; ++i) {
        SpriteParameter stone = instance(level, asteroidKind, random.bounded(560.0) - 290,
                                         random.bounded(700.0) - 450);
        stone.xSpeed = random.bounded(2.2) - 1.1;
        stone.ySpeed = random.bounded(1.9) - 0.6;
        level.addSprite(stone);
    }
    return level;
}

// Expects a format of four bytes a pixel. Hashing row by row keeps padding after a row's pixels
// out of the sum.
QString pictureChecksum(const QImage &picture)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(picture.constScanLine(y)),
                                    picture.width() * 4));
    return QString::fromLatin1(hash.result().toHex());
}

// Every sprite's kind, position, life points and explosion step, in a fixed order.
QString stateChecksum(QGraphicsScene *scene, int &spriteCount)
{
    std::vector<std::tuple<int, double, double, int, int>> states;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        // The cast leaves out the score, the energy bar and the layer that paints the sprites,
        // since these are not sprites.
        if (auto *sprite = dynamic_cast<Sprite *>(item)) {
            const SpriteParameter parameter = sprite->getParameter();
            states.emplace_back(parameter.shapeIndex, parameter.x, parameter.y,
                                parameter.lifePoints, sprite->getExplosionStep());
        }
    }
    // items() follows the stacking order, which says nothing about the state. Tuples compare field
    // by field, and two equal ones are interchangeable, so ties cannot alter the checksum.
    std::sort(states.begin(), states.end());
    spriteCount = int(states.size());
    QByteArray bytes;
    // QDataStream writes fixed sizes, here 4 + 8 + 8 + 4 + 4 = 28 bytes a sprite, or 6832 bytes
    // for 244 sprites. Positions go in as full doubles, so even a rounding difference changes the
    // sum.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto &state : states)
        out << std::get<0>(state) << std::get<1>(state) << std::get<2>(state) << std::get<3>(state)
            << std::get<4>(state);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestFrameRendering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void framesLookAsRecorded_data();
    void framesLookAsRecorded();

private:
    // The first star opens the unique_ptr, the second the TemporaryStore, so this may be called
    // only between init and cleanup.
    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestFrameRendering::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImages(cache()));
    // The level is stored under the name that the test later hands to openLevel, in the same store
    // as its images.
    QVERIFY(LevelWriter(cache().localPath(levelName, CreatePath)).write(framesLevel()));
}

void TestFrameRendering::cleanup()
{
    store.reset();
    home.reset();
}

void TestFrameRendering::framesLookAsRecorded_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("sprites");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("picture");

    // The space key goes down after this row's single step, so no step is left in which it could
    // fire.
    QTest::newRow("first frame")
        << 1 << 0 << 244 << QStringLiteral("7faf3d7e9f36066b9daa6ce242078f740952477a")
        << QStringLiteral("d61506b2b60410eb644e7dd6dcbe818fdc022e61");
    QTest::newRow("frame 50")
        << 50 << 139 << 238 << QStringLiteral("48a249ee1ccfb0269ed61bfc253b9be640a01e61")
        << QStringLiteral("c503cc2f44d9a1d164c8be9dec210ee0c1c871d3");
    // 200 frames scroll 140 pixels, to -440, which is past the topmost enemy row at -420.
    QTest::newRow("frame 200")
        << 200 << 264 << 194 << QStringLiteral("063512d022e912fed2b604907cba0207edc18243")
        << QStringLiteral("6d97bff9b82a153400af7a167247cc26fe900eff");
}

// The frames are driven by hand with the timer stopped; the picture is the view's
// viewport painted into an image of its size.
void TestFrameRendering::framesLookAsRecorded()
{
    QFETCH(int, frames);
    QFETCH(int, score);
    QFETCH(int, sprites);
    QFETCH(QString, state);
    QFETCH(QString, picture);

    GameWidget widget(cache());
    widget.openLevel(levelName);
    widget.show();
    // The viewport gets its final size when the window is shown, and the picture is made in that
    // size.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.startGame();
    // A running timer could add steps of its own to the counted ones.
    widget.getTimer()->stop();
    for (int frame = 0; frame < frames; ++frame) {
        widget.getGamePlay()->step();
        flushDeletes();
        // Starting spawns nothing; the first step brings in the player, so the key has to wait for
        // it. It is not released, and firing goes on through the later frames.
        if (frame == 0)
            QVERIFY(widget.getGamePlay()->handleKey(Qt::Key_Space, true));
    }
    // Checked first, because an ended game has removed its sprites and would otherwise show up as
    // a puzzling difference in the sums.
    QCOMPARE(widget.getGameState(), GamePlay::running);

    // The format is part of the recorded value: the same picture in another format can have other
    // bytes.
    QImage image(widget.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.viewport()->render(&image);
    int spriteCount = 0;
    const QString stateSum = stateChecksum(widget.getPlayScene(), spriteCount);
    // A failed comparison leaves the function, so the readable numbers come before the checksums,
    // which tell only that something differs.
    QCOMPARE(widget.getScore(), score);
    QCOMPARE(spriteCount, sprites);
    QCOMPARE(stateSum, state);
    QCOMPARE(pictureChecksum(image), picture);
}

QTEST_MAIN(TestFrameRendering)
#include "tst_framerendering.moc"
