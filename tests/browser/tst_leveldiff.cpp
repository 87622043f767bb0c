/*
 * Tests how two revisions of a level are compared, from the pairing of sprites up to the finished
 * diff page. Small levels are built in memory, and some tests write them to a temporary store and
 * read them back before LevelComparison sorts the differences into added, removed, moved and
 * changed. CheapestAssignment is checked by itself against a search of all pairings. The page
 * tests decode the pictures embedded in the HTML and count marked pixels at the places that
 * LevelDiffPicture gives for the same levels.
 */
#include "browser/cheapestassignment.h"
#include "browser/diffpage.h"
#include "browser/levelcomparison.h"
#include "browser/leveldiffpicture.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "level/levelwriter.h"
#include "markup/metafields.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The diffWith number matches the >old1 suffix under which storeRevisions saves the older level.
const QString levelUrl = QStringLiteral("tvk://server/en/level.tvk?diffWith=1");

SpriteKind kindOf(const QByteArray &pixmapName, int width, int height)
{
    SpriteKind kind;
    kind.pixmapName = pixmapName;
    kind.pixmapWidth = width;
    kind.pixmapHeight = height;
    return kind;
}

// Sprites made here can differ only in shape index, place and life points, so a test controls
// everything that tells two of them apart.
SpriteParameter spriteAt(int shapeIndex, double x, double y, int lifePoints = 1)
{
    SpriteParameter sprite;
    sprite.shapeIndex = shapeIndex;
    sprite.x = x;
    sprite.y = y;
    sprite.collisionPolicy = 1;
    sprite.lifePoints = lifePoints;
    return sprite;
}

// Levels made here differ only in scrolling speed and sprites. A shape index counts from 0 into
// the three kinds, so 1 is enemy.png and 2 is rock.png.
Level levelWith(double scrollingSpeed, const QList<SpriteParameter> &sprites)
{
    Level level;
    level.data.levelLength = -1500.0;
    level.data.scrollingSpeed = scrollingSpeed;
    level.data.backgroundColor = "black";
    level.data.kinds = {kindOf("ship.png", 30, 20), kindOf("enemy.png", 40, 40), kindOf("rock.png", 50, 30)};
    for (const SpriteParameter &sprite : sprites)
        level.addSprite(sprite);
    return level;
}

const SpriteParameter kept = spriteAt(1, 0, -100);
const SpriteParameter removed = spriteAt(1, -250, -1200);
// Three life points set the moving sprite apart from kept and removed, which have the same shape
// index but one life point.
const SpriteParameter movedFrom = spriteAt(1, 150, -1000, 3);
const SpriteParameter movedTo = spriteAt(1, 100, -400, 3);
// Of another kind than the removed one: an equal sprite at another place would be a move.
const SpriteParameter added = spriteAt(2, -200, -200);

// One sprite added, one removed, one moved and the scrolling speed changed; the kept
// sprite stays as it was.
Level olderLevel()
{
    return levelWith(0.2, {kept, removed, movedFrom});
}

Level newerLevel()
{
    // The kept sprite is first in the older level and last here, so a comparison by position in
    // the list would fail.
    return levelWith(0.5, {movedTo, added, kept});
}

// Compares doubles exactly, which suits the whole-numbered coordinates used here. Life points are
// left out, so a match says nothing about them.
bool samePlace(const SpriteParameter &left, const SpriteParameter &right)
{
    return left.shapeIndex == right.shapeIndex && left.x == right.x && left.y == right.y;
}

// Each channel may be off by up to 39, so slightly blended pixels still count: for a wanted 255,
// 216 is near and 215 is not.
bool isNear(const QColor &colour, const QColor &wanted)
{
    return qAbs(colour.red() - wanted.red()) < 40 && qAbs(colour.green() - wanted.green()) < 40
           && qAbs(colour.blue() - wanted.blue()) < 40;
}

