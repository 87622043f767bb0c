/*
 * Checks levels as data, without a display: reading and writing level files, the order of the
 * sprite instances, the kinds, and the list of files a level needs. Many tests build a Level with
 * kindOf() and spriteAt(), act on it, and compare instance ids, positions or stored text taken in
 * the order of the container. One example text serves as input to the reader and as the expected
 * output of the writer, so both are held to the same format.
 */
#include "level/level.h"
#include "level/levelreader.h"
#include "level/levelwriter.h"
#include "messagecapture.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"
#include "text/coutcapture.h"

#include <QPointF>
#include <QtTest>

#include <iterator>
#include <limits>
#include <memory>

namespace {

const QByteArray exampleFile("[Tavik File]\n"
                             "0\n"
                             "-1000]0.2]lightgray]music.wav}boom.wav}hit.wav}]level2.tvk]"
                             "0)0;0;0;0;0;0;1;0;0;0;1;)ship.png)32)24)shipExplo.png)5)3)}]\n"
                             "0;-16;120;0;0;0;0;1;0;0;1;\n");

// Leaves id and defaults as SpriteKind sets them. The height matters beyond drawing: together with
// y it gives the bottom edge by which sprites are sorted.
SpriteKind kindOf(const QByteArray &pixmapName, int height, const QByteArray &animationName = {},
                  int animationLength = 0)
{
    SpriteKind kind;
    kind.pixmapName = pixmapName;
    kind.pixmapHeight = height;
    kind.animationName = animationName;
    kind.animationLength = animationLength;
    return kind;
}

// Values not named here keep the defaults of SpriteParameter. A collisionPolicy of 0 makes the
// sprite scenery, which setInstancesForTest() treats differently from a colliding one.
SpriteParameter spriteAt(int shapeIndex, double x, double y, int collisionPolicy = 1)
{
    SpriteParameter parameter;
    parameter.shapeIndex = shapeIndex;
    parameter.x = x;
    parameter.y = y;
    parameter.collisionPolicy = collisionPolicy;
    return parameter;
}

QList<int> instanceIds(const Level &level)
{
    QList<int> ids;
    for (const auto &instance : level.instances)
        ids.append(instance.second.instanceId);
    return ids;
}

QList<QPointF> positions(const Level &level)
{
    QList<QPointF> result;
    for (const auto &instance : level.instances)
        result.append(QPointF(instance.second.x, instance.second.y));
    return result;
}

// Everything a level file stores, for comparing levels.
QByteArray storedContent(const Level &level)
{
    // Works on texts, so reals are compared as rounded in the file. Ids, firedBy and filePath are
    // not part of it.
    QByteArray content = level.data.toLine();
    for (const auto &instance : level.instances)
        content += '\n' + instance.second.toText();
    return content;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so files
// written by one never reach the next.
class TestLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newLevel();
    void readExampleFile();
    void writeExampleFile();
    void writeAndReadBack();
    void readTolerates_data();
    void readTolerates();
    void readIgnoresNonLevelFiles_data();
    void readIgnoresNonLevelFiles();
    void readHeaderAndVersionOnly();
    void shortAndEmptyInstanceLinesRepeatPrevious();
    void writeReplacesWholeFile();
    void failedWriteLeavesNoFile();

    void instanceOrder_data();
    void instanceOrder();
    void setInstancesFromItemsRenumbers();
    void setInstancesForTest_data();
    void setInstancesForTest();
    void copyHasItsOwnInstances();

    void kindIndexOutOfRange_data();
    void kindIndexOutOfRange();
    void addSpriteKindCopy_data();
    void addSpriteKindCopy();
    void addSpriteKindCopyToEmptyLevel();
    void animationFileName_data();
    void animationFileName();
    void neededFiles_data();
    void neededFiles();
    void soundFilePaths();

private:
    QString pathInHome(const QString &fileName) const;
    LocalStore &cache() { return **store; }
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestLevel::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

void TestLevel::cleanup()
{
    store.reset();
    home.reset();
}

QString TestLevel::pathInHome(const QString &fileName) const
{
    return home->path() + QLatin1Char('/') + fileName;
}

void TestLevel::newLevel()
{
    const Level level;
    QVERIFY(level.instances.empty());
    QCOMPARE(level.data.toLine(), LevelData().toLine());
    QVERIFY(level.filePath.isEmpty());
    QVERIFY(!level.hasNextLevel());
}

void TestLevel::readExampleFile()
{
    const QString path = pathInHome("example.tvk");
    QVERIFY(writeWholeFile(path, exampleFile));

    Level level;
    QVERIFY(LevelReader(path).read(level));

    QCOMPARE(level.filePath, path);
    QCOMPARE(level.data.levelLength, -1000.0);
    QCOMPARE(level.data.scrollingSpeed, 0.2);
    QCOMPARE(level.data.backgroundColor, QByteArray("lightgray"));
    QCOMPARE(level.data.soundFiles, (QByteArrayList{"music.wav", "boom.wav", "hit.wav"}));
    QVERIFY(level.hasNextLevel());
    QCOMPARE(level.nextLevelName(), QString("level2.tvk"));

    QCOMPARE(level.data.kinds.size(), 1);
    const SpriteKind kind = level.data.kinds.first();
    QCOMPARE(kind.id, 0);
    QCOMPARE(kind.defaults.toText(), QByteArray("0;0;0;0;0;0;1;0;0;0;1;"));
    QCOMPARE(kind.pixmapName, QByteArray("ship.png"));
    QCOMPARE(kind.pixmapWidth, 32);
    QCOMPARE(kind.pixmapHeight, 24);
    QCOMPARE(kind.animationName, QByteArray("shipExplo.png"));
    QCOMPARE(kind.animationLength, 5);
    QCOMPARE(kind.animationDelay, 3);

    QCOMPARE(level.instances.size(), size_t(1));
    const auto &[key, sprite] = *level.instances.begin();
    QCOMPARE(key.x, -16.0);
    // The key holds the negated bottom edge, -(120 + 24) = -144, so that a sprite lower on the
    // screen sorts earlier in ascending order.
    QCOMPARE(key.sortY, -120.0 - 24.0);
    QCOMPARE(sprite.toText(), QByteArray("0;-16;120;0;0;0;0;1;0;0;1;"));
    QCOMPARE(sprite.instanceId, 0);
    QCOMPARE(level.data.nextInstanceId, 1);
}

void TestLevel::writeExampleFile()
{
    Level level;
    // Length and scrolling speed are left alone: a new level already has the -1000 and 0.2 of the
    // example.
    level.data.backgroundColor = "lightgray";
    level.data.soundFiles = {"music.wav", "boom.wav", "hit.wav"};
    level.data.nextLevel = "level2.tvk";
    SpriteKind ship = kindOf("ship.png", 24, "shipExplo.png", 5);
    ship.pixmapWidth = 32;
    ship.animationDelay = 3;
    ship.defaults.limitPolicy = 1;
    // Kinds have to be in place before addSprite(), because the sort key counts the kind's height.
    level.data.kinds = {ship};
    level.addSprite(spriteAt(0, -16, 120, 1));

    const QString path = pathInHome("written.tvk");
    QVERIFY(LevelWriter(path).write(level));
    QCOMPARE(readWholeFile(path), exampleFile);
}

void TestLevel::writeAndReadBack()
{
    Level level;
    level.data.levelLength = -4321.5;
    level.data.scrollingSpeed = 0.123456789;
    level.data.backgroundColor = "#808080";
    // The empty name in the middle has to survive, because the sounds after it would otherwise
    // move to another position in the list.
    level.data.soundFiles = {"m.wav", "", "h.wav", "extra.wav"};
    level.data.kinds = {kindOf("player.png", 20), kindOf("enemy.png", 40, "boom.png", 4)};
    level.data.kinds[1].defaults = spriteAt(1, 0, 0, 2);
    level.data.kinds[1].defaults.fireDelay = 50;
    level.addSprite(spriteAt(1, 10.5, -300, 1));
    level.addSprite(spriteAt(0, 1234.5678, 100, 0));
    SpriteParameter moving = spriteAt(1, -7, -2000.25, 2);
    moving.xSpeed = 1.0 / 3.0;
    moving.lifePoints = 12;
    moving.firedBy = 4;
    level.addSprite(moving);

    const QString path = pathInHome("roundtrip.tvk");
    QVERIFY(LevelWriter(path).write(level));
    Level read;
    QVERIFY(LevelReader(path).read(read));

    // Reals come back rounded to six significant digits, which is what the texts hold.
    QCOMPARE(storedContent(read), storedContent(level));
    QCOMPARE(read.data.levelLength, -4321.5);
    QCOMPARE(read.data.scrollingSpeed, 0.123457);
    QCOMPARE(read.data.soundFiles, level.data.soundFiles);
    QCOMPARE(read.instances.begin()->second.x, 1234.57);
    // The bottom edges are -300 + 40 = -260, 100 + 20 = 120 and -2000.25 + 40 = -1960.25, and the
    // lowest on the screen comes first: 1, 0, 2. Writing follows this order and reading numbers
    // the lines afresh, hence 0, 1, 2 in the next check.
    QCOMPARE(instanceIds(level), (QList<int>{1, 0, 2}));
    QCOMPARE(instanceIds(read), (QList<int>{0, 1, 2}));
    QCOMPARE(read.data.nextInstanceId, 3);
    QCOMPARE(std::prev(read.instances.end())->second.firedBy, -1);   // not stored

    // Once rounded, a level writes the same file again.
    QVERIFY(LevelWriter(pathInHome("again.tvk")).write(read));
    QCOMPARE(readWholeFile(pathInHome("again.tvk")), readWholeFile(path));
}

// Each row is an altered form of the example that must still read as the example itself.
void TestLevel::readTolerates_data()
{
    QTest::addColumn<QByteArray>("content");

    QByteArray crlf = exampleFile;
    crlf.replace("\n", "\r\n");
    QTest::newRow("carriage returns") << crlf;
    QByteArray headerCr = exampleFile;
    headerCr.replace("[Tavik File]\n", "[Tavik File]\r\n");
    QTest::newRow("carriage return after header") << headerCr;
    QByteArray wordVersion = exampleFile;
    // Only the version line matches: the sprite line also begins with 0 but goes on with a
    // semicolon.
    wordVersion.replace("\n0\n", "\nzero\n");
    QTest::newRow("version not a number counts as 0") << wordVersion;
    QTest::newRow("no final line feed") << exampleFile.chopped(1);
}

void TestLevel::readTolerates()
{
    QFETCH(QByteArray, content);
    const QString path = pathInHome("tolerated.tvk");
    QVERIFY(writeWholeFile(path, content));

    Level level;
    QVERIFY(LevelReader(path).read(level));
    // Writing the level again shows that nothing of the odd form, such as a carriage return, was
    // kept in a value.
    QVERIFY(LevelWriter(pathInHome("clean.tvk")).write(level));
    QCOMPARE(readWholeFile(pathInHome("clean.tvk")), exampleFile);
}

void TestLevel::readIgnoresNonLevelFiles_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");

    QByteArray version1 = exampleFile;
    version1.replace("\n0\n", "\n1\n");
    QByteArray otherHeader = exampleFile;
    otherHeader.replace("[Tavik File]", "[Tavik file]");
    QByteArray headerSpace = exampleFile;
    headerSpace.replace("[Tavik File]", "[Tavik File] ");

    // Apart from a carriage return at its end, the header must match to the letter, case and
    // trailing space included, and the version must read as 0. A header without a version line is
    // refused too.
    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("header only") << true << QByteArray("[Tavik File]\n");
    QTest::newRow("version 1") << true << version1;
    QTest::newRow("other header") << true << otherHeader;
    QTest::newRow("header with trailing space") << true << headerSpace;
    QTest::newRow("no header") << true << QByteArray("0\n-500]1]gray]]]]\n");
}

void TestLevel::readIgnoresNonLevelFiles()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    const QString original = pathInHome("original.tvk");
    const QString ignored = pathInHome("ignored.tvk");
    QVERIFY(writeWholeFile(original, exampleFile));
    if (exists)
        QVERIFY(writeWholeFile(ignored, content));

