/*
 * Drives a ParameterWidget as a user would, with real mouse and key events, and checks the
 * delimited text it emits. A test normally installs row descriptors with setParameters, fills the
 * rows with setContent, types into the Value column and reads the recorded contentChanged signals.
 * That order matters: edits are not reported before setContent, which also shows the window the
 * simulated clicks need. Other tests join the widget to the sprite, kind and level records, and
 * one writes a whole level file to prove that a single edit changes a single value.
 */
#include "editor/parameterwidget.h"
#include "level/level.h"
#include "level/levelwriter.h"
#include "level/leveldata.h"
#include "level/parameterdescriptor.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"
#include "testfiles.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using Descriptors = QList<ParameterDescriptor>;

namespace {

// Eleven values, one per sprite row, each closed by ';'. The last one, the life points in row 10,
// is 1 and not 0 because validate() raises 0 to 1, as refillFromHandlerEmitsOnce shows.
const QByteArray zeroSprite = "0;0;0;0;0;0;0;0;0;0;1;";
// Row numbers used by the tests index straight into this text: row 3 holds 3, row 4 holds 4, row 9
// holds 7 and row 10 holds 9. Changing a value here means changing the expected texts and the
// shown values in the data tables too.
const QByteArray busySprite = "3;1;2;3;4;5;1;2;4;7;9;";

// The position in this list is the table row, so the row numbers in rowOfEachType_data and
// optionStringSetsEndChar depend on the order: 0 boolean, 1 integer, 2 real, 3 string.
Descriptors oneOfEachType()
{
    return {
        {ParameterType::boolean, "Flag", "a flag", true},
        {ParameterType::integer, "Count", "a count", true},
        {ParameterType::real, "Speed", "a speed", true},
        {ParameterType::string, "Name", "a name", true},
    };
}

// Two rows let a test change one flag and see that the other keeps its value.
Descriptors twoBooleans()
{
    return {
        {ParameterType::boolean, "First", QString(), true},
        {ParameterType::boolean, "Second", QString(), true},
    };
}

// No field is left at zero, and negative and fractional values are included, so a field lost on
// the way through text and table shows up as a difference.
SpriteParameter busyParameter()
{
    SpriteParameter parameter;
    parameter.shapeIndex = 3;
    parameter.x = -12.5;
    parameter.y = -480;
    parameter.z = 2;
    parameter.xSpeed = 1.5;
    parameter.ySpeed = -0.75;
    parameter.limitPolicy = 1;
    parameter.collisionPolicy = 2;
    parameter.fireIndex = 4;
    parameter.fireDelay = 50;
    parameter.lifePoints = 7;
    return parameter;
}

// As text this record has 16 values: the id, two file names, the animation length and delay, then
// the eleven sprite defaults. The defaults therefore start at row 5, and life points end up in row
// 15.
SpriteKind busyKind()
{
    SpriteKind kind;
    kind.id = 2;
    kind.defaults = busyParameter();
    kind.pixmapName = "enemy.png";
    kind.animationName = "shipExplo.png";
    kind.animationLength = 4;
    kind.animationDelay = 3;
    return kind;
}

// The three sound files fill rows 3 to 5 of the level table in this order, between the background
// colour in row 2 and the next level in row 6.
LevelData busyLevel()
{
    LevelData level;
    level.levelLength = -2500;
    level.scrollingSpeed = 0.5;
    level.backgroundColor = "#808080";
    level.soundFiles = {"music.wav", "boom.wav", "hit.wav"};
    level.nextLevel = "level2.tvk";
    return level;
}

// A level as the demo makes them: file names in folders, with '/' and '-'.
Level folderLevel(const QByteArrayList &soundFiles, const QByteArray &nextLevel)
{
    SpriteKind player;
    player.pixmapName = "en/demo/player-ship.png";
    player.pixmapWidth = 32;
    player.pixmapHeight = 24;
    player.animationName = "en/demo/big-explosion.png";
    player.animationLength = 5;
    player.animationDelay = 3;
    player.defaults.lifePoints = 3;

    Level level;
    level.data.levelLength = -6000;
    level.data.scrollingSpeed = 0.8;
    level.data.backgroundColor = "#0b1026";
    level.data.soundFiles = soundFiles;
    level.data.nextLevel = nextLevel;
    level.data.kinds = {player};
    // The placed sprite starts as a copy of the kind's defaults, so it carries its own 3 life
    // points. Editing the kind's life points later must leave this sprite's line in the file
    // alone.
    SpriteParameter start = player.defaults;
    start.x = -16;
    start.y = 200;
    level.addSprite(start);
    return level;
}

// The text around the level line is fixed and must match folderLevel: one sprite at x -16 and y
// 200 with 3 life points. A test that passes only a level line thereby also checks that the sprite
// did not change.
QByteArray levelFileText(const QByteArray &levelLine)
{
    return "[Tavik File]\n0\n" + levelLine + "\n0;-16;200;0;0;0;0;0;0;0;3;\n";
}

// The end character closes a value instead of separating two, so splitting leaves one empty entry
// after the last value. For "a;b;" the split gives "a", "b" and "", and dropping the last leaves
// the two real values. Empty values in the middle stay, which keeps list positions equal to row
// numbers.
QStringList valuesOf(const QByteArray &text, char endChar = ';')
{
    QStringList values = QString::fromLatin1(text).split(QLatin1Char(endChar));
    values.removeLast();
    return values;
}

} // namespace

