/*
 * Drives the level editor through a real window and a real server process. The server is started
 * and seeded once, while init() gives each test a new session and window. A test opens a level
 * with openEditor(), changes a cell with typeIntoCell(), saves through the commit dialog with
 * saveLevel() and, in the two file tests, compares the stored level before and after. Because the
 * server outlives the single tests, a level saved by one is what the next one opens.
 */
#include "client/commitwidget.h"
#include "editor/editscene.h"
#include "editor/parameterwidget.h"
#include "game/gamewidget.h"
#include "editor/spritebar.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "mainwindow/tavikwidget.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

namespace {

// What a level names: its images, animation frames and sounds, and the next level.
QStringList namedFiles(const Level &level)
{
    QStringList names = level.neededFiles(false);
    names.append(level.nextLevelName());
    return names;
}

// The names as the level file spells them.
QByteArrayList writtenNames(const Level &level)
{
    // Takes the raw fields rather than nextLevelName() or neededFiles(), so that the names can be
    // searched for in the bytes of the stored file.
    QByteArrayList names = level.data.soundFiles;
    names.append(level.data.nextLevel);
    for (const SpriteKind &kind : level.data.kinds)
        names << kind.pixmapName << kind.animationName;
    return names;
}

} // namespace

// A demo level seeded by "tavikdemo" is edited in the main window as a user does it:
// one cell of the parameter table is changed, the level is saved, and the level the
// server stored is read back.
class TestLevelEditSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void levelSpeedEditKeepsEveryFile();
    void kindEditKeepsEveryFile();
    void undoingBackToTheSavedLevelLeavesNothingToSave();

private:
    void openEditor(const QString &pageName);
    bool typeIntoCell(int row, const QString &text);
    bool saveLevel(const QString &comment);
    bool readStoredLevel(const QString &pageName, Level &level) const;

    // Members are destroyed in reverse order: the session first, then the server, and this home
    // last.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<WindowSession> session;
    // Comes from session->start() and is not deleted here; cleanup() clears it before the session
    // goes.
    TavikWidget *window = nullptr;
};

void TestLevelEditSave::initTestCase()
{
    // The tests type and compare numbers such as "1.25" as text, so the decimal point must not
    // depend on the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    // Returns the error text; an empty string means the seeding worked.
    const QString seeding = seedDemoContent(QStringLiteral(TAVIKDEMO_EXECUTABLE), server->port());
    QVERIFY2(seeding.isEmpty(), qPrintable(seeding));
}

void TestLevelEditSave::init()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestLevelEditSave::cleanup()
{
    window = nullptr;
    session.reset();
}

void TestLevelEditSave::openEditor(const QString &pageName)
{
    // The edit query only selects the mode: the current path checked below is the page name
    // without it.
    window->findChild<QLineEdit *>("addressBar")->setText(session->address(pageName + "?action=edit"));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(window->getCurrentPath(), pageName);
    QVERIFY(window->findChild<GameWidget *>("gameWidget")->getParameterWidget()->isVisible());
}

// Double-clicks the value cell, replaces its text key by key and commits it with
// Return; false when no editor opened or it stayed open.
bool TestLevelEditSave::typeIntoCell(int row, const QString &text)
{
    QTableWidget *table = qobject_cast<ParameterWidget *>(window->findChild<GameWidget *>("gameWidget")->getParameterWidget())->table;
    // Column 2 holds the value and column 0 the parameter's name.
    QTableWidgetItem *item = table->item(row, 2);
    if (!item)
        return false;
    // The click position is taken from the visible area, so a row further down, such as 15, has to
    // be scrolled into view before its rectangle is read.
    table->scrollToItem(item);
    const QPoint centre = table->visualItemRect(item).center();
    QWidget *viewport = table->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    const QModelIndex index = table->model()->index(row, 2);
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
    if (!editor)
        return false;
    // Selecting and deleting the old text first makes the typed text replace the value instead of
    // being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Runs the event loop until the cell has no editor any more, for five seconds at most, so that
    // callers can read the cell or send keys elsewhere afterwards.
    return QTest::qWaitFor([table, index] { return !table->indexWidget(index); });
}

bool TestLevelEditSave::saveLevel(const QString &comment)
{
    bool answered = false;
    bool accepted = false;
    // Has to be set up before saveCurrentFile(), whose commit dialog it answers. Both flags are
    // read as soon as that call returns, so a save that brings up no dialog counts as failed.
    answerNextCommit(comment, &answered, &accepted);
    window->saveCurrentFile();
    return answered && accepted;
}

bool TestLevelEditSave::readStoredLevel(const QString &pageName, Level &level) const
{
    // Reads the server's own file, not the level held by the window, so only a change that was
    // really stored is seen.
    return LevelReader(serverFile(*server, pageName)).read(level);
}