    // A level with content is read first, so that a refused read can be seen to leave it alone.
    Level level;
    QVERIFY(LevelReader(original).read(level));
    const QByteArray before = storedContent(level);

    QVERIFY(!LevelReader(ignored).read(level));
    QCOMPARE(storedContent(level), before);
    QCOMPARE(level.data.nextInstanceId, 1);
    // filePath is the exception: it takes the new path even when read() returns false.
    QCOMPARE(level.filePath, ignored);
}

// Header and version alone are enough for read() to succeed. The absent level line leaves the
// level's data as it was, but the sprites are cleared and the ids start again at 0.
void TestLevel::readHeaderAndVersionOnly()
{
    const QString path = pathInHome("bare.tvk");
    QVERIFY(writeWholeFile(path, "[Tavik File]\n0\n"));
    Level level;
    level.data.levelLength = -3000;
    level.data.kinds = {kindOf("a.png", 10)};
    level.addSprite(spriteAt(0, 1, 2));

    QVERIFY(LevelReader(path).read(level));
    QCOMPARE(level.data.levelLength, -3000.0);
    QCOMPARE(level.data.kinds.size(), 1);
    QVERIFY(level.instances.empty());
    QCOMPARE(level.data.nextInstanceId, 0);
}

void TestLevel::shortAndEmptyInstanceLinesRepeatPrevious()
{
    const QString path = pathInHome("short.tvk");
    // The second sprite line gives only kind 1 and x 7; y 600 and lifePoints 3 come from the line
    // before. The empty third line repeats all of the second. Both kinds exist, so no complaint
    // about an index is expected.
    QVERIFY(writeWholeFile(path, "[Tavik File]\n0\n-1000]0.2]gray]]]0)0;)a.png)0)0))}1)1;)b.png)0)0))}]\n"
                           "0;5;600;0;0;0;0;1;0;0;3;\n"
                           "1;7;\n"
                           "\n"));
    Level level;
    CoutCapture output;
    MessageCapture warnings;
    QVERIFY(LevelReader(path).read(level));

    QCOMPARE(level.instances.size(), size_t(3));
    QCOMPARE(positions(level), (QList<QPointF>{{5, 600}, {7, 600}, {7, 600}}));
    QCOMPARE(instanceIds(level), (QList<int>{0, 2, 1}));   // equal keys: later first
    for (const auto &instance : level.instances)
        QCOMPARE(instance.second.lifePoints, 3);
    QCOMPARE(std::next(level.instances.begin())->second.shapeIndex, 1);
    QCOMPARE(std::prev(level.instances.end())->second.shapeIndex, 1);
    QVERIFY(warnings.text().contains("empty internalString in getFirstToken"));
    QVERIFY(!output.text().contains("not an existing sprite index"));
    QVERIFY(!warnings.text().contains("not an existing sprite index"));
}