// Qt Test finds the tests through the private slots and pairs a slot with the one of the same name
// ending in _data, which supplies its rows. Renaming one of a pair without the other breaks that
// link.
class TestParameterWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again for each data row, so no test sees rows, geometry
    // or signals left by another.
    void init();
    void cleanup();

    void layoutAndHeaders();
    void rowOfEachType_data();
    void rowOfEachType();
    void setParametersReplacesRows();
    void readOnlyRows_data();
    void readOnlyRows();
    void editsIgnoredUntilSetContent();
    void refillFromHandlerEmitsOnce();
    void numberCells_data();
    void numberCells();
    void booleanContent_data();
    void booleanContent();
    void booleanCells_data();
    void booleanCells();
    void stringCells_data();
    void stringCells();
    void refusedValues_data();
    void refusedValues();
    void optionStringSetsEndChar();
    void recordRoundTrip_data();
    void recordRoundTrip();
    void oneEditKeepsTheLevelFile_data();
    void oneEditKeepsTheLevelFile();
    void closeHidesAndRemembersGeometry();
    void firstShowKeepsGeometry();
    void blankRowsKeepTheirValuesUntilTyped();

private:
    QModelIndex valueIndex(int row) const;
    QLineEdit *doubleClickValue(int row);
    bool typeIntoCell(int row, const QString &text);
    QString cell(int row) const;

    // The spy watches the widget, so it is created after it and destroyed before it.
    std::unique_ptr<ParameterWidget> widget;
    std::unique_ptr<QSignalSpy> changes;
};

void TestParameterWidget::init()
{
    widget = std::make_unique<ParameterWidget>();
    // Connected before a test can add its own handler. The spy therefore records the emitted text
    // before a handler that refills the table gets to run.
    changes = std::make_unique<QSignalSpy>(widget.get(), &ParameterWidget::contentChanged);
}

void TestParameterWidget::cleanup()
{
    changes.reset();
    widget.reset();
}

// Column 2 is the Value column. The index is fetched anew on each call and not stored, since
// setParameters replaces the rows.
QModelIndex TestParameterWidget::valueIndex(int row) const
{
    return widget->table->model()->index(row, 2);
}

QString TestParameterWidget::cell(int row) const
{
    return widget->table->item(row, 2)->text();
}

// Opens the cell the way a user does; returns the editor, null when none opened.
QLineEdit *TestParameterWidget::doubleClickValue(int row)
{
    // Needs a shown window and an existing row. Scrolling comes first because visualItemRect is
    // relative to the viewport: the centre of a row outside the visible part would be a point
    // where the click misses the cell.
    QTableWidgetItem *item = widget->table->item(row, 2);
    widget->table->scrollToItem(item);
    const QPoint centre = widget->table->visualItemRect(item).center();
    QWidget *viewport = widget->table->viewport();
    // QTest::mouseDClick sends the double-click event alone; a real double click
    // starts with a click on the same cell.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    // Item views receive their mouse events on the viewport, so the clicks go there and not to the
    // table itself.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    // On a read-only row no editor opens, the index has no widget and the cast yields null.
    // Callers use that null as the test for "cannot be edited".
    return qobject_cast<QLineEdit *>(widget->table->indexWidget(valueIndex(row)));
}

// Replaces the cell's text key by key and commits it with Return; false when no
// editor opened or it stayed open.
bool TestParameterWidget::typeIntoCell(int row, const QString &text)
{
    QLineEdit *editor = doubleClickValue(row);
    if (!editor)
        return false;
    // Selecting everything and deleting it removes the old value first; otherwise the typed
    // characters could be added to it. On an empty cell both keys do nothing.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar character : text) {
        // The keyClick overload for a char maps ASCII characters to keys. Other characters, such
        // as the accented letters in refusedValues_data, are sent as the text of an unknown key so
        // that they still reach the editor.
        if (character.unicode() < 0x80)
            QTest::keyClick(editor, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor through a queued call.
    return QTest::qWaitFor([&] { return !widget->table->indexWidget(valueIndex(row)); });
}

// Checks the fixed parts of the window: the table is a child of the widget and first in its
// vertical layout, and the three column titles and two column widths are in place once parameters
// are set.
void TestParameterWidget::layoutAndHeaders()
{
    auto *layout = qobject_cast<QVBoxLayout *>(widget->layout());
    QVERIFY(layout);
    QCOMPARE(layout->indexOf(widget->table), 0);
    QCOMPARE(widget->table->parent(), widget.get());
    QCOMPARE(widget->table->minimumSize(), QSize(400, 300));

    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    QCOMPARE(widget->windowTitle(), QString("Sprite Parameters"));
    QCOMPARE(widget->table->columnCount(), 3);
    QCOMPARE(widget->table->rowCount(), 11);
    const QStringList headers = {"Parameter", "Type", "Value"};
    for (int column = 0; column < 3; ++column)
        QCOMPARE(widget->table->horizontalHeaderItem(column)->text(), headers.at(column));
    QCOMPARE(widget->table->columnWidth(0), 160);
    QCOMPARE(widget->table->columnWidth(1), 70);
}

// The initial values are those a row has after setParameters alone, before content arrives: a
// boolean starts as "true", numbers as "0" and a string empty.
void TestParameterWidget::rowOfEachType_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeWord");
    QTest::addColumn<QString>("initialValue");
    QTest::newRow("boolean") << 0 << "Flag" << "boolean" << "true";
    QTest::newRow("integer") << 1 << "Count" << "integer" << "0";
    QTest::newRow("real") << 2 << "Speed" << "real" << "0";
    QTest::newRow("string") << 3 << "Name" << "string" << "";
}

