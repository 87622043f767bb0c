/*
 * Checks how the level records SpriteParameter, SpriteKind and LevelData turn into text and back,
 * how validate() corrects their values, and whether the descriptor lists fit the texts. Each
 * record has a text form with one semicolon after each value, matched row by row by the
 * descriptors; kinds and levels also have a line form that nests records with the end marks ], },
 * ) and ;. Qt Test calls init() before and cleanup() after each test function and each data row,
 * so the home and store are new every time. The expected strings are written out in full, so a
 * change of field order, number format or end mark fails here.
 */
#include "level/leveldata.h"
#include "level/parameterdescriptor.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "text/coutcapture.h"

#include <QtTest>

#include <limits>
#include <memory>

namespace {

// The eleven values that toText() writes all differ from those of a new SpriteParameter, so a
// value lost on the way shows up in a comparison. The last two fields, firedBy and instanceId, are
// not part of the text.
SpriteParameter sampleParameter()
{
    SpriteParameter parameter;
    parameter.shapeIndex = 3;
    parameter.x = 12.5;
    parameter.y = -40;
    parameter.z = 2;
    parameter.xSpeed = -1.5;
    parameter.ySpeed = 0.25;
    parameter.limitPolicy = 1;
    parameter.collisionPolicy = 2;
    parameter.fireIndex = 4;
    parameter.fireDelay = 30;
    parameter.lifePoints = 5;
    parameter.firedBy = 7;
    parameter.instanceId = 9;
    return parameter;
}

// Leaves id at 0 and sets only limitPolicy in the defaults. Two line tests spell out the line form
// of exactly this kind, so a changed value here needs the same change in both strings.
SpriteKind exampleKind()
{
    SpriteKind kind;
    kind.defaults.limitPolicy = 1;
    kind.pixmapName = "ship.png";
    kind.pixmapWidth = 32;
    kind.pixmapHeight = 24;
    kind.animationName = "shipExplo.png";
    kind.animationLength = 5;
    kind.animationDelay = 3;
    return kind;
}

// The validated fields of a SpriteParameter by name; integers go through double.
void setFieldValue(SpriteParameter &parameter, const QString &name, double value)
{
    // A name outside this list changes nothing. The casts cut off fractions, so rows for integer
    // fields have to use whole numbers.
    if (name == "xSpeed")
        parameter.xSpeed = value;
    else if (name == "ySpeed")
        parameter.ySpeed = value;
    else if (name == "z")
        parameter.z = value;
    else if (name == "limitPolicy")
        parameter.limitPolicy = static_cast<int>(value);
    else if (name == "collisionPolicy")
        parameter.collisionPolicy = static_cast<int>(value);
    else if (name == "fireDelay")
        parameter.fireDelay = static_cast<int>(value);
    else if (name == "lifePoints")
        parameter.lifePoints = static_cast<int>(value);
}

// Names without a branch of their own end at lifePoints. A misspelt field in a data row would
// therefore set nothing and then compare the default of 1 life point, so a new field needs a
// branch both here and in setFieldValue().
double fieldValue(const SpriteParameter &parameter, const QString &name)
{
    if (name == "xSpeed")
        return parameter.xSpeed;
    if (name == "ySpeed")
        return parameter.ySpeed;
    if (name == "z")
        return parameter.z;
    if (name == "limitPolicy")
        return parameter.limitPolicy;
    if (name == "collisionPolicy")
        return parameter.collisionPolicy;
    if (name == "fireDelay")
        return parameter.fireDelay;
    return parameter.lifePoints;
}

// Each value is ended, not separated, by a semicolon, so the count needs no extra one: the text of
// a new SpriteParameter holds 11 semicolons for 11 values. This works only while no value contains
// a semicolon itself.
int valueCount(const QByteArray &parameterText)
{
    return static_cast<int>(parameterText.count(';'));
}

// Pulls one column out of the descriptors in row order, so that a single comparison covers the
// number, the order and the content of the rows. The next two helpers do the same for other
// columns.
QList<ParameterType> types(const QList<ParameterDescriptor> &descriptors)
{
    QList<ParameterType> result;
    for (const ParameterDescriptor &descriptor : descriptors)
        result.append(descriptor.type);
    return result;
}

QList<bool> editableFlags(const QList<ParameterDescriptor> &descriptors)
{
    QList<bool> result;
    for (const ParameterDescriptor &descriptor : descriptors)
        result.append(descriptor.editable);
    return result;
}

QStringList names(const QList<ParameterDescriptor> &descriptors)
{
    QStringList result;
    for (const ParameterDescriptor &descriptor : descriptors)
        result.append(descriptor.name);
    return result;
}

} // namespace