void TestLevel::writeReplacesWholeFile()
{
    const QString path = pathInHome("replaced.tvk");
    // The old content is much longer than the new, so any bytes left over from it would show.
    QVERIFY(writeWholeFile(path, QByteArray(4096, 'x')));
    Level level;
    QVERIFY(LevelWriter(path).write(level));
    // An empty level still writes all six fields with their closing "]", and only length and speed
    // have a value.
    QCOMPARE(readWholeFile(path), QByteArray("[Tavik File]\n0\n-1000]0.2]]]]]\n"));
    // Nothing else beginning with "replaced" remains, such as a temporary or backup copy.
    QCOMPARE(QDir(home->path()).entryList({"replaced*"}, QDir::Files), QStringList{"replaced.tvk"});
}

void TestLevel::failedWriteLeavesNoFile()
{
    Level level;
    // The writer does not create the folder above the file.
    const QString inMissingDirectory = pathInHome("missing/level.tvk");
    QVERIFY(!LevelWriter(inMissingDirectory).write(level));
    QVERIFY(!QFileInfo::exists(inMissingDirectory));

    const QString directory = pathInHome("adirectory");
    QVERIFY(QDir().mkpath(directory));
    // The target is a folder here, which has to outlive the failed write.
    QVERIFY(!LevelWriter(directory).write(level));
    QVERIFY(QFileInfo(directory).isDir());
}