void TestParameterWidget::rowOfEachType()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, typeWord);
    QFETCH(QString, initialValue);
    widget->setParameters("Types", oneOfEachType(), "E;");
    QTableWidget *table = widget->table;

    QCOMPARE(table->item(row, 0)->text(), name);
    QCOMPARE(table->item(row, 1)->text(), typeWord);
    QCOMPARE(table->item(row, 2)->text(), initialValue);
    QCOMPARE(table->item(row, 2)->toolTip(), oneOfEachType().at(row).description);
    // Exact equality of the flags shows that the name and type columns can be selected but not
    // edited. Only the Value column is tested for the editable flag.
    for (int column : {0, 1})
        QCOMPARE(table->item(row, column)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(table->item(row, 2)->flags().testFlag(Qt::ItemIsEditable));
    QCOMPARE(table->item(row, 2)->background().style(), Qt::NoBrush);
}

// Swaps a larger table for a smaller one and looks for leftovers. Row 0 was the read-only sprite
// id showing 2; as "Level length" it must show 0, be editable and have no background. Row 2 held
// an animation file name and must now be empty.
void TestParameterWidget::setParametersReplacesRows()
{
    widget->setParameters("Sprite Kind Default Parameters", spriteKindDescriptors(), "E;");
    widget->setContent(busyKind().toText());
    QCOMPARE(widget->table->rowCount(), 16);

    widget->setParameters("Level global Parameters", levelParameterDescriptors(), "E;");
    QCOMPARE(widget->windowTitle(), QString("Level global Parameters"));
    QCOMPARE(widget->table->rowCount(), 7);
    QCOMPARE(widget->table->item(0, 0)->text(), QString("Level length"));
    QCOMPARE(widget->table->item(0, 1)->text(), QString("real"));
    QCOMPARE(cell(0), QString("0"));
    QCOMPARE(widget->table->item(0, 2)->background().style(), Qt::NoBrush);
    QVERIFY(widget->table->item(0, 2)->flags().testFlag(Qt::ItemIsEditable));
    QCOMPARE(widget->table->item(2, 1)->text(), QString("string"));
    QCOMPARE(cell(2), QString());
    // Seven rows are numbered 0 to 6, so row 7 of the former 16 must have no item any more.
    QVERIFY(!widget->table->item(7, 0));
}

// The argument of spriteParameterDescriptors decides whether x and y, rows 1 and 2, can be edited;
// shape index is read-only even with true, and z stays editable with false. In the kind table the
// same fields sit five rows lower: shape index in row 5, x in row 6, z in row 8.
void TestParameterWidget::readOnlyRows_data()
{
    QTest::addColumn<Descriptors>("descriptors");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("editable");
    const QByteArray kind = busyKind().toText();
    QTest::newRow("shape index") << spriteParameterDescriptors(true) << busySprite << 0 << false;
    QTest::newRow("x editable") << spriteParameterDescriptors(true) << busySprite << 1 << true;
    QTest::newRow("x fixed") << spriteParameterDescriptors(false) << busySprite << 1 << false;
    QTest::newRow("y fixed") << spriteParameterDescriptors(false) << busySprite << 2 << false;
    QTest::newRow("z") << spriteParameterDescriptors(false) << busySprite << 3 << true;
    QTest::newRow("sprite id") << spriteKindDescriptors() << kind << 0 << false;
    QTest::newRow("pixmap name") << spriteKindDescriptors() << kind << 1 << true;
    QTest::newRow("kind shape index") << spriteKindDescriptors() << kind << 5 << false;
    QTest::newRow("kind x") << spriteKindDescriptors() << kind << 6 << false;
    QTest::newRow("kind z") << spriteKindDescriptors() << kind << 8 << true;
}

void TestParameterWidget::readOnlyRows()
{
    QFETCH(Descriptors, descriptors);
    QFETCH(QByteArray, content);
    QFETCH(int, row);
    QFETCH(bool, editable);
    widget->setParameters("Parameters", descriptors, "E;");
    widget->setContent(content);
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QTableWidgetItem *item = widget->table->item(row, 2);
    const QString before = item->text();

    QCOMPARE(item->flags().testFlag(Qt::ItemIsEditable), editable);
    // The light grey background and the missing editable flag must go together: a row has both or
    // neither.
    QCOMPARE(item->background() == QBrush(Qt::lightGray), !editable);
    if (editable) {
        // "17" is valid for each editable row in the data, the real ones as well as the pixmap
        // name, so one typed text serves them all.
        QVERIFY(typeIntoCell(row, "17"));
        QCOMPARE(changes->count(), 1);
        return;
    }
    // Tries the other ways into an editor as well: after the double click come F2 and plain typing
    // on the current cell. None may open an editor, change the text or emit a signal.
    QVERIFY(!doubleClickValue(row));
    widget->table->setCurrentItem(item);
    QTest::keyClick(widget->table, Qt::Key_F2);
    QTest::keyClicks(widget->table, "17");
    QTest::keyClick(widget->table, Qt::Key_Return);
    QVERIFY(!widget->table->indexWidget(valueIndex(row)));
    QCOMPARE(item->text(), before);
    QCOMPARE(changes->count(), 0);
}