// The pixels of about that colour inside rect (all of the picture when rect is empty).
int colourCount(const QImage &image, const QColor &colour, QRect rect = QRect())
{
    // Must come before the clipping below. A rectangle wholly outside the picture becomes empty
    // only there and gives 0; tested afterwards, it would count the whole picture instead.
    if (rect.isEmpty())
        rect = image.rect();
    rect = rect.intersected(image.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (isNear(image.pixelColor(x, y), colour))
                ++count;
    return count;
}

// Widens by 6 pixels on each side to take in a frame drawn just outside the sprite, then rounds
// outwards to whole pixels. A 30 by 20 rectangle at (10, 10) becomes 42 by 32 at (4, 4).
QRect around(const QRectF &rect)
{
    return rect.adjusted(-6, -6, 6, 6).toAlignedRect();
}

QRect around(const QPointF &point)
{
    return QRectF(point - QPointF(3, 3), QSizeF(6, 6)).toAlignedRect();
}

// Returns the embedded pictures in page order, which is why the older one is expected at index 0.
// Data that is no valid PNG still adds a null image, so the length of the list alone does not
// prove that the pictures can be read.
QList<QImage> picturesOf(const QString &page)
{
    static const QRegularExpression dataImage(QStringLiteral("<img src=\"data:image/png;base64,([^\"]*)\">"));
    QList<QImage> pictures;
    QRegularExpressionMatchIterator matches = dataImage.globalMatch(page);
    while (matches.hasNext())
        pictures.append(QImage::fromData(QByteArray::fromBase64(matches.next().captured(1).toLatin1()), "PNG"));
    return pictures;
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one. storeRevisions
// and readBack are plain private methods so that they are not run as tests themselves.
class TestLevelDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void comparisonFindsEachChange();
    void comparisonOfEqualLevelsIsEmpty();
    void changedSpriteInPlaceIsAParameterChange();
    void shortestMovesArePairedFirst();
    void assignmentCostsNoMoreThanAnyOther();
    void likeSpritesMoveTheShortestWayInAll_data();
    void likeSpritesMoveTheShortestWayInAll();
    void diffPageMarksEachChange();
    void textDiffStaysReachable();

private:
    LocalStore &cache() { return **store; }
    void storeRevisions();
    Level readBack(const QString &page);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestLevelDiff::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

void TestLevelDiff::cleanup()
{
    // The store was created while the home existed, so it has to go first.
    store.reset();
    home.reset();
}

// Saves the older level as revision 1 and the newer one under the plain name, as the latest
// revision. Has to run before readBack or diffPage is given these names.
void TestLevelDiff::storeRevisions()
{
    QVERIFY(LevelWriter(cache().localPath("en/level.tvk>old1", CreatePath)).write(olderLevel()));
    QVERIFY(LevelWriter(cache().localPath("en/level.tvk", CreatePath)).write(newerLevel()));
}

Level TestLevelDiff::readBack(const QString &page)
{
    Level level;
    LevelReader(cache().localPath(page)).read(level);
    return level;
}

void TestLevelDiff::comparisonFindsEachChange()
{
    storeRevisions();
    // Read back from the files, which do not number the sprites.
    const Level older = readBack("en/level.tvk>old1");
    const Level newer = readBack("en/level.tvk");
    const LevelComparison comparison(older, newer);

    QCOMPARE(comparison.added().size(), 1);
    QVERIFY(samePlace(comparison.added().first(), added));
    QCOMPARE(comparison.removed().size(), 1);
    QVERIFY(samePlace(comparison.removed().first(), removed));
    QCOMPARE(comparison.moved().size(), 1);
    QVERIFY(samePlace(comparison.moved().first().older, movedFrom));
    QVERIFY(samePlace(comparison.moved().first().newer, movedTo));

    // The scrolling speed is the only entry: neither the kept sprite nor the moved one may add a
    // parameter change.
    QCOMPARE(comparison.changes().size(), 1);
    const LevelComparison::ParameterChange change = comparison.changes().first();
    QCOMPARE(change.record, QString("Level"));
    QCOMPARE(change.parameter, QString("Scrolling speed"));
    // Compared as numbers, because the values are held as text and their exact spelling does not
    // matter here.
    QCOMPARE(change.olderValue.toDouble(), 0.2);
    QCOMPARE(change.newerValue.toDouble(), 0.5);
}

void TestLevelDiff::comparisonOfEqualLevelsIsEmpty()
{
    const LevelComparison comparison(olderLevel(), olderLevel());
    QVERIFY(comparison.added().isEmpty());
    QVERIFY(comparison.removed().isEmpty());
    QVERIFY(comparison.moved().isEmpty());
    QVERIFY(comparison.changes().isEmpty());
}

void TestLevelDiff::changedSpriteInPlaceIsAParameterChange()
{
    // Both levels start out equal. The newer one then gets another animation delay for kind 1 and
    // a third sprite with 5 life points in place of 3, at the same spot.
    Level newer = olderLevel();
    newer.data.kinds[1].animationDelay = 7;
    Level older = olderLevel();
    newer.instances.clear();
    for (const SpriteParameter &sprite : {kept, removed, spriteAt(1, 150, -1000, 5)})
        newer.addSprite(sprite);
    const LevelComparison comparison(older, newer);
    // A sprite of the same kind at the same place counts as the same sprite, so the new life
    // points must not show up as a removal plus an addition.
    QVERIFY(comparison.added().isEmpty());
    QVERIFY(comparison.removed().isEmpty());
    QVERIFY(comparison.moved().isEmpty());
    QCOMPARE(comparison.changes().size(), 2);
    // The order is part of the test: the change of the kind comes before that of the sprite, which
    // is named by its place.
    QCOMPARE(comparison.changes().at(0).record, QString("Kind 1"));
    QCOMPARE(comparison.changes().at(0).parameter, QString("Animation delay"));
    QCOMPARE(comparison.changes().at(1).record, QString("Sprite at 150, -1000"));
    QCOMPARE(comparison.changes().at(1).parameter, QString("Life Points"));
    QCOMPARE(comparison.changes().at(1).olderValue, QByteArray("3"));
    QCOMPARE(comparison.changes().at(1).newerValue, QByteArray("5"));
}

// Of two like sprites, the one that went 20 pixels moved and the other one was removed,
// although the removed one comes first in the level and is nearly as near the new place.
void TestLevelDiff::shortestMovesArePairedFirst()
{
    // This sprite is about 31.6 from the new place, by 30 across and 10 down, against 20 for the
    // other one. Pairing in list order would pick it wrongly.
    const SpriteParameter gone = spriteAt(1, -30, -970);
    const SpriteParameter from = spriteAt(1, 0, -1000);
    const SpriteParameter to = spriteAt(1, 0, -980);
    const LevelComparison comparison(levelWith(0.2, {gone, from}), levelWith(0.2, {to}));
    QCOMPARE(comparison.moved().size(), 1);
    QVERIFY(samePlace(comparison.moved().first().older, from));
    QVERIFY(samePlace(comparison.moved().first().newer, to));
    QCOMPARE(comparison.removed().size(), 1);
    QVERIFY(samePlace(comparison.removed().first(), gone));
    QVERIFY(comparison.added().isEmpty());
}

using Places = QList<QPointF>;
using Moves = QList<QLineF>;

namespace {

// A row of like sprites, spaced closer than they move.
Places rowOf(int count, const QPointF &first, const QPointF &step)
{
    Places places;
    for (int i = 0; i < count; ++i)
        places.append(first + step * i);
    return places;
}

Places movedBy(const Places &places, const QPointF &offset)
{
    Places moved;
    for (const QPointF &place : places)
        moved.append(place + offset);
    return moved;
}

// Builds the expected result: one line from each old place to its new place.
Moves movesBy(const Places &places, const QPointF &offset)
{
    Moves moves;
    for (const QPointF &place : places)
        moves.append(QLineF(place, place + offset));
    return moves;
}

// All sprites are alike except for their places, so nothing but distance can decide the pairing.
Level levelOfKindOne(const Places &places)
{
    QList<SpriteParameter> sprites;
    for (const QPointF &place : places)
        sprites.append(spriteAt(1, place.x(), place.y()));
    return levelWith(0.2, sprites);
}

// Puts moves into one fixed order, by start point and then end point, so that lists can be
// compared whatever order the comparison reports them in.
Moves sorted(Moves moves)
{
    std::sort(moves.begin(), moves.end(), [](const QLineF &left, const QLineF &right) {
        return std::make_tuple(left.x1(), left.y1(), left.x2(), left.y2())
               < std::make_tuple(right.x1(), right.y1(), right.x2(), right.y2());
    });
    return moves;
}

} // namespace

namespace {

using Costs = std::vector<std::vector<double>>;

// Swaps rows and columns. The table needs at least one row, since the first one gives the width.
Costs turnedOver(const Costs &costs)
{
    Costs turned(costs.front().size(), std::vector<double>(costs.size()));
    for (std::size_t row = 0; row < costs.size(); ++row)
        for (std::size_t column = 0; column < costs[row].size(); ++column)
            turned[column][row] = costs[row][column];
    return turned;
}

// The least total cost of pairing every row of the table, rows <= columns, tried over
// every choice of columns.
double cheapestByTrying(const Costs &costs, std::size_t row, std::vector<bool> &taken)
{
    // All rows have a column, so nothing is left to pay. With more rows than columns this is never
    // reached and the result stays infinite.
    if (row == costs.size())
        return 0.0;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t column = 0; column < taken.size(); ++column) {
        if (taken[column])
            continue;
        taken[column] = true;
        // For the rows {1, 2} and {1, 9}, taking column 0 first gives 1 + 9 = 10 and column 1
        // first gives 2 + 1 = 3, so the result is 3 although the first row alone would prefer
        // column 0.
        least = std::min(least, costs[row][column] + cheapestByTrying(costs, row + 1, taken));
        // Freed again for the next choice, so that taken leaves each call as it entered it.
        taken[column] = false;
    }
    return least;
}

} // namespace

// Random tables of up to six rows and columns, either side the longer one, with ties.
void TestLevelDiff::assignmentCostsNoMoreThanAnyOther()
{
    // The constant seed makes a failing table come up again on the next run.
    std::mt19937 random(3u);
    std::uniform_int_distribution<int> side(1, 6);
    // Small whole costs make ties frequent and keep the sums exact, so that totals can be compared
    // directly.
    std::uniform_int_distribution<int> cost(0, 9);
    for (int round = 0; round < 2000; ++round) {
        Costs costs(std::size_t(side(random)), std::vector<double>(std::size_t(side(random))));
        for (auto &row : costs)
            for (double &value : row)
                value = cost(random);
        const CheapestAssignment assignment(costs);
        double total = 0.0;
        std::set<int> columns;
        for (std::size_t row = 0; row < costs.size(); ++row) {
            const int column = assignment.columnOf(int(row));
            // A negative column marks a row left without a partner, which has to happen when there
            // are more rows than columns.
            if (column < 0)
                continue;
            // The insertion fails if another row already has this column.
            QVERIFY(columns.insert(column).second);
            total += costs[row][std::size_t(column)];
        }
        // The shorter side must be paired completely. Without this check, leaving out costly rows
        // could not be told from a wrong total.
        QCOMPARE(columns.size(), std::min(costs.size(), costs.front().size()));
        // The search needs rows <= columns. Turning the table over keeps the cost of every pair,
        // so the least total stays the same; a 4 by 2 table is searched as 2 by 4.
        const Costs rowsFirst = costs.size() <= costs.front().size() ? costs : turnedOver(costs);
        std::vector<bool> taken(rowsFirst.front().size(), false);
        QCOMPARE(total, cheapestByTrying(rowsFirst, 0, taken));
    }
}

void TestLevelDiff::likeSpritesMoveTheShortestWayInAll_data()
{
    // Qt Test finds this table by the _data suffix. Names and types of the columns have to match
    // the QFETCH lines of the test.
    QTest::addColumn<Places>("older");
    QTest::addColumn<Places>("newer");
    QTest::addColumn<Moves>("moves");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");

    const QPointF scoutsMove(100, 100);
    // The third scout at x = -81 is about 102 from the first one's new place at x = -101 but 141
    // from its own, so taking the nearest place goes wrong. The displacements of any full pairing
    // add up to (500, 500), about 707 long, so no pairing can total less than five moves of 141.
    const Places scouts = rowOf(5, QPointF(-201, -704), QPointF(60, 0));
    QTest::newRow("five scouts moved together") << scouts << movedBy(scouts, scoutsMove)
                                                << movesBy(scouts, scoutsMove) << 0 << 0;
    // The extra sprite is about 800 from the nearest new place, so it is the one that must stay
    // unpaired.
    QTest::newRow("one of them left behind")
        << scouts + Places{QPointF(250, -1400)} << movedBy(scouts, scoutsMove) << movesBy(scouts, scoutsMove) << 1
        << 0;
    QTest::newRow("one more came")
        << scouts << movedBy(scouts, scoutsMove) + Places{QPointF(-250, -100)} << movesBy(scouts, scoutsMove) << 0
        << 1;
    // Each sprite is about 1.4 from its own new place and at least 4.1 from any other, so pairing
    // the shortest moves first also gives the uniform move.
    const Places grid = rowOf(240, QPointF(-290, -1400), QPointF(2, 5));
    QTest::newRow("a group too large to be paired exactly")
        << grid << movedBy(grid, QPointF(1, 1)) << movesBy(grid, QPointF(1, 1)) << 0 << 0;
}

// A uniform move of a group is that move for each sprite, although sprites of the group
// lie nearer to the new places of others than to their own.
void TestLevelDiff::likeSpritesMoveTheShortestWayInAll()
{
    QFETCH(Places, older);
    QFETCH(Places, newer);
    QFETCH(Moves, moves);
    // These counts hide the sprite constants of the same names for the rest of the test.
    QFETCH(int, removed);
    QFETCH(int, added);
    const LevelComparison comparison(levelOfKindOne(older), levelOfKindOne(newer));
    Moves found;
    for (const LevelComparison::Move &move : comparison.moved())
        found.append(QLineF(move.older.x, move.older.y, move.newer.x, move.newer.y));
    QCOMPARE(sorted(found), sorted(moves));
    QCOMPARE(comparison.removed().size(), removed);
    QCOMPARE(comparison.added().size(), added);
}

void TestLevelDiff::diffPageMarksEachChange()
{
    storeRevisions();
    const QString page = diffPage(cache().localPath("en/level.tvk>old1"), cache().localPath("en/level.tvk"),
                                  QUrl(levelUrl), metaFieldKeys(), metaFieldLabels(), cache());
    const QList<QImage> pictures = picturesOf(page);
    QCOMPARE(pictures.size(), 2);
    const QImage &olderPicture = pictures.at(0);
    const QImage &newerPicture = pictures.at(1);

    const Level older = readBack("en/level.tvk>old1");
    const Level newer = readBack("en/level.tvk");
    const LevelComparison comparison(older, newer);
    // Built from the same two files as the page, to learn where each sprite is drawn; the equal
    // sizes checked next are what lets its coordinates be used on the decoded pictures.
    const LevelDiffPicture layout(older, newer, comparison);
    QCOMPARE(olderPicture.size(), layout.olderPicture().size());
    // Wide enough to be read, for a level over twice as long as the window.
    QVERIFY(olderPicture.width() >= 300);
    QCOMPARE(newerPicture.size(), olderPicture.size());

    // The removed sprite is framed in the older picture, the added one in the newer; the
    // arrow of the move runs through the middle between the two places.
    QVERIFY(colourCount(olderPicture, LevelDiffPicture::removedColour, around(layout.spriteRect(older, removed))) > 0);
    QVERIFY(colourCount(newerPicture, LevelDiffPicture::addedColour, around(layout.spriteRect(newer, added))) > 0);
    const QPointF from = layout.spriteRect(older, movedFrom).center();
    const QPointF to = layout.spriteRect(newer, movedTo).center();
    QVERIFY(colourCount(newerPicture, LevelDiffPicture::movedColour, around((from + to) / 2)) > 0);
    // Without a rectangle the whole picture is searched: marks for additions and moves belong to
    // the newer picture only, and those for removals to the older one.
    QCOMPARE(colourCount(olderPicture, LevelDiffPicture::addedColour), 0);
    QCOMPARE(colourCount(olderPicture, LevelDiffPicture::movedColour), 0);
    QCOMPARE(colourCount(newerPicture, LevelDiffPicture::removedColour), 0);
    // The kept sprite carries no mark.
    const QRect keptRect = layout.spriteRect(newer, kept).toAlignedRect();
    // The rectangle is not widened here, so that a mark drawn near the sprite is not counted as
    // its own.
    QCOMPARE(colourCount(newerPicture, LevelDiffPicture::addedColour, keptRect), 0);
    QCOMPARE(colourCount(newerPicture, LevelDiffPicture::movedColour, keptRect), 0);

    QVERIFY(page.contains("Added sprites:</b></font> kind 2 at (-200, -200)"));
    QVERIFY(page.contains("Removed sprites:</b></font> kind 1 at (-250, -1200)"));
    QVERIFY(page.contains("Moved sprites:</b></font> kind 1 from (150, -1000) to (100, -400)"));
    QVERIFY(page.contains("<tr><td>Level</td><td>Scrolling speed</td><td>0.2</td><td>0.5</td></tr>"));
    const int tableStart = page.indexOf("<table border=\"1\"");
    QVERIFY(tableStart >= 0);
    // Cut down to the table of changes, so that rows of other tables on the page cannot affect the
    // count below.
    const QString changeTable = page.mid(tableStart, page.indexOf("</table>", tableStart) - tableStart);
    QCOMPARE(changeTable.count("<tr><td>"), 1);
}

void TestLevelDiff::textDiffStaysReachable()
{
    storeRevisions();
    const QString levelPage = diffPage(cache().localPath("en/level.tvk>old1"), cache().localPath("en/level.tvk"),
                                       QUrl(levelUrl), metaFieldKeys(), metaFieldLabels(), cache());
    // levelUrl already has a query, so the choice of the text form is added with an ampersand.
    const QString textUrl = levelUrl + "&diffAs=text";
    QVERIFY(levelPage.contains("<a href=\"/en/level.tvk?diffWith=1&diffAs=text\">Text diff of the level file</a>"));

    const QString textPage = diffPage(cache().localPath("en/level.tvk>old1"), cache().localPath("en/level.tvk"),
                                      QUrl(textUrl), metaFieldKeys(), metaFieldLabels(), cache());
    // Without embedded pictures, the page is the plain text comparison, which the red markup below
    // confirms.
    QVERIFY(picturesOf(textPage).isEmpty());
    QVERIFY(textPage.contains("<FONT color=#FF0000>"));
    QVERIFY(textPage.contains("[Tavik File]"));
}

// Unlike the guiless main used for tests of strings and files, this one can set up a GUI
// application, which drawing with pixmaps needs.
QTEST_MAIN(TestLevelDiff)
#include "tst_leveldiff.moc"