void TestLevel::instanceOrder_data()
{
    // Kind 0 is 24 high, kind 1 is 60 high. The sprites are added in list order, so
    // their instance ids are their list positions; expectedIds is the map order.
    QTest::addColumn<QList<QPointF>>("added");   // (x, y) of each sprite
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<int>>("expectedIds");

    QTest::newRow("lower sprite first") << QList<QPointF>{{0, 50}, {0, 100}} << QList<int>{0, 0}
                                        << QList<int>{1, 0};
    QTest::newRow("equal keys: later first")
        << QList<QPointF>{{3, 10}, {3, 10}, {3, 10}} << QList<int>{0, 0, 0} << QList<int>{2, 1, 0};
    QTest::newRow("same height ordered by x")
        << QList<QPointF>{{9, 10}, {-5, 10}, {2, 10}} << QList<int>{0, 0, 0} << QList<int>{1, 2, 0};
    // Kind 1 at y 80 has its bottom edge at 140, below kind 0 at y 100 (edge 124).
    QTest::newRow("bottom edge decides") << QList<QPointF>{{0, 100}, {0, 80}} << QList<int>{0, 1}
                                         << QList<int>{1, 0};
    // 136 + 24 and 100 + 60 both give 160, so x decides and the sprite at 1 goes before the one at
    // 4.
    QTest::newRow("equal bottom edges by x")
        << QList<QPointF>{{4, 136}, {1, 100}} << QList<int>{0, 1} << QList<int>{1, 0};
}