void TestParameterWidget::editsIgnoredUntilSetContent()
{
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    // setParameters alone leaves the window hidden, so it is shown by hand here. The other typing
    // tests rely on setContent to show it.
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QVERIFY(typeIntoCell(3, "5"));
    QCOMPARE(changes->count(), 0);

    // The content replaces the 5 typed before it, and filling the cells must not count as an edit.
    // From here on, typing is reported with the text of the whole table, not just the changed
    // value.
    widget->setContent(busySprite);
    QCOMPARE(cell(3), QString("3"));
    QCOMPARE(changes->count(), 0);
    QVERIFY(typeIntoCell(3, "6"));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(changes->at(0).at(0).toByteArray(), QByteArray("3;1;2;6;4;5;1;2;4;7;9;"));

    // Setting parameters again, even the same ones, returns the widget to the silent state: the
    // next edit adds no signal until new content arrives.
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    QVERIFY(typeIntoCell(3, "8"));
    QCOMPARE(changes->count(), 1);
}

// The edit scene's round: the handler corrects the text and writes it back at once.
void TestParameterWidget::refillFromHandlerEmitsOnce()
{
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    widget->setContent(zeroSprite);
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    // The handler calls setContent while contentChanged is still being emitted. That refill must
    // not emit again, or the handler would call itself. The widget is also the context object, so
    // the connection ends with it.
    connect(widget.get(), &ParameterWidget::contentChanged, widget.get(),
            [this](const QByteArray &text) {
                SpriteParameter parameter;
                parameter.fromText(text);
                parameter.validate();
                widget->setContent(parameter.toText());
            });

    // The emitted text carries the 0 as typed, and only afterwards does validate() raise it to 1
    // in the cell. The widget leaves range limits to the record; in the same way 25 in row 4 is
    // corrected to 10.
    QVERIFY(typeIntoCell(10, "0"));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(changes->at(0).at(0).toByteArray(), QByteArray("0;0;0;0;0;0;0;0;0;0;0;"));
    QCOMPARE(cell(10), QString("1"));

    QVERIFY(typeIntoCell(4, "25"));
    QCOMPARE(changes->count(), 2);
    QCOMPARE(cell(4), QString("10"));
}

void TestParameterWidget::numberCells_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("emitted");
    // Numbers are emitted in normalised form, not as typed: reals keep six significant digits, so
    // 1234.5678 becomes 1234.57, 1000000 becomes 1e+06 and 1e3 becomes 1000. Spaces around a
    // number are dropped.
    QTest::newRow("x 12.5") << zeroSprite << 1 << "12.5" << QByteArray("0;12.5;0;0;0;0;0;0;0;0;1;");
    QTest::newRow("negative real") << busySprite << 5 << "-0.25"
                                   << QByteArray("3;1;2;3;4;-0.25;1;2;4;7;9;");
    QTest::newRow("exponent") << busySprite << 2 << "1e3"
                              << QByteArray("3;1;1000;3;4;5;1;2;4;7;9;");
    QTest::newRow("six digits") << busySprite << 2 << "1234.5678"
                                << QByteArray("3;1;1234.57;3;4;5;1;2;4;7;9;");
    QTest::newRow("million") << busySprite << 2 << "1000000"
                             << QByteArray("3;1;1e+06;3;4;5;1;2;4;7;9;");
    QTest::newRow("surrounding spaces") << busySprite << 9 << " 5 "
                                        << QByteArray("3;1;2;3;4;5;1;2;4;5;9;");
    QTest::newRow("negative integer") << busySprite << 10 << "-3"
                                      << QByteArray("3;1;2;3;4;5;1;2;4;7;-3;");
    // 2147483647 is the largest 32-bit int and passes; one more is among the refused values in
    // refusedValues_data.
    QTest::newRow("largest integer") << busySprite << 9 << "2147483647"
                                     << QByteArray("3;1;2;3;4;5;1;2;4;2147483647;9;");
    QTest::newRow("unvalidated") << busySprite << 7 << "5"
                                 << QByteArray("3;1;2;3;4;5;1;5;4;7;9;");
}

void TestParameterWidget::numberCells()
{
    QFETCH(QByteArray, content);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, emitted);
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    widget->setContent(content);
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    QVERIFY(typeIntoCell(row, typed));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(changes->at(0).at(0).toByteArray(), emitted);
}

// When content is read, a boolean is true only if its value starts with a capital T: "Tx" is true,
// while "t" and an empty value are false. With empty content both rows become false, replacing the
// "true" they start with.
void TestParameterWidget::booleanContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("T and F") << QByteArray("T;F;") << "true" << "false";
    QTest::newRow("first letter decides") << QByteArray("Tx;t;") << "true" << "false";
    QTest::newRow("empty token") << QByteArray(";T;") << "false" << "true";
    QTest::newRow("missing values") << QByteArray() << "false" << "false";
}