// Qt Test finds the tests by their private slots and pairs a slot with its data by name:
// spriteKindValidate() runs once for each row of spriteKindValidate_data(). Renaming one of a pair
// requires renaming the other.
class TestLevelRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void spriteParameterTextRoundTrip();
    void spriteParameterShortTextKeepsOtherFields();
    void spriteParameterValidate_data();
    void spriteParameterValidate();
    void spriteParameterValidateFixesEveryField();

    void spriteKindTextRoundTrip();
    void spriteKindLineRoundTrip();
    void spriteKindValidate_data();
    void spriteKindValidate();
    void loadPixmapSize_data();
    void loadPixmapSize();

    void levelDataValidate_data();
    void levelDataValidate();
    void levelDataTextWithoutFiles();
    void levelDataTextLeavesLaterSoundFiles();
    void levelDataTextKeepsSoundEntries_data();
    void levelDataTextKeepsSoundEntries();
    void levelDataLineRoundTrip();
    void levelDataLineWithoutFilesAndKinds();

    void descriptorListsMatchParameterTexts();
    void descriptorTypesAndEditability();
    void descriptorDescriptionsHaveLineBreaks();

private:
    // The first star follows the unique_ptr, the second is the operator of TemporaryStore that
    // yields the LocalStore. It may be used only between init() and cleanup(), as the pointer is
    // null outside them.
    LocalStore &cache() { return **store; }
    // Declared before the store so that it is also destroyed after it, the same order that
    // cleanup() follows.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

// A failed QVERIFY returns at once, so no store is made under an invalid home. Qt Test then leaves
// out the test function itself.
void TestLevelRecords::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

// Goes in the reverse order of init(), so the home still exists while the store is torn down.
// Resetting a null pointer does nothing, which covers an init() that stopped before making the
// store.
void TestLevelRecords::cleanup()
{
    store.reset();
    home.reset();
}

void TestLevelRecords::spriteParameterTextRoundTrip()
{
    // Pins the defaults and the order of the values: everything is 0 except the last value,
    // lifePoints, which is 1.
    QCOMPARE(SpriteParameter().toText(), QByteArray("0;0;0;0;0;0;0;0;0;0;1;"));

    const SpriteParameter original = sampleParameter();
    QCOMPARE(original.toText(), QByteArray("3;12.5;-40;2;-1.5;0.25;1;2;4;30;5;"));

    SpriteParameter read;
    // These differ from the 7 and 9 of the sample, which makes it possible to tell values that
    // were kept from values that were copied.
    read.firedBy = 11;
    read.instanceId = 12;
    read.fromText(original.toText());
    SpriteParameter expected = original;
    expected.firedBy = 11;      // neither written nor read
    expected.instanceId = 12;
    QVERIFY(read == expected);
}

// A text with three of the eleven values must replace just shapeIndex, x and y; the other fields
// keep what they held before and do not fall back to defaults.
void TestLevelRecords::spriteParameterShortTextKeepsOtherFields()
{
    SpriteParameter parameter = sampleParameter();
    {
        // The inner block limits the capture to the fromText() call, so it has ended before the
        // result is compared.
        CoutCapture output;
        parameter.fromText("8;1.5;-2;");
    }
    SpriteParameter expected = sampleParameter();
    expected.shapeIndex = 8;
    expected.x = 1.5;
    expected.y = -2;
    QVERIFY(parameter == expected);
}