void TestLevel::instanceOrder()
{
    QFETCH(QList<QPointF>, added);
    QFETCH(QList<int>, kinds);
    Level level;
    level.data.kinds = {kindOf("small.png", 24), kindOf("big.png", 60)};
    for (int index = 0; index < added.size(); ++index) {
        const SpriteParameter *stored =
            level.addSprite(spriteAt(kinds.at(index), added.at(index).x(), added.at(index).y()));
        // The returned pointer leads to the sprite inside the level, already with its id.
        QCOMPARE(stored->instanceId, index);
        QCOMPARE(stored->x, added.at(index).x());
    }
    QTEST(instanceIds(level), "expectedIds");
    QCOMPARE(level.data.nextInstanceId, int(added.size()));
}

void TestLevel::setInstancesFromItemsRenumbers()
{
    Level level;
    level.data.kinds = {kindOf("a.png", 10)};
    // A counter of 7, a sprite already present and an id of 40 in an item below must all leave no
    // trace: the new list replaces everything and numbers from 0.
    level.data.nextInstanceId = 7;
    level.addSprite(spriteAt(0, 99, 99));

    SpriteParameter high = spriteAt(0, 1, -500);
    high.instanceId = 40;
    level.setInstancesFromItems({spriteAt(0, 2, 10), high, spriteAt(0, 3, 200)});

    QCOMPARE(positions(level), (QList<QPointF>{{3, 200}, {2, 10}, {1, -500}}));
    // Ids follow the place in the argument list, while the order goes from the bottom up: y 200
    // was third (2), 10 first (0) and -500 second (1).
    QCOMPARE(instanceIds(level), (QList<int>{2, 0, 1}));
    QCOMPARE(level.data.nextInstanceId, 3);
}