void TestParameterWidget::booleanContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, first);
    QFETCH(QString, second);
    widget->setParameters("Flags", twoBooleans(), "E;");
    widget->setContent(content);
    QCOMPARE(cell(0), first);
    QCOMPARE(cell(1), second);
    QCOMPARE(changes->count(), 0);
}

// Typed booleans follow other rules than read ones: the word "true" is accepted in any case and
// with a space after it, and is emitted as the single letter T. A typed "T" is refused, although
// "T" is how content spells it.
void TestParameterWidget::booleanCells_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("emitted");
    QTest::newRow("true") << "true" << QByteArray("T;T;");
    QTest::newRow("capital") << "True" << QByteArray("T;T;");
    QTest::newRow("upper case") << "TRUE" << QByteArray("T;T;");
    QTest::newRow("trailing space") << "true " << QByteArray("T;T;");
}

void TestParameterWidget::booleanCells()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, emitted);
    widget->setParameters("Flags", twoBooleans(), "E;");
    widget->setContent("T;F;");
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    QVERIFY(typeIntoCell(1, typed));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(changes->at(0).at(0).toByteArray(), emitted);
}

// White space around a name is trimmed, while '/', '-', '_', '.', '#' and capitals stay. Three
// spaces leave an empty name, and that still counts as one edit although the name was empty
// before.
void TestParameterWidget::stringCells_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("page in a folder") << "/en/demo/big-ship_2.png" << QByteArray("/en/demo/big-ship_2.png");
    QTest::newRow("white space around") << "  en/ship.png " << QByteArray("en/ship.png");
    QTest::newRow("colour") << "#808080" << QByteArray("#808080");
    QTest::newRow("kept characters") << "My_Ship.v2.PNG" << QByteArray("My_Ship.v2.PNG");
    QTest::newRow("only spaces") << "   " << QByteArray();
    QTest::newRow("hyphen") << "big-ship" << QByteArray("big-ship");
}

void TestParameterWidget::stringCells()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, kept);
    widget->setParameters("Sprite Kind Default Parameters", spriteKindDescriptors(), "E;");
    widget->setContent(SpriteKind().toText());
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    QVERIFY(typeIntoCell(1, typed));
    QCOMPARE(changes->count(), 1);
    // Row 1 is the pixmap name, so the kept text follows the id "0;". The rest is the text of a
    // default kind, whose last value, the life points, is 1.
    QCOMPARE(changes->at(0).at(0).toByteArray(), "0;" + kept + ";;0;0;0;0;0;0;0;0;0;0;0;0;1;");
}

// Selects which descriptors and content refusedValues loads. The metatype declaration lets the
// enum be a test data column, and it has to stand outside any namespace.
enum class Table { sprite, flags, kind };
Q_DECLARE_METATYPE(Table)

void TestParameterWidget::refusedValues_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The column "shown" is the value the cell had before: 4, 7 and 9 come from rows 4, 9 and 10
    // of busySprite, "false" from the second flag of "T;F;", and the empty text from the pixmap
    // name of a default kind.
    QTest::newRow("real letters") << Table::sprite << 4 << "abc" << "4";
    QTest::newRow("decimal comma") << Table::sprite << 4 << "1,5" << "4";
    // The largest double is about 1.8e308, so 1e309 does not fit and is refused instead of being
    // turned into infinity.
    QTest::newRow("real overflow") << Table::sprite << 4 << "1e309" << "4";
    QTest::newRow("integer letters") << Table::sprite << 10 << "abc" << "9";
    QTest::newRow("integer with suffix") << Table::sprite << 10 << "12abc" << "9";
    QTest::newRow("integer fraction") << Table::sprite << 9 << "2.5" << "7";
    QTest::newRow("integer overflow") << Table::sprite << 9 << "99999999999" << "7";
    QTest::newRow("just beyond int") << Table::sprite << 9 << "2147483648" << "7";
    QTest::newRow("hexadecimal") << Table::sprite << 9 << "0x10" << "7";
    QTest::newRow("yes") << Table::flags << 1 << "yes" << "false";
    QTest::newRow("letter T") << Table::flags << 1 << "T" << "false";
    QTest::newRow("space in a name") << Table::kind << 1 << "en/ship one.png" << "";
    // The characters ';', ')', ']' and '}' end values in the level file's text, so a name
    // containing one would be split when read back. The '-' is not the cause, since "big-ship" is
    // accepted in stringCells_data.
    QTest::newRow("delimiters") << Table::kind << 1 << "a;b)c]d}e-f" << "";
    QTest::newRow("non-ASCII letters") << Table::kind << 1 << QString::fromUtf8("\u00dcn\u00efcode") << "";
    QTest::newRow("punctuation") << Table::kind << 1 << "a\\b:c*d?e\"f<g>h|i" << "";
}