void TestLevelRecords::spriteParameterValidate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("changed");

    // NaN is neither above nor below a limit, and the row expects it to stay with no change
    // reported. QCOMPARE takes two NaN doubles as equal, whereas a plain == would make this row
    // fail.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("x speed above") << "xSpeed" << 11.0 << 10.0 << true;
    QTest::newRow("x speed below") << "xSpeed" << -10.5 << -10.0 << true;
    QTest::newRow("x speed at limit") << "xSpeed" << 10.0 << 10.0 << false;
    QTest::newRow("x speed NaN kept") << "xSpeed" << nan << nan << false;
    QTest::newRow("y speed below") << "ySpeed" << -11.0 << -10.0 << true;
    QTest::newRow("y speed above") << "ySpeed" << 10.1 << 10.0 << true;
    QTest::newRow("z below") << "z" << -21.0 << -20.0 << true;
    QTest::newRow("z above") << "z" << 20.5 << 20.0 << true;
    QTest::newRow("z inside") << "z" << -20.0 << -20.0 << false;
    // The policies are not moved to the nearest limit as speeds and z are. An invalid limit policy
    // becomes 1, even for -1, and an invalid collision policy becomes 0, even for 3, where the
    // nearest valid value would be 2.
    QTest::newRow("limit policy negative") << "limitPolicy" << -1.0 << 1.0 << true;
    QTest::newRow("limit policy 2") << "limitPolicy" << 2.0 << 1.0 << true;
    QTest::newRow("limit policy 0") << "limitPolicy" << 0.0 << 0.0 << false;
    QTest::newRow("collision policy 3") << "collisionPolicy" << 3.0 << 0.0 << true;
    QTest::newRow("collision policy negative") << "collisionPolicy" << -1.0 << 0.0 << true;
    QTest::newRow("collision policy 2") << "collisionPolicy" << 2.0 << 2.0 << false;
    QTest::newRow("fire delay negative") << "fireDelay" << -1.0 << 0.0 << true;
    QTest::newRow("fire delay above") << "fireDelay" << 2001.0 << 2000.0 << true;
    QTest::newRow("fire delay at limit") << "fireDelay" << 2000.0 << 2000.0 << false;
    // The lower limit is 1 and not 0, so both 0 and -5 end at 1, which is also the default.
    QTest::newRow("life points 0") << "lifePoints" << 0.0 << 1.0 << true;
    QTest::newRow("life points negative") << "lifePoints" << -5.0 << 1.0 << true;
    QTest::newRow("life points above") << "lifePoints" << 20001.0 << 20000.0 << true;
    QTest::newRow("life points default") << "lifePoints" << 1.0 << 1.0 << false;
}

void TestLevelRecords::spriteParameterValidate()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(double, expected);
    QFETCH(bool, changed);

    SpriteParameter parameter;
    setFieldValue(parameter, field, value);
    QCOMPARE(parameter.validate(), changed);
    QCOMPARE(fieldValue(parameter, field), expected);
    // A second call must find nothing left to correct, which shows that every replacement value is
    // itself within the limits.
    QVERIFY(!parameter.validate());
}

// With seven wrong fields at once, a validate() that stopped after its first correction would fail
// here, while the test with one field per row would not notice.
void TestLevelRecords::spriteParameterValidateFixesEveryField()
{
    SpriteParameter parameter;
    parameter.shapeIndex = -4;   // not checked, like the position
    parameter.x = 1e6;
    parameter.xSpeed = 50;
    parameter.ySpeed = -50;
    parameter.z = 100;
    parameter.limitPolicy = 7;
    parameter.collisionPolicy = 9;
    parameter.fireDelay = -3;
    parameter.lifePoints = 0;

    QVERIFY(parameter.validate());
    // In the order of the text, z comes before the speeds: 100 became 20, then 50 and -50 became
    // 10 and -10. The unchecked x of 1e6 is written in short exponent form as 1e+06, and y and
    // fireIndex keep their default 0.
    QCOMPARE(parameter.toText(), QByteArray("-4;1e+06;0;20;10;-10;1;0;0;0;1;"));
}

// The text of a kind is five values of its own, namely id, pixmap name, animation name, length and
// delay, followed by the eleven values of its defaults, 16 in all.
void TestLevelRecords::spriteKindTextRoundTrip()
{
    QCOMPARE(SpriteKind().toText(), QByteArray("0;;;0;0;0;0;0;0;0;0;0;0;0;0;1;"));

    SpriteKind original = exampleKind();
    original.id = 2;
    original.defaults = sampleParameter();
    // The text does not carry these two fields, so the 7 and 9 of the sample could not come back
    // from it.
    original.defaults.firedBy = -1;
    original.defaults.instanceId = 0;
    QCOMPARE(original.toText(),
             QByteArray("2;ship.png;shipExplo.png;5;3;3;12.5;-40;2;-1.5;0.25;1;2;4;30;5;"));

    SpriteKind read;
    read.fromText(original.toText());
    SpriteKind expected = original;
    expected.pixmapWidth = 0;    // the size is not part of the text
    expected.pixmapHeight = 0;
    QVERIFY(read == expected);
}