void TestLevel::setInstancesForTest_data()
{
    QTest::addColumn<double>("viewTop");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<double>("levelEnd");

    // The items (see the test): player at y -700, a colliding enemy above the view
    // (-900), a colliding enemy and a scenery sprite inside it (-700), a colliding
    // enemy below it (-100).
    const QList<QPointF> unchanged{{5, -100}, {1, -700}, {3, -700}, {4, -700}, {2, -900}};
    QTest::newRow("from the start") << -300.0 << unchanged << -1000.0;
    QTest::newRow("shift of 10 is not moved") << -310.0 << unchanged << -1000.0;
    // The view is 500 further up than at the start, so the enemy above moves from -900 to -400,
    // the scenery from -700 to -200 and the level's end from -1000 to -500. The player stays at
    // -700. The colliding enemies inside and below the view, 3 and 5, are dropped.
    QTest::newRow("further on") << -800.0 << QList<QPointF>{{4, -200}, {2, -400}, {1, -700}}
                                << -500.0;
}

void TestLevel::setInstancesForTest()
{
    QFETCH(double, viewTop);
    Level level;
    level.data.kinds = {kindOf("player.png", 0), kindOf("enemy.png", 0)};
    level.data.nextInstanceId = 5;
    level.addSprite(spriteAt(1, 50, 50));

    // The x values 1 to 5 are not shifted, so they serve as labels for the sprites in the expected
    // lists.
    const QList<SpriteParameter> items{spriteAt(0, 1, -700, 1), spriteAt(1, 2, -900, 1),
                                       spriteAt(1, 3, -700, 1), spriteAt(1, 4, -700, 0),
                                       spriteAt(1, 5, -100, 2)};
    const double levelEnd = level.setInstancesForTest(items, viewTop);

    QTEST(positions(level), "expected");
    QTEST(levelEnd, "levelEnd");
    // Dropped sprites leave no gap in the numbering: three remaining sprites put the counter at 3,
    // not 5.
    QCOMPARE(level.data.nextInstanceId, int(level.instances.size()));
}

// A copy is a document of its own: changing its instances leaves the original as it was.
void TestLevel::copyHasItsOwnInstances()
{
    Level level;
    level.data.kinds = {kindOf("a.png", 10)};
    for (int y : {30, 20, 10})
        level.addSprite(spriteAt(0, 0, y));

    Level copy(level);
    QCOMPARE(positions(copy), positions(level));
    // Equal content would also result from shared instances; adding to the copy and counting the
    // original tells the two apart.
    copy.addSprite(spriteAt(0, 0, 40));
    QCOMPARE(level.instances.size(), size_t(3));

    Level assigned;
    assigned = level;
    QCOMPARE(positions(assigned), positions(level));
    assigned = Level();
    QVERIFY(assigned.instances.empty());
    QCOMPARE(level.instances.size(), size_t(3));
}

void TestLevel::kindIndexOutOfRange_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("number of kinds") << 1;
    QTest::newRow("far beyond") << 1000;
}