// A value the row cannot hold changes nothing: the cell shows the value it had, its tool
// tip says why, and the next value it can hold is taken as usual.
void TestParameterWidget::refusedValues()
{
    QFETCH(Table, table);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    if (table == Table::sprite) {
        widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
        widget->setContent(busySprite);
    } else if (table == Table::flags) {
        widget->setParameters("Flags", twoBooleans(), "E;");
        widget->setContent("T;F;");
    } else {
        widget->setParameters("Sprite Kind Default Parameters", spriteKindDescriptors(), "E;");
        widget->setContent(SpriteKind().toText());
    }
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    // Saved before typing because a refusal replaces the tool tip with the reason. The test ends
    // by checking that an accepted value brings the description back.
    const QString description = widget->table->item(row, 2)->toolTip();
    QSignalSpy refusals(widget.get(), &ParameterWidget::valueRefused);

    QVERIFY(typeIntoCell(row, typed));
    QCOMPARE(changes->count(), 0);
    QCOMPARE(cell(row), shown);
    QCOMPARE(refusals.count(), 1);
    QCOMPARE(refusals.at(0).at(0).toInt(), row);
    const QString reason = refusals.at(0).at(1).toString();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(widget->table->item(row, 2)->toolTip(), reason);

    // "5" is valid for a real, an integer and a name alike, and differs from the values these
    // cells show, so typing it is a true change in each case.
    const QString held = table == Table::flags ? QStringLiteral("true") : QStringLiteral("5");
    QVERIFY(typeIntoCell(row, held));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(cell(row), held);
    QCOMPARE(widget->table->item(row, 2)->toolTip(), description);
}

void TestParameterWidget::optionStringSetsEndChar()
{
    // The character after 'E' in the option string ends the values, both when content is read and
    // when text is emitted. With ')' the string "a;b" is one value; with ';' it would be two.
    widget->setParameters("Types", oneOfEachType(), "E)");
    widget->setContent("T)4)0.5)a;b)");
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QCOMPARE(cell(0), QString("true"));
    QCOMPARE(cell(1), QString("4"));
    QCOMPARE(cell(2), QString("0.5"));
    QCOMPARE(cell(3), QString("a;b"));

    QVERIFY(typeIntoCell(1, "12"));
    QCOMPARE(changes->count(), 1);
    // The untouched string is written back as it was read: ';' ends no value here.
    QCOMPARE(changes->at(0).at(0).toByteArray(), QByteArray("T)12)0.5)a;b)"));
}

void TestParameterWidget::recordRoundTrip_data()
{
    QTest::addColumn<Descriptors>("descriptors");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("tableText");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("emitted");

    // Expected texts come from a second record changed in one field, so they follow the record's
    // own formatting and not a copy of it written here.
    SpriteParameter movedSprite = busyParameter();
    movedSprite.x = -40.5;
    QTest::newRow("placed sprite") << spriteParameterDescriptors(true) << busyParameter().toText()
                                   << busyParameter().toText() << 1 << "-40.5"
                                   << movedSprite.toText();

    SpriteKind toughKind = busyKind();
    toughKind.defaults.lifePoints = 12;
    QTest::newRow("sprite kind") << spriteKindDescriptors() << busyKind().toText()
                                 << busyKind().toText() << 15 << "12" << toughKind.toText();

    SpriteKind renamedKind = busyKind();
    renamedKind.animationName = "boom.png";
    QTest::newRow("kind animation") << spriteKindDescriptors() << busyKind().toText()
                                    << busyKind().toText() << 2 << "boom.png"
                                    << renamedKind.toText();

    LevelData navyLevel = busyLevel();
    navyLevel.backgroundColor = "navy";
    QTest::newRow("level") << levelParameterDescriptors() << busyLevel().toText()
                           << busyLevel().toText() << 2 << "navy" << navyLevel.toText();

    // A new level has an empty background colour but a single space for each sound file and for
    // the next level. Untouched cells must return those spaces as they were read, although typed
    // text would be trimmed.
    QTest::newRow("new level") << levelParameterDescriptors() << LevelData().toText()
                               << LevelData().toText() << 1 << "0.4"
                               << QByteArray("-1000;0.4;; ; ; ; ;");
}

void TestParameterWidget::recordRoundTrip()
{
    QFETCH(Descriptors, descriptors);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, tableText);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, emitted);
    widget->setParameters("Parameters", descriptors, "E;");
    widget->setContent(content);
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    const QStringList values = valuesOf(content);
    // One value per descriptor is the condition for the comparison by row below; a record and its
    // descriptor list that drift apart fail here first.
    QCOMPARE(values.size(), descriptors.size());
    for (int index = 0; index < values.size(); ++index)
        QCOMPARE(cell(index), values.at(index));

    // Calls the change handler directly on an unchanged cell, so the widget emits the table as it
    // stands. The text must equal what was loaded, which separates a loss in the table from one
    // caused by the typed edit that follows.
    widget->itemHasChanged(widget->table->item(0, 2));
    QCOMPARE(changes->count(), 1);
    QCOMPARE(changes->at(0).at(0).toByteArray(), tableText);

    QVERIFY(typeIntoCell(row, typed));
    QCOMPARE(changes->count(), 2);
    QCOMPARE(changes->at(1).at(0).toByteArray(), emitted);
}