// Unlike the semicolon text, the line also carries the pixmap size, so the kind read back needs no
// adjustment before comparing. The defaults come second, right after the id, as a nested semicolon
// text; that is why the outer fields end with a bracket.
void TestLevelRecords::spriteKindLineRoundTrip()
{
    const SpriteKind kind = exampleKind();
    const QByteArray line("0)0;0;0;0;0;0;1;0;0;0;1;)ship.png)32)24)shipExplo.png)5)3)");
    QCOMPARE(kind.toLine(), line);

    SpriteKind read;
    read.fromLine(line);
    QVERIFY(read == kind);
}

// The delay is limited to 0 to 100. The result must be true if either the kind's own delay or its
// defaults were corrected: in "defaults invalid" the delay 5 stays, but 0 life points become 1.
void TestLevelRecords::spriteKindValidate_data()
{
    QTest::addColumn<int>("animationDelay");
    QTest::addColumn<int>("lifePoints");
    QTest::addColumn<int>("expectedDelay");
    QTest::addColumn<int>("expectedLifePoints");
    QTest::addColumn<bool>("changed");

    QTest::newRow("valid") << 100 << 1 << 100 << 1 << false;
    QTest::newRow("delay negative") << -1 << 1 << 0 << 1 << true;
    QTest::newRow("delay above") << 101 << 1 << 100 << 1 << true;
    QTest::newRow("defaults invalid") << 5 << 0 << 5 << 1 << true;
    QTest::newRow("both invalid") << 200 << 0 << 100 << 1 << true;
}

void TestLevelRecords::spriteKindValidate()
{
    SpriteKind kind;
    QFETCH(int, animationDelay);
    QFETCH(int, lifePoints);
    kind.animationDelay = animationDelay;
    kind.defaults.lifePoints = lifePoints;

    // QTEST compares with the named column of the current row. This line has to come first,
    // because the call changes the fields that the next two lines check.
    QTEST(kind.validate(), "changed");
    QTEST(kind.animationDelay, "expectedDelay");
    QTEST(kind.defaults.lifePoints, "expectedLifePoints");
}

void TestLevelRecords::loadPixmapSize_data()
{
    QTest::addColumn<QByteArray>("format");   // empty: no file, "junk": not an image
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("png") << QByteArray("PNG") << 7 << 5;
    QTest::newRow("jpeg") << QByteArray("JPEG") << 7 << 5;
    QTest::newRow("no local copy") << QByteArray() << 0 << 0;
    QTest::newRow("not an image") << QByteArray("junk") << 0 << 0;
}

void TestLevelRecords::loadPixmapSize()
{
    QFETCH(QByteArray, format);
    const QString name = "images/ship.png";
    // The files below are written straight to this path, and neither QFile nor QImage makes
    // missing folders, so the images folder has to exist by then.
    const QString path = cache().localPath(name, CreatePath);
    if (format == "junk") {
        // The file object lives only in this branch; its destructor writes out and closes the file
        // before loadPixmapSize() opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
    } else if (!format.isEmpty()) {
        // Width and height differ so that swapping them would be noticed. JPEG may alter the
        // colours but not the size.
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path, format.constData()));
    }

    SpriteKind kind;
    kind.pixmapName = name.toLatin1();
    // 99 is neither the real size nor 0, so the rows without a readable image prove that the size
    // is set to 0 and not just left alone.
    kind.pixmapWidth = 99;
    kind.pixmapHeight = 99;
    kind.loadPixmapSize(path);
    QTEST(kind.pixmapWidth, "width");
    QTEST(kind.pixmapHeight, "height");
}