void TestLevel::kindIndexOutOfRange()
{
    QFETCH(int, index);
    Level level;
    SpriteKind kind = kindOf("ship.png", 24, "boom.png", 3);
    kind.pixmapWidth = 32;
    kind.defaults.lifePoints = 4;
    level.data.kinds = {kind};
    const QByteArray before = level.data.toLine();

    MessageCapture output;
    QVERIFY(level.getSpriteKindParameter(index) == SpriteKind());
    level.setSpriteKindParameter(index, SpriteKind());
    QVERIFY(level.getSpriteDefaultParameters(index) == SpriteParameter());
    QVERIFY(level.getSpriteKindPixmapName(index).isNull());
    QCOMPARE(level.getSpriteKindWidth(index), 0);
    QCOMPARE(level.getSpriteKindHeight(index), 0);
    QVERIFY(level.getAnimationFileName(index, 1).isNull());

    const QString messageA =
        QString("Level::getSpriteKindParameter: %1 is not an existing sprite index").arg(index);
    const QString messageB =
        QString("Level::getSpriteDefaultParameters: %1 is not an existing sprite index").arg(index);
    // Seven calls give six messages, so count and order are fixed here, not just that something is
    // reported. Five of them name getSpriteKindParameter, although other functions were called as
    // well.
    QCOMPARE(output.lines(),
             (QStringList{messageA, messageA, messageB, messageA, messageA, messageA}));
    // Setting a kind at a bad index must neither have changed the existing kind nor added one.
    QCOMPARE(level.data.toLine(), before);

    // The same operations on the existing kind.
    QVERIFY(level.getSpriteKindParameter(0) == kind);
    QCOMPARE(level.getSpriteDefaultParameters(0).lifePoints, 4);
    QCOMPARE(level.getSpriteKindPixmapName(0), QString("ship.png"));
    QCOMPARE(level.getSpriteKindWidth(0), 32);
    QCOMPARE(level.getSpriteKindHeight(0), 24);
    level.setSpriteKindParameter(0, SpriteKind());
    QVERIFY(level.getSpriteKindParameter(0) == SpriteKind());
    QCOMPARE(output.lines().size(), 6);
}

void TestLevel::addSpriteKindCopy_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("copiedPixmap");

    QTest::newRow("first") << 0 << QByteArray("first.png");
    QTest::newRow("last") << 1 << QByteArray("last.png");
    // Unlike the getters, addSpriteKindCopy() accepts an index out of range, and without a
    // message: it then copies the last kind.
    QTest::newRow("number of kinds") << 2 << QByteArray("last.png");
    QTest::newRow("negative") << -1 << QByteArray("last.png");
}

void TestLevel::addSpriteKindCopy()
{
    QFETCH(int, index);
    QFETCH(QByteArray, copiedPixmap);
    Level level;
    SpriteKind first = kindOf("first.png", 10, "f.png", 2);
    first.defaults.fireDelay = 9;
    SpriteKind last = kindOf("last.png", 20);
    last.id = 1;
    last.defaults.shapeIndex = 1;
    last.defaults.fireDelay = 8;
    level.data.kinds = {first, last};

    MessageCapture output;
    QCOMPARE(level.addSpriteKindCopy(index), 2);
    QVERIFY(output.text().isEmpty());

    QCOMPARE(level.data.kinds.size(), 3);
    SpriteKind expected = copiedPixmap == "first.png" ? first : last;
    // The copy takes its new place, 2, as id and as the shapeIndex of its defaults, so sprites
    // made from these do not refer to the kind it was copied from. Everything else is equal to the
    // source.
    expected.id = 2;
    expected.defaults.shapeIndex = 2;
    QVERIFY(level.data.kinds.at(2) == expected);
    QCOMPARE(level.data.kinds.at(2).pixmapName, copiedPixmap);
    QVERIFY(level.data.kinds.at(0) == first);
    QVERIFY(level.data.kinds.at(1) == last);
}

void TestLevel::addSpriteKindCopyToEmptyLevel()
{
    Level level;
    // There is no last kind to fall back on, so a default kind is added at index 0.
    QCOMPARE(level.addSpriteKindCopy(5), 0);
    QCOMPARE(level.data.kinds.size(), 1);
    QVERIFY(level.data.kinds.first() == SpriteKind());
    QCOMPARE(level.addSpriteKindCopy(0), 1);
    QCOMPARE(level.data.kinds.at(1).id, 1);
}