void TestParameterWidget::oneEditKeepsTheLevelFile_data()
{
    QTest::addColumn<QByteArrayList>("soundFiles");
    QTest::addColumn<QByteArray>("nextLevel");
    QTest::addColumn<bool>("kindTable");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("levelLine");

    const QByteArrayList demoSounds = {"en/demo/music1.wav", "en/demo/explosion.wav",
                                       "en/demo/hit.wav"};
    // The level line nests its end characters: ']' closes a level field, '}' a sound file or a
    // whole kind, ')' a field of a kind and ';' a sprite value. The kind's 32 and 24 are the
    // pixmap's width and height.
    const QByteArray demoKind = "0)0;0;0;0;0;0;0;0;0;0;3;)en/demo/player-ship.png)32)24)"
                                "en/demo/big-explosion.png)5)3)}]";
    const QByteArray demoSoundsLine = "en/demo/music1.wav}en/demo/explosion.wav}en/demo/hit.wav}]";
    QTest::newRow("speed of a demo level")
        << demoSounds << QByteArray("/en/Level2.tvk") << false << 1 << "1.5"
        << "-6000]1.5]#0b1026]" + demoSoundsLine + "/en/Level2.tvk]" + demoKind;
    QTest::newRow("speed with one sound file")
        << QByteArrayList{"en/demo/music1.wav"} << QByteArray() << false << 1 << "1.5"
        << "-6000]1.5]#0b1026]en/demo/music1.wav}]]" + demoKind;
    QTest::newRow("speed without sound files")
        << QByteArrayList() << QByteArray() << false << 1 << "1.5"
        << "-6000]1.5]#0b1026]]]" + demoKind;
    // Empty sound entries are kept, not dropped: three entries with one name give "music1.wav}}}"
    // before the ']' that closes the list.
    QTest::newRow("empty entries stay")
        << QByteArrayList{"en/demo/music1.wav", "", ""} << QByteArray() << false << 0 << "-7000"
        << "-7000]0.8]#0b1026]en/demo/music1.wav}}}]]" + demoKind;
    // The table has rows for three sound files only. An edit of the colour must still leave the
    // fourth in the level, so chopped(1) takes off the closing ']' and the extra entry is put in
    // before it.
    QTest::newRow("fourth sound file stays")
        << demoSounds + QByteArrayList{"en/demo/extra.wav"} << QByteArray() << false
        << 2 << "navy"
        << "-6000]0.8]navy]" + demoSoundsLine.chopped(1) + "en/demo/extra.wav}]]" + demoKind;
    QTest::newRow("music typed in a folder")
        << QByteArrayList{"en/demo/music1.wav"} << QByteArray("/en/Level2.tvk") << false << 3
        << "en/my-songs/loop2.wav"
        << "-6000]0.8]#0b1026]en/my-songs/loop2.wav}]/en/Level2.tvk]" + demoKind;
    // The list holds one file, and row 5 is its third place. The expected text has an empty entry
    // between the two names, so the hit sound does not slide into the explosion's place.
    QTest::newRow("hit sound after a missing explosion")
        << QByteArrayList{"en/demo/music1.wav"} << QByteArray() << false << 5 << "en/demo/hit.wav"
        << "-6000]0.8]#0b1026]en/demo/music1.wav}}en/demo/hit.wav}]]" + demoKind;
    QTest::newRow("next level typed")
        << demoSounds << QByteArray() << false << 6 << "/en/Level-3.tvk"
        << "-6000]0.8]#0b1026]" + demoSoundsLine + "/en/Level-3.tvk]" + demoKind;
    // Only the kind's own life points change from 3 to 7. The replacement works on a copy of
    // demoKind, and the placed sprite's line in levelFileText keeps its 3.
    QTest::newRow("life points of a kind")
        << demoSounds << QByteArray("/en/Level2.tvk") << true << 15 << "7"
        << "-6000]0.8]#0b1026]" + demoSoundsLine + "/en/Level2.tvk]"
               + QByteArray(demoKind).replace("0;3;)", "0;7;)");
}

// The edit scene's round on a level, as far as the table and the records go: the
// table's text is read into the record, corrected and shown again, and the level is
// written to its file. Only the typed value may change in the file.
void TestParameterWidget::oneEditKeepsTheLevelFile()
{
    QFETCH(QByteArrayList, soundFiles);
    QFETCH(QByteArray, nextLevel);
    Level level = folderLevel(soundFiles, nextLevel);
    QFETCH(bool, kindTable);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, levelLine);
    if (kindTable) {
        widget->setParameters("Sprite Kind Default Parameters", spriteKindDescriptors(), "E;");
        widget->setContent(level.getSpriteKindParameter(0).toText());
    } else {
        widget->setParameters("Level global Parameters", levelParameterDescriptors(), "E;");
        widget->setContent(level.data.toText());
    }
    // Context object for the connection below. The handler refers to local variables, and this
    // object is destroyed before them at the end of the test, while the widget lives on until
    // cleanup().
    QObject round;
    connect(widget.get(), &ParameterWidget::contentChanged, &round,
            [&](const QByteArray &text) {
                if (kindTable) {
                    // Starts from the level's own kind and not from an empty one, because the
                    // table text has no pixmap width or height. Those two must come through the
                    // edit unchanged for the file to match.
                    SpriteKind kind = level.getSpriteKindParameter(0);
                    kind.fromText(text);
                    kind.validate();
                    level.setSpriteKindParameter(0, kind);
                    widget->setContent(kind.toText());
                } else {
                    level.data.fromText(text);
                    level.data.validate();
                    widget->setContent(level.data.toText());
                }
            });
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

    QVERIFY(typeIntoCell(row, typed));
    QCOMPARE(changes->count(), 1);
    QTemporaryDir folder;
    const QString path = folder.filePath("level.tvk");
    QVERIFY(LevelWriter(path).write(level));
    // Compares the whole file, so a change outside the typed value fails the test as well.
    QCOMPARE(readWholeFile(path), levelFileText(levelLine));
}