// The length is negative and limited to -20000 to -500, so a positive 100 becomes -500 and -30000
// becomes -20000. The speed is limited to 0.05 to 10. A colour that is empty or not recognised,
// such as #12345 with its five digits, is replaced by lightgray; a new level therefore reports a
// change although its numbers are valid.
void TestLevelRecords::levelDataValidate_data()
{
    QTest::addColumn<double>("levelLength");
    QTest::addColumn<double>("scrollingSpeed");
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<double>("expectedLength");
    QTest::addColumn<double>("expectedSpeed");
    QTest::addColumn<QByteArray>("expectedColor");
    QTest::addColumn<bool>("changed");

    const QByteArray gray("gray");
    const QByteArray fallback("lightgray");
    QTest::newRow("new level") << -1000.0 << 0.2 << QByteArray() << -1000.0 << 0.2 << fallback
                               << true;
    QTest::newRow("valid") << -1000.0 << 0.2 << gray << -1000.0 << 0.2 << gray << false;
    QTest::newRow("hex colour") << -500.0 << 10.0 << QByteArray("#808080") << -500.0 << 10.0
                                << QByteArray("#808080") << false;
    QTest::newRow("unknown colour") << -1000.0 << 0.2 << QByteArray("blurple") << -1000.0 << 0.2
                                    << fallback << true;
    QTest::newRow("length positive") << 100.0 << 0.2 << gray << -500.0 << 0.2 << gray << true;
    QTest::newRow("length too long") << -30000.0 << 0.2 << gray << -20000.0 << 0.2 << gray
                                     << true;
    QTest::newRow("speed too slow") << -1000.0 << 0.01 << gray << -1000.0 << 0.05 << gray << true;
    QTest::newRow("speed too fast") << -1000.0 << 11.0 << gray << -1000.0 << 10.0 << gray << true;
    QTest::newRow("everything wrong") << 100.0 << 11.0 << QByteArray("#12345") << -500.0 << 10.0
                                      << fallback << true;
}

void TestLevelRecords::levelDataValidate()
{
    QFETCH(double, levelLength);
    QFETCH(double, scrollingSpeed);
    QFETCH(QByteArray, color);
    LevelData data;
    data.levelLength = levelLength;
    data.scrollingSpeed = scrollingSpeed;
    data.backgroundColor = color;

    QTEST(data.validate(), "changed");
    QTEST(data.levelLength, "expectedLength");
    QTEST(data.scrollingSpeed, "expectedSpeed");
    QTEST(data.backgroundColor, "expectedColor");
}

void TestLevelRecords::levelDataTextWithoutFiles()
{
    // Seven cells: length, speed, an empty colour, three sound files and the next level. A single
    // space stands for a file that is not set, while the missing colour is left really empty.
    const QByteArray text("-1000;0.2;; ; ; ; ;");
    QCOMPARE(LevelData().toText(), text);

    LevelData read;
    // An old name is put in first, so the test shows that the space in the last cell clears it and
    // is not taken as a file name.
    read.nextLevel = "old.tvk";
    read.fromText(text);
    QCOMPARE(read.levelLength, -1000.0);
    QCOMPARE(read.scrollingSpeed, 0.2);
    QVERIFY(read.backgroundColor.isEmpty());
    // The cells shown for missing sound files add no entries.
    QVERIFY(read.soundFiles.isEmpty());
    QVERIFY(read.nextLevel.isEmpty());
}

// The text has room for three sound files only. The fourth, d.wav, is not written, and reading a
// text back must leave it at its place behind the three replaced ones.
void TestLevelRecords::levelDataTextLeavesLaterSoundFiles()
{
    LevelData data;
    data.levelLength = -2000;
    data.scrollingSpeed = 1.5;
    data.backgroundColor = "gray";
    data.soundFiles = {"a.wav", "b.wav", "c.wav", "d.wav"};
    data.nextLevel = "l2.tvk";
    QCOMPARE(data.toText(), QByteArray("-2000;1.5;gray;a.wav;b.wav;c.wav;l2.tvk;"));

    data.fromText("-3000;2;#808080;x.wav;y.wav;z.wav;next.tvk;");
    QCOMPARE(data.levelLength, -3000.0);
    QCOMPARE(data.scrollingSpeed, 2.0);
    QCOMPARE(data.backgroundColor, QByteArray("#808080"));
    QCOMPARE(data.soundFiles, (QByteArrayList{"x.wav", "y.wav", "z.wav", "d.wav"}));
    QCOMPARE(data.nextLevel, QByteArray("next.tvk"));

    LevelData oneSound;
    oneSound.soundFiles = {"m.wav"};
    QCOMPARE(oneSound.toText(), QByteArray("-1000;0.2;;m.wav; ; ; ;"));
    // Filling the second cell lengthens the list to two entries; the space in the third cell adds
    // nothing.
    oneSound.fromText("-1000;0.2;;m.wav;e.wav; ; ;");
    QCOMPARE(oneSound.soundFiles, (QByteArrayList{"m.wav", "e.wav"}));
}