void TestLevel::animationFileName_data()
{
    QTest::addColumn<QByteArray>("animationName");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("expected");

    QTest::newRow("frame 3") << QByteArray("shipExplo.png") << 3 << "shipExplo3.png";
    QTest::newRow("frame 10") << QByteArray("shipExplo.png") << 10 << "shipExplo10.png";
    // The number goes before the first point, not before the extension: a.b.png becomes a3.b.png.
    // A name without a point is returned unchanged.
    QTest::newRow("first point") << QByteArray("a.b.png") << 3 << "a3.b.png";
    QTest::newRow("in a folder") << QByteArray("img/boom.png") << 1 << "img/boom1.png";
    QTest::newRow("no point") << QByteArray("boom") << 2 << "boom";
    QTest::newRow("empty") << QByteArray() << 1 << "";
}

void TestLevel::animationFileName()
{
    QFETCH(QByteArray, animationName);
    QFETCH(int, frame);
    Level level;
    // The length of 5 does not limit the frame: frame 10 still gets a name.
    level.data.kinds = {kindOf("ship.png", 10, animationName, 5)};
    QTEST(level.getAnimationFileName(0, frame), "expected");
}

void TestLevel::neededFiles_data()
{
    QTest::addColumn<QByteArray>("levelLine");
    QTest::addColumn<bool>("withMeta");
    QTest::addColumn<QStringList>("expected");

    LevelData single;
    single.kinds = {kindOf("ship.png", 24)};
    single.soundFiles = {"music.wav", "music.wav", "hit.wav"};
    QTest::newRow("one kind, repeated sound")
        << single.toLine() << true
        << QStringList{"ship.png", "ship.png>meta", "music.wav", "music.wav>meta", "hit.wav",
                       "hit.wav>meta"};

    // Kind images are listed for each kind, even when equal, so ship.png appears twice. Frames and
    // sounds are added only if not yet listed: the second kind adds ex3.png alone, and the sound
    // ex1.png is already there as a frame. An empty sound name stays as an empty entry.
    LevelData animated;
    animated.kinds = {kindOf("ship.png", 24, "ex.png", 2), kindOf("ship.png", 24, "ex.png", 3)};
    animated.soundFiles = {"s.wav", "ex1.png", ""};
    QTest::newRow("animations, no meta")
        << animated.toLine() << false
        << QStringList{"ship.png", "ex1.png", "ex2.png", "ship.png", "ex3.png", "s.wav", ""};
    // With meta each entry is followed at once by its own name plus ">meta", even the empty one.
    QTest::newRow("animations with meta")
        << animated.toLine() << true
        << QStringList{"ship.png", "ship.png>meta", "ex1.png", "ex1.png>meta", "ex2.png",
                       "ex2.png>meta",  "ship.png", "ship.png>meta", "ex3.png", "ex3.png>meta",
                       "s.wav",    "s.wav>meta",    "",        ">meta"};
    QTest::newRow("nothing") << LevelData().toLine() << true << QStringList();
}

void TestLevel::neededFiles()
{
    QFETCH(QByteArray, levelLine);
    QFETCH(bool, withMeta);
    Level level;
    level.data.fromLine(levelLine);
    QTEST(level.neededFiles(withMeta), "expected");
}

void TestLevel::soundFilePaths()
{
    Level level;
    level.data.soundFiles = {"music.wav", "sounds/boom.wav"};
    // soundFilePaths() turns each name into a local path of this store, in the order of the list.
    // No sound was saved there, so the names need not exist.
    level.setPageFiles(&cache());
    const QStringList paths = level.soundFilePaths();
    QCOMPARE(paths, (QStringList{cache().localPath("music.wav"), cache().localPath("sounds/boom.wav")}));
    QVERIFY(paths.first().startsWith(store->path() + QLatin1Char('/')));
    QVERIFY(paths.first() != paths.last());
}

QTEST_GUILESS_MAIN(TestLevel)
#include "tst_level.moc"