void TestParameterWidget::closeHidesAndRemembersGeometry()
{
    widget->setParameters("Level global Parameters", levelParameterDescriptors(), "E;");
    widget->setContent(busyLevel().toText());
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->resize(520, 410);
    widget->move(140, 90);
    // A window system may apply moves and sizes with a delay, so these checks retry for a while
    // instead of comparing once.
    QTRY_COMPARE(widget->pos(), QPoint(140, 90));
    QTRY_COMPARE(widget->size(), QSize(520, 410));

    // With this attribute an accepted close would delete the widget. The test expects close() to
    // return false, meaning the event was refused, while the window still ends up hidden.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ParameterWidget> alive(widget.get());
    QVERIFY(!widget->close());
    // A deletion asked for through deleteLater would wait for the event loop. Delivering such
    // events now makes it happen before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // If the widget is gone, the unique_ptr must give up its pointer first, or cleanup() would
    // delete the same object a second time.
    if (!alive) {
        (void)widget.release();
        QFAIL("closing destroyed the widget");
    }
    QVERIFY(widget->isHidden());
    QCOMPARE(changes->count(), 0);

    // Changes made while the window is hidden must not replace the remembered geometry: the next
    // setContent shows it at 140, 90 with 520 by 410, not at 10, 20 with 450 by 330.
    widget->resize(450, 330);
    widget->move(10, 20);
    widget->setContent(LevelData().toText());
    QVERIFY(widget->isVisible());
    QTRY_COMPARE(widget->pos(), QPoint(140, 90));
    QTRY_COMPARE(widget->size(), QSize(520, 410));
    QCOMPARE(cell(0), QString("-1000"));

    // Geometry is restored only when a hidden window is shown again. New content for a visible
    // window leaves it where the user has moved it.
    widget->move(200, 150);
    QTRY_COMPARE(widget->pos(), QPoint(200, 150));
    widget->setContent(busyLevel().toText());
    QCOMPARE(widget->pos(), QPoint(200, 150));
    QCOMPARE(changes->count(), 0);
}

// Nothing has been remembered before the first close, so the size given while hidden has to
// survive the first showing.
void TestParameterWidget::firstShowKeepsGeometry()
{
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    widget->resize(600, 500);
    QVERIFY(widget->isHidden());
    widget->setContent(zeroSprite);
    QVERIFY(widget->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QCOMPARE(widget->size(), QSize(600, 500));
}

// Blank cells carry the note as tool tip and their values on in the emitted text; the
// edited row comes with each edit. The next plain content fills them again.
void TestParameterWidget::blankRowsKeepTheirValuesUntilTyped()
{
    QSignalSpy edits(widget.get(), &ParameterWidget::valueEdited);
    widget->setParameters("Sprite Parameters", spriteParameterDescriptors(true), "E;");
    // Rows 1 and 3 are shown blank although their values are 1 and 3; the last argument becomes
    // their tool tip.
    widget->setContent(busySprite, {1, 3}, "differs");
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QCOMPARE(cell(1), QString());
    QCOMPARE(cell(3), QString());
    QCOMPARE(cell(2), QString("2"));
    QCOMPARE(widget->table->item(3, 2)->toolTip(), QString("differs"));
    QCOMPARE(changes->count(), 0);

    QVERIFY(typeIntoCell(4, "8"));
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.at(0).at(0).toInt(), 4);
    // The blank rows still contribute 1 and 3 to the text, and only row 4 changes, from 4 to 8.
    // The next edit gives blank row 3 the value 6, and the 8 stays.
    QCOMPARE(edits.at(0).at(1).toByteArray(), QByteArray("3;1;2;3;8;5;1;2;4;7;9;"));
    // Both signals report the same edit with the same text; valueEdited puts the row in front of
    // it.
    QCOMPARE(changes->at(0).at(0).toByteArray(), edits.at(0).at(1).toByteArray());
    QVERIFY(typeIntoCell(3, "6"));
    QCOMPARE(edits.count(), 2);
    QCOMPARE(edits.at(1).at(0).toInt(), 3);
    QCOMPARE(edits.at(1).at(1).toByteArray(), QByteArray("3;1;2;6;8;5;1;2;4;7;9;"));

    widget->setContent(busySprite);
    QCOMPARE(cell(1), QString("1"));
    QCOMPARE(widget->table->item(3, 2)->toolTip(),
             spriteParameterDescriptors(true).at(3).description);
    // Refilling the blank cells is not an edit, so the count stays at the two typed ones.
    QCOMPARE(edits.count(), 2);
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestParameterWidget)
#include "tst_parameterwidget.moc"