void TestLevelRecords::levelDataTextKeepsSoundEntries_data()
{
    QTest::addColumn<QByteArrayList>("stored");
    QTest::addColumn<QByteArray>("tableText");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("one file untouched") << QByteArrayList{"m.wav"}
                                        << QByteArray("-1000;0.2;;m.wav; ; ; ;")
                                        << QByteArrayList{"m.wav"};
    QTest::newRow("none untouched") << QByteArrayList() << QByteArray("-1000;0.2;; ; ; ; ;")
                                    << QByteArrayList();
    // Entries that are stored but empty appear as empty cells, not as spaces, and must remain
    // three entries.
    QTest::newRow("empty entries stored") << QByteArrayList{"m.wav", "", ""}
                                          << QByteArray("-1000;0.2;;m.wav;;;;")
                                          << QByteArrayList{"m.wav", "", ""};
    // Here the space is a real entry and equals the cell shown for it, so it stays, while the same
    // space in the two cells beyond the list adds nothing.
    QTest::newRow("space entry stored") << QByteArrayList{" "}
                                        << QByteArray("-1000;0.2;; ; ; ; ;")
                                        << QByteArrayList{" "};
    // The position in the list tells which sound is meant, so an empty entry has to fill index 1
    // to keep h.wav at index 2.
    QTest::newRow("hit after a missing explosion") << QByteArrayList{"m.wav"}
                                                   << QByteArray("-1000;0.2;;m.wav; ;h.wav; ;")
                                                   << QByteArrayList{"m.wav", "", "h.wav"};
    // An empty cell differs from one with a space: it counts as an edit, so the list gains an
    // empty entry although nothing was stored at that position.
    QTest::newRow("explosion cleared") << QByteArrayList{"m.wav"}
                                       << QByteArray("-1000;0.2;;m.wav;; ; ;")
                                       << QByteArrayList{"m.wav", ""};
    QTest::newRow("all filled") << QByteArrayList()
                                << QByteArray("-1000;0.2;;en/a.wav;en/b-1.wav;c.wav; ;")
                                << QByteArrayList{"en/a.wav", "en/b-1.wav", "c.wav"};
}

// The table shows three sound cells whatever the level has; what comes back from
// cells the user left alone must leave the level's list as it was.
void TestLevelRecords::levelDataTextKeepsSoundEntries()
{
    QFETCH(QByteArrayList, stored);
    QFETCH(QByteArray, tableText);
    LevelData data;
    data.soundFiles = stored;
    data.fromText(tableText);
    QTEST(data.soundFiles, "expected");
}

void TestLevelRecords::levelDataLineRoundTrip()
{
    LevelData data;
    data.backgroundColor = "lightgray";
    data.soundFiles = {"music.wav", "boom.wav", "hit.wav"};
    data.nextLevel = "level2.tvk";
    data.kinds = {exampleKind()};
    // The marks nest: ] ends each field of the level, } each entry of a list, ) each field of a
    // kind and ; each value of its defaults. The list of kinds is thus one field holding one
    // entry.
    const QByteArray line("-1000]0.2]lightgray]music.wav}boom.wav}hit.wav}]level2.tvk]"
                          "0)0;0;0;0;0;0;1;0;0;0;1;)ship.png)32)24)shipExplo.png)5)3)}]");
    QCOMPARE(data.toLine(), line);

    LevelData read;
    // The record starts with other content, so a fromLine() that appended to the lists instead of
    // replacing them would give two sound files and three kinds.
    read.soundFiles = {"stale.wav"};
    read.kinds = {SpriteKind(), SpriteKind()};
    read.fromLine(line);
    QCOMPARE(read.toLine(), line);
    QCOMPARE(read.soundFiles, data.soundFiles);
    QCOMPARE(read.kinds.size(), 1);
    QVERIFY(read.kinds.first() == exampleKind());
}

// Six fields, the last three empty. An empty list field means no entries, not one empty entry, and
// it clears what was there, unlike the semicolon text, which keeps stored sound files.
void TestLevelRecords::levelDataLineWithoutFilesAndKinds()
{
    LevelData data;
    data.soundFiles = {"stale.wav"};
    data.nextLevel = "stale.tvk";
    data.kinds = {exampleKind()};
    data.fromLine("-1500]0.5]gray]]]]");
    QCOMPARE(data.levelLength, -1500.0);
    QCOMPARE(data.scrollingSpeed, 0.5);
    QCOMPARE(data.backgroundColor, QByteArray("gray"));
    QVERIFY(data.soundFiles.isEmpty());
    QVERIFY(data.nextLevel.isEmpty());
    QVERIFY(data.kinds.isEmpty());
    QCOMPARE(data.toLine(), QByteArray("-1500]0.5]gray]]]]"));
}