void TestLevelEditSave::levelSpeedEditKeepsEveryFile()
{
    const QString pageName = "en/Level1.tvk";
    Level before;
    QVERIFY(readStoredLevel(pageName, before));
    // These checks make sure the seeded level can show a loss: it has a sound in a folder and a
    // next level, and its speed differs from the one typed below.
    QVERIFY(before.data.soundFiles.contains("en/demo/music1.wav"));
    QCOMPARE(before.nextLevelName(), QString("/en/Level2.tvk"));
    QVERIFY(before.data.scrollingSpeed != 1.25);

    openEditor(pageName);
    auto *table = qobject_cast<ParameterWidget *>(window->findChild<GameWidget *>("gameWidget")->getParameterWidget());
    QCOMPARE(table->windowTitle(), QString("Level global Parameters"));
    // Ties row 1 to the scrolling speed, so a reordered table fails here instead of having another
    // parameter edited.
    QCOMPARE(table->table->item(1, 0)->text(), QString("Scrolling speed"));
    QVERIFY(typeIntoCell(1, "1.25"));
    QCOMPARE(table->table->item(1, 2)->text(), QString("1.25"));
    QVERIFY(window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(saveLevel("faster"));

    Level after;
    QVERIFY(readStoredLevel(pageName, after));
    QCOMPARE(after.data.scrollingSpeed, 1.25);
    QCOMPARE(namedFiles(after), namedFiles(before));
    QCOMPARE(after.data.soundFiles, before.data.soundFiles);
    QCOMPARE(after.data.levelLength, before.data.levelLength);
    QCOMPARE(after.data.backgroundColor, before.data.backgroundColor);
    QCOMPARE(after.instances.size(), before.instances.size());
    const QByteArray stored = readWholeFile(serverFile(*server, pageName));
    // Searches the file's bytes as well, because a changed spelling could still read back as the
    // same name. An empty name is found in any content and passes.
    for (const QByteArray &name : writtenNames(before))
        QVERIFY2(stored.contains(name), name.constData());
}

// A kind's table carries its image names in folders ("en/demo/...").
void TestLevelEditSave::kindEditKeepsEveryFile()
{
    const QString pageName = "en/Level2.tvk";
    Level before;
    QVERIFY(readStoredLevel(pageName, before));
    // The test edits kind 1, so the level needs at least two kinds, and that kind's image must lie
    // in a folder.
    QVERIFY(before.data.kinds.size() > 1);
    QVERIFY(before.data.kinds.at(1).pixmapName.contains('/'));

    openEditor(pageName);
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    SpriteBar *bar = game->findChild<EditScene *>()->spriteBar();
    QVERIFY(bar);
    // The bar's index is taken to be the kind's index in level.data.kinds; the comparison after
    // saving relies on it.
    QAction *kindButton = bar->actionOf(1);
    QVERIFY(kindButton);
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(kindButton));
    QVERIFY(button);
    button->click();
    auto *table = qobject_cast<ParameterWidget *>(game->getParameterWidget());
    // Clicking the button must have switched the table from the level's parameters to the kind's,
    // since typeIntoCell() edits whichever table the game widget gives it.
    QCOMPARE(table->windowTitle(), QString("Sprite Kind Default Parameters"));
    QCOMPARE(table->table->item(15, 0)->text(), QString("Life Points"));
    // One more than the stored value is sure to be a change: 3 would be typed as 4.
    const int lifePoints = before.data.kinds.at(1).defaults.lifePoints + 1;
    QVERIFY(typeIntoCell(15, QString::number(lifePoints)));
    QVERIFY(saveLevel("tougher"));

    Level after;
    QVERIFY(readStoredLevel(pageName, after));
    QCOMPARE(after.data.kinds.size(), before.data.kinds.size());
    QCOMPARE(after.data.kinds.at(1).defaults.lifePoints, lifePoints);
    QCOMPARE(namedFiles(after), namedFiles(before));
    QCOMPARE(after.data.soundFiles, before.data.soundFiles);
    // Goes kind by kind, so that names swapped between two kinds fail too. The size comparison
    // above keeps the index in range.
    for (int index = 0; index < before.data.kinds.size(); ++index) {
        QCOMPARE(after.data.kinds.at(index).pixmapName, before.data.kinds.at(index).pixmapName);
        QCOMPARE(after.data.kinds.at(index).animationName,
                 before.data.kinds.at(index).animationName);
    }
}

// The save button follows the editor's undo stack: undoing back to the saved level
// leaves nothing to save, redoing away from it something again.
void TestLevelEditSave::undoingBackToTheSavedLevelLeavesNothingToSave()
{
    openEditor("en/Level1.tvk");
    // Qt matches shortcuts only in the active window, so the window is activated before the undo
    // and redo keys are sent.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    auto *saveButton = window->findChild<QPushButton *>("saveButton");
    auto *table = qobject_cast<ParameterWidget *>(game->getParameterWidget());
    QVERIFY(!saveButton->isEnabled());

    QVERIFY(typeIntoCell(1, "2.5"));
    QVERIFY(saveButton->isEnabled());
    // The keys go to the game widget; the cell editor, which would take Ctrl+Z for its own text,
    // is closed by now.
    QTest::keyClick(game, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!saveButton->isEnabled());
    QTest::keyClick(game, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(saveButton->isEnabled());
    QCOMPARE(table->table->item(1, 2)->text(), QString("2.5"));
    QVERIFY(saveLevel("quicker"));
    // Saving makes 2.5 the saved state but keeps the undo steps, which the second half needs.
    QVERIFY(!saveButton->isEnabled());
    window->activateWindow();   // the commit dialog was the active window
    QVERIFY(QTest::qWaitForWindowActive(window));

    QVERIFY(typeIntoCell(1, "3"));
    QVERIFY(saveButton->isEnabled());
    QTest::keyClick(game, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!saveButton->isEnabled());
    QCOMPARE(table->table->item(1, 2)->text(), QString("2.5"));
    // Undoing past the save brings back the speed from before 2.5, which differs from the stored
    // level, so there is something to save again. Redoing with Ctrl+Shift+Z returns to 2.5 and
    // clears it.
    QTest::keyClick(game, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(saveButton->isEnabled());
    QTest::keyClick(game, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!saveButton->isEnabled());
}

QTEST_MAIN(TestLevelEditSave)
#include "tst_leveleditsave.moc"