void TestLevelRecords::descriptorListsMatchParameterTexts()
{
    // Row and value belong together by position, so adding a value to a text without adding a
    // descriptor, or the reverse, fails here. The numbers are 11, 16 and 7.
    QCOMPARE(spriteParameterDescriptors(true).size(), valueCount(SpriteParameter().toText()));
    QCOMPARE(spriteKindDescriptors().size(), valueCount(SpriteKind().toText()));
    QCOMPARE(levelParameterDescriptors().size(), valueCount(LevelData().toText()));

    // A kind's table is its own rows followed by its defaults' rows, positions fixed.
    const QList<ParameterDescriptor> kindRows = spriteKindDescriptors();
    const QList<ParameterDescriptor> defaultsRows = spriteParameterDescriptors(false);
    QCOMPARE(names(kindRows.mid(5)), names(defaultsRows));
    QCOMPARE(editableFlags(kindRows.mid(5)), editableFlags(defaultsRows));
    QCOMPARE(names(kindRows.first(5)),
             (QStringList{"Sprite id", "Pixmap name", "Animation name", "Animation length",
                          "Animation delay"}));
}

void TestLevelRecords::descriptorTypesAndEditability()
{
    using T = ParameterType;
    const QList<ParameterType> spriteTypes{T::integer, T::real,    T::real,    T::real,
                                           T::real,    T::real,    T::integer, T::integer,
                                           T::integer, T::integer, T::integer};
    QCOMPARE(types(spriteParameterDescriptors(true)), spriteTypes);
    QCOMPARE(types(spriteKindDescriptors()),
             QList<ParameterType>({T::integer, T::string, T::string, T::integer, T::integer})
                 + spriteTypes);
    QCOMPARE(types(levelParameterDescriptors()),
             (QList<ParameterType>{T::real, T::real, T::string, T::string, T::string, T::string,
                                   T::string}));
    // Fixes the numbers behind the first and the last of these types, so reordering the enum or
    // inserting a type before string is noticed.
    QCOMPARE(int(T::boolean), 0);
    QCOMPARE(int(T::string), 3);

    // Row 0, the shape index, can never be edited. Rows 1 and 2, x and y, depend on the argument:
    // with false they are fixed too, which leaves 8 of the 11 rows editable.
    QList<bool> positionEditable(11, true);
    positionEditable[0] = false;
    QCOMPARE(editableFlags(spriteParameterDescriptors(true)), positionEditable);
    QList<bool> positionFixed = positionEditable;
    positionFixed[1] = positionFixed[2] = false;
    QCOMPARE(editableFlags(spriteParameterDescriptors(false)), positionFixed);
    QCOMPARE(spriteKindDescriptors().first().editable, false);
    QCOMPARE(editableFlags(levelParameterDescriptors()), QList<bool>(7, true));
}

void TestLevelRecords::descriptorDescriptionsHaveLineBreaks()
{
    // Row 7 is the collision policy because the rows follow the order of toText(), counted from 0.
    // The last two literals below have no comma between them and form one string, so three lines
    // are expected, not four.
    const ParameterDescriptor collision = spriteParameterDescriptors(true).at(7);
    QCOMPARE(collision.name, QString("Collision policy"));
    QCOMPARE(collision.description.split('\n'),
             (QStringList{"behaviour of the sprite when colliding with another sprite.",
                          "0=no reaction to collisions, 1=destroyed, 2=destroyed indirectly.",
                          "Type 1 is destroyed by type 1 and type 2. Type 2 is destroyed only "
                          "by type 1."}));
    // Row 2 of a kind is the animation name; one line break means a description of two lines.
    const ParameterDescriptor animation = spriteKindDescriptors().at(2);
    QCOMPARE(animation.description.count('\n'), 1);
    QVERIFY(animation.description.endsWith("shipExplo1.png, shipExplo2.png, ..."));
}

// Runs the tests with a QCoreApplication, so no display is needed. QImage works without a GUI
// application; a test that used QPixmap would need another main macro.
QTEST_GUILESS_MAIN(TestLevelRecords)
#include "tst_levelrecords.moc"
