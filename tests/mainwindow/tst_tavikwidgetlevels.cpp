/*
 * Drives a real main window by its address bar, buttons and modal dialogs, then checks three
 * things: what the window shows, what its page cache holds and what the server process has stored
 * on disk. One server is started and seeded before the first test and shared by the whole run,
 * while the session and its window are built anew around each test. Saved levels therefore stay on
 * the server, so tests that count stored instances after a save work on level pages of their own.
 * Dialogs block the call that opens them, so their answers are set up before the click or key that
 * triggers them. Instance counts tell the revisions and templates apart.
 */
#include "browser/browserwidget.h"
#include "client/clientobject.h"
#include "client/commitwidget.h"
#include "editor/editscene.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "game/gamewidget.h"
#include "game/resultscene.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "mainwindow/pageload.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace WindowFixture;

namespace {

// Looks for a link by its target, which plain text does not contain: walks the text fragments of
// the document block by block and compares the whole href. A link that differs only in the order
// of its query items does not match.
bool hasAnchor(const QTextBrowser *viewer, const QString &href)
{
    const QTextDocument *document = viewer->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorHref() == href)
                return true;
    return false;
}

// Runs the action and rejects a modal dialog it opens; true when one opened. The look
// ends with the action: exec() returns only once its dialog is closed.
bool opensModalDialog(const std::function<void()> &action)
{
    bool opened = false;
    QTimer look;
    look.setInterval(5);
    // The timer fires only while an event loop runs, which is the case inside a dialog's exec().
    // Rejecting the dialog there ends exec(), so action() can return. If the action opens nothing,
    // no QDialog is found and the result stays false.
    QObject::connect(&look, &QTimer::timeout, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    look.start();
    action();
    return opened;
}

// Parses level bytes and returns how many instances they hold, or -1 if they cannot be written out
// or read as a level. As -1 equals no expected count, a broken level fails the comparison instead
// of passing for an empty one.
int instanceCount(const QByteArray &content)
{
    QTemporaryFile file;
    // The reader is given a file name, not this open file, so the bytes must have left the write
    // buffer first: without flush() it could find an empty or cut file.
    if (!file.open() || file.write(content) != content.size() || !file.flush())
        return -1;
    Level level;
    return LevelReader(file.fileName()).read(level) ? int(level.instances.size()) : -1;
}

} // namespace

// Levels in the main window against a real server: played to their end and on to the
// next level, shown as credits, edited, tested and saved, and created from a template.
class TestTavikWidgetLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void levelIsPlayedToItsEndThenTheNextOne();
    void navigationWaitsWhileALevelLoads();
    void creditsListTheFilesOfALevel();
    void levelIsEditedTestedAndSavedTwice();
    void unsavedLevelChangesAreConfirmed();
    void missingLevelIsCreatedFromTemplate();
    void templateIsFetchedWhenThePageCameFromACreationTemplate();
    void closingWhilePlayingKeepsBrowsingGeometry();
    void levelEditorSavesWithCtrlSAndGuardsClosing();
    // Qt Test calls this slot by its _data suffix to get the rows, then runs the test of the same
    // name once for each row.
    void browsingSizeComesBackAfterAResizedGame_data();
    void browsingSizeComesBackAfterAResizedGame();
    void levelDiffIsShownAsAPage();
    void oldRevisionIsPlayedAndSavedAsTheNewRevision();
    void oldRevisionSavedUnchangedBecomesTheNewest();

private:
    void go(const QString &address);
    void openEditor(const QString &pageName);
    void addEnemyInEditor();
    bool saveLevel(const QString &comment);
    // Reads the file that the server process has stored, not the window's cached copy, so a check
    // on it proves that a save has reached the server.
    QByteArray serverPage(const QString &name) const { return readWholeFile(serverFile(*server, name)); }

    // Members are destroyed in reverse order, so this home outlives the seeder, the server and the
    // session declared below it.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerSeeder> seeder;
    std::unique_ptr<WindowSession> session;
    // Comes from session->start() and is valid only as long as that session; it is set to null
    // before the session is reset.
    TavikWidget *window = nullptr;
};

// Runs once before the tests. A failed QVERIFY here returns at once, and Qt Test then runs none of
// the test functions, so they can rely on the pages seeded below.
void TestTavikWidgetLevels::initTestCase()
{
    // Fixes the locale whatever the machine uses, as the tests expect English texts such as "Next
    // level" and a window that starts on en/Homepage.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    seeder = std::make_unique<ServerSeeder>(server->port());
    QVERIFY(seeder->commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder->commit("en/Homepage", "Welcome to the levels.\n"));
    QVERIFY(seeder->commit("en/ship.png", pngBytes(QSize(32, 32), Qt::green)));
    // The >meta pages hold the author names that the credits test looks for; playing a level must
    // not fetch them.
    QVERIFY(seeder->commit("en/ship.png>meta", "The ship\n\n#AUTHOR: Ship Maker\n#LICENSE: GPL\n"));
    QVERIFY(seeder->commit("en/enemy.png", pngBytes(QSize(16, 16), Qt::red)));
    QVERIFY(seeder->commit("en/enemy.png>meta", "The enemy\n\n#AUTHOR: Enemy Maker\n#LICENSE: GPL\n"));
    // The first argument is the number of enemies; with the ship, a level has one instance more:
    // levelFile(1, ...) is read back as 2, levelFile(3, ...) as 4. The second one is the level
    // that follows, and an empty one means that the game ends there.
    QVERIFY(seeder->commit("en/Level1.tvk", levelFile(1, "/en/Level2.tvk")));
    QVERIFY(seeder->commit("en/Level2.tvk", levelFile(2, QByteArray())));
    QVERIFY(seeder->commit("en/Edited.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("en/Guarded.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("en/Shortcuts.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("template.tvk", levelFile(3, QByteArray())));
    // A second commit to the same name makes a new revision and keeps the one before as old0. Here
    // old0 has one enemy and the current revision two; History and Restored below go from one
    // enemy to three.
    QVERIFY(seeder->commit("en/Compared.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("en/Compared.tvk", levelFile(2, QByteArray())));
    QVERIFY(seeder->commit("en/History.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("en/History.tvk", levelFile(3, QByteArray())));
    QVERIFY(seeder->commit("en/Restored.tvk", levelFile(1, QByteArray())));
    QVERIFY(seeder->commit("en/Restored.tvk", levelFile(3, QByteArray())));
    // The server's creation template for missing English levels.
    QVERIFY(seeder->commit("en/create.tvk", levelFile(0, QByteArray())));
}

// Runs before each test function and each data row, and returns only once the home page is shown.
// That page is thus the first history entry, to which leaving a game or an editor leads back.
void TestTavikWidgetLevels::init()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

// Runs after a failed test too, so the next one never starts with a window left in a game or an
// editor.
void TestTavikWidgetLevels::cleanup()
{
    window = nullptr;
    session.reset();
}

// Types the full address of a page and presses Return, as a user would. It does not wait for the
// page: callers follow it with waitForPage or waitForMode, or read the state in between on
// purpose.
void TestTavikWidgetLevels::go(const QString &address)
{
    window->findChild<QLineEdit *>("addressBar")->setText(session->address(address));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
}

// Opens a level for editing and waits for the editor. A QVERIFY that fails in here leaves only
// this helper: the test is marked as failed, but its caller still goes on.
void TestTavikWidgetLevels::openEditor(const QString &pageName)
{
    go(pageName + "?action=edit");
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(window->getCurrentPath(), pageName);
}

// Adds a sprite of the enemy kind where the view is clicked, as the user does.
void TestTavikWidgetLevels::addEnemyInEditor()
{
    // The click lands in the centre of the view each time, so a second call in one test puts
    // another enemy on the same spot. It still counts as an instance of its own: a level of 2 goes
    // to 3, then to 4.
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    game->findChild<EditScene *>()->spriteBarClicked(1);
    QTest::mouseClick(game->viewport(), Qt::LeftButton, Qt::NoModifier, game->viewport()->rect().center());
    game->findChild<EditScene *>()->spriteBarClicked(-1);
}

// Saves with the button and answers the commit dialog; true only if the dialog came up and was
// accepted. With the button disabled, click() does nothing, no dialog opens and the result is
// false, so this also proves that saving was possible.
bool TestTavikWidgetLevels::saveLevel(const QString &comment)
{
    bool answered = false;
    bool accepted = false;
    // Has to come before the click, which returns only after the dialog is closed; by then both
    // flags are set.
    answerNextCommit(comment, &answered, &accepted);
    window->findChild<QPushButton *>("saveButton")->click();
    return answered && accepted;
}

// Follows a whole chain of levels: Level1 names Level2 as its successor, Level2 names none, and
// quitting after it leads home.
void TestTavikWidgetLevels::levelIsPlayedToItsEndThenTheNextOne()
{
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    go("en/Level1.tvk");
    QVERIFY(waitForMode(window, TavikWidget::playing));
    QCOMPARE(window->getCurrentPath(), QString("en/Level1.tvk"));
    QVERIFY(game->isVisible());
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->isVisible());
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
    // Playing needs the images but not their descriptions, so the cache must hold the first and
    // lack the second.
    QVERIFY(window->pageCache().hasLocalCopy("en/ship.png"));
    QVERIFY(window->pageCache().hasLocalCopy("en/enemy.png"));
    QVERIFY(!window->pageCache().hasLocalCopy("en/ship.png>meta"));

    // Nobody steers the ship: the level reaches its end by itself, within at most 20 seconds.
    QVERIFY(QTest::qWaitFor([game] { return game->getGameState() == GameWidget::levelCompleted; }, 20000));
    QCOMPARE(game->scene(), static_cast<QGraphicsScene *>(game->getResultScene()));
    QPushButton *next = game->getResultScene()->playButton();
    QCOMPARE(next->text(), QString("Next level"));
    // Taken before the click, so that going to the next level can be seen to add exactly one entry
    // to the history.
    const int visited = window->getHistory().size();
    next->click();
    QVERIFY(waitForMode(window, TavikWidget::playing));
    QCOMPARE(window->getCurrentPath(), QString("en/Level2.tvk"));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("en/Level2.tvk"));
    QCOMPARE(window->getHistory().size(), visited + 1);
    // Two enemies and the ship: the game has really loaded Level2, not started Level1 with its 2
    // instances again.
    QCOMPARE(game->getLevel()->instances.size(), size_t(3));

    QVERIFY(QTest::qWaitFor([game] { return game->getGameState() == GameWidget::levelCompleted; }, 20000));
    // Level2 was seeded without a following level, so there is nothing for the button to offer.
    QVERIFY(!game->getResultScene()->playButton()->isVisible());
    // Quitting the game leads to the home page.
    game->getResultScene()->quitButton()->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!game->isVisible());
    QVERIFY(window->findChild<BrowserWidget *>("browser")->isVisible());
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "Welcome to the levels."));
}

void TestTavikWidgetLevels::navigationWaitsWhileALevelLoads()
{
    // As soon as the level page arrived, its images are on their way: the window is
    // loading and refuses to go elsewhere.
    int modeWhileLoading = -1;
    // Both values start at -1, which is neither a history size nor the expected mode: if the
    // signal never came, the comparisons below would fail.
    int historyWhileLoading = -1;
    const int visited = window->getHistory().size();
    go("en/Level1.tvk");
    // go() has already started the load when it returns, so it can be caught here before an event
    // loop delivers its end.
    PageLoad *levelPageLoad = window->currentLoad();
    QVERIFY(levelPageLoad);
    // Connected after go() has returned, so it runs after slots connected to this signal earlier.
    // It asks for another page from inside the signal, at the one moment when the page is there
    // and its images are not.
    connect(levelPageLoad, &PageLoad::finished, this, [&] {
        modeWhileLoading = window->getMode();
        window->pageAsked(QUrl(session->address("en/Homepage")));
        historyWhileLoading = window->getHistory().size();
    });
    QVERIFY(waitForMode(window, TavikWidget::playing));
    QCOMPARE(modeWhileLoading, int(TavikWidget::loadingPlay));
    // Only the level itself was added. Had the request for the home page been accepted, the size
    // would be visited + 2.
    QCOMPARE(historyWhileLoading, visited + 1);
    QCOMPARE(window->getCurrentPath(), QString("en/Level1.tvk"));

    // While playing, navigation stops the game.
    go("en/Homepage");
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!window->findChild<GameWidget *>("gameWidget")->isVisible());
}

// Credits are shown as a page of the browser and never start the game, though they come from the
// address of a level.
void TestTavikWidgetLevels::creditsListTheFilesOfALevel()
{
    go("en/Level1.tvk?action=credits");
    QVERIFY(waitForPage(window, "en/Level1.tvk"));
    // In contrast to playing, the credits fetch the description of each image, which is where the
    // author names come from.
    QVERIFY(window->pageCache().hasLocalCopy("en/ship.png>meta"));
    QVERIFY(window->pageCache().hasLocalCopy("en/enemy.png>meta"));
    const QString shown = window->findChild<BrowserWidget *>("browser")->viewer->toPlainText();
    QVERIFY(shown.contains("Credits of the file used in this level"));
    QVERIFY(shown.contains("Ship Maker"));
    QVERIFY(shown.contains("Enemy Maker"));
    QVERIFY(!window->findChild<GameWidget *>("gameWidget")->isVisible());

    // The pencil opens the level itself in the editor, not a template in its place.
    auto *editButton = window->findChild<QPushButton *>("editButton");
    QVERIFY(editButton->isEnabled());
    // A missing level would open the template dialog at this click. The helper would close such a
    // dialog and return true, so the test fails here instead of hanging in it.
    QVERIFY(!opensModalDialog([editButton] { editButton->click(); }));
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(window->getCurrentPath(), QString("en/Level1.tvk"));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("en/Level1.tvk?action=edit"));
    // The ship and one enemy, as seeded for Level1; template.tvk would give 4 sprites and
    // en/create.tvk 1.
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->findChild<EditScene *>()->sprites().size(), 2);
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
}

// Goes through the editor's states on one level: editing, a test stopped by hand, a test that ends
// by itself, two saves in a row, then leaving. The order matters, as the counts build on each
// other: 2 instances seeded, 3 after the first save, 4 after the second.
void TestTavikWidgetLevels::levelIsEditedTestedAndSavedTwice()
{
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    openEditor("en/Edited.tvk");
    QVERIFY(window->isEditing());
    QVERIFY(game->isEditMode());
    QVERIFY(game->isVisible());
    QVERIFY(game->getParameterWidget()->isVisible());
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->isVisible());
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    // In the editor, two browsing buttons change their meaning: refresh starts and stops a test,
    // edit leaves the editor. The icons are the visible sign of it.
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/run.png"));
    QCOMPARE(window->findChild<QPushButton *>("refreshButton")->toolTip(), QString("Test the level"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("editButton")->icon(), ":/images/exit.png"));

    // The refresh button starts a test and ends it.
    window->findChild<QPushButton *>("refreshButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::levelTesting));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/stop.png"));
    QVERIFY(game->isTestMode());
    window->findChild<QPushButton *>("refreshButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/run.png"));
    QVERIFY(!game->isTestMode());
    QVERIFY(game->isEditMode());

    // A test that reaches the end of the level returns to the editor by itself.
    window->findChild<QPushButton *>("refreshButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::levelTesting));
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/run.png"));
    QVERIFY(game->isEditMode());
    // Two tests were run and neither may count as a change, so that the save button's state below
    // comes from the added enemy alone.
    QVERIFY(window->isSaved());

    addEnemyInEditor();
    QVERIFY(window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(saveLevel("one more enemy"));
    QCOMPARE(instanceCount(serverPage("en/Edited.tvk")), 3);
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));

    // Still in the editor: a second change is saved on top of the first one.
    addEnemyInEditor();
    // The window did not reload the level after the first save, so this commit succeeds only if
    // the editor has moved on to the revision it has just made.
    QVERIFY(saveLevel("and another one"));
    QCOMPARE(instanceCount(serverPage("en/Edited.tvk")), 4);

    // Leaving the saved editor asks nothing and goes back one page.
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!window->isEditing());
    QVERIFY(!game->isVisible());
    QVERIFY(!game->getParameterWidget()->isVisible());
    QVERIFY(window->findChild<BrowserWidget *>("browser")->isVisible());
}

// Tries both ways out of the editor, the edit button and the address bar, and checks that Cancel
// keeps the change while "Quit edit mode" drops it.
void TestTavikWidgetLevels::unsavedLevelChangesAreConfirmed()
{
    openEditor("en/Guarded.tvk");
    addEnemyInEditor();
    QVERIFY(!window->isSaved());
    bool answered = false;
    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Cancel")->click(); }, &answered);
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(answered);
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));
    QVERIFY(window->isEditing());
    // The 2 seeded sprites and the unsaved enemy: refusing to leave has not reset the scene.
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->findChild<EditScene *>()->sprites().size(), 3);

    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Cancel")->click(); }, &answered);
    go("en/Homepage");
    QVERIFY(answered);
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));

    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Quit edit mode")->click(); },
                                 &answered);
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(answered);
    QVERIFY(waitForPage(window, "en/Homepage"));
    // Saved means here that no change is pending: the enemy was thrown away, and the server still
    // holds the 2 seeded instances.
    QVERIFY(window->isSaved());
    QCOMPARE(instanceCount(serverPage("en/Guarded.tvk")), 2);
}

void TestTavikWidgetLevels::missingLevelIsCreatedFromTemplate()
{
    // No creation template answers for "de/": the level does not exist.
    go("de/New_level.tvk");
    // A page that does not exist still becomes the current one, with a text that says so, and the
    // edit button then offers to create it.
    QVERIFY(waitForPage(window, "de/New_level.tvk"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "does not exist yet"));
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());

    QString title;
    bool answered = false;
    // The handler runs while the dialog is open. It copies the title out so that it can be
    // compared once the click has returned.
    answerNextModal<SimpleDialogWidget>(
        [&title](SimpleDialogWidget *dialog) {
            title = dialog->windowTitle();
            QCOMPARE(dialog->text(), QString("template.tvk"));
            dialog->accept();
        },
        &answered);
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(answered);
    QCOMPARE(title, QString("Create a new level from a template"));
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(window->getCurrentPath(), QString("de/New_level.tvk"));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("de/New_level.tvk?createFrom=template.tvk"));
    // Three enemies and the ship, as seeded in template.tvk: the new level starts as a copy of the
    // template.
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->findChild<EditScene *>()->sprites().size(), 4);

    addEnemyInEditor();
    QVERIFY(saveLevel("a new level"));
    QCOMPARE(instanceCount(serverPage("de/New_level.tvk")), 5);
    // Saved, it is a level of its own: its address no longer names the template.
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("de/New_level.tvk?action=edit"));
    QVERIFY(!serverPage("template.tvk").isEmpty());
    // The save went to the new name, with 5 instances, and left the template at its 4.
    QCOMPARE(instanceCount(serverPage("template.tvk")), 4);
}

void TestTavikWidgetLevels::templateIsFetchedWhenThePageCameFromACreationTemplate()
{
    // The server answers the missing English level with its creation template, yet the
    // editor opens the template that the address asks for.
    go("en/Fresh.tvk?createFrom=template.tvk");
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(window->getCurrentPath(), QString("en/Fresh.tvk"));
    QVERIFY(window->pageCache().hasLocalCopy("template.tvk"));
    // The count shows which template was opened: template.tvk has 4 instances, en/create.tvk, the
    // server's own answer for this name, only 1.
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->findChild<EditScene *>()->sprites().size(), 4);

    addEnemyInEditor();
    QVERIFY(saveLevel("from the template"));
    QCOMPARE(instanceCount(serverPage("en/Fresh.tvk")), 5);
}

// Closes the window during a game, then starts a second session with the settings written by the
// first, to see which size was remembered.
void TestTavikWidgetLevels::closingWhilePlayingKeepsBrowsingGeometry()
{
    window->resize(720, 540);
    // The window system may apply a resize later, so the size is awaited rather than read at once.
    QVERIFY(QTest::qWaitFor([this] { return window->size() == QSize(720, 540); }, 5000));
    go("en/Level1.tvk");
    QVERIFY(waitForMode(window, TavikWidget::playing));
    // Makes the test meaningful: only if the game has changed the size can the restored one be
    // told from the size at closing.
    QVERIFY(window->size() != QSize(720, 540));
    window->close();
    const QByteArray settings = readWholeFile(TavikWidget::settingsFilePath());
    QVERIFY(!settings.isEmpty());

    // The settings are carried over by hand: read before the first session ends, and written back
    // after the second one exists but before start() returns its window.
    window = nullptr;
    session.reset();
    session = std::make_unique<WindowSession>(server->port());
    QVERIFY(writeWholeFile(TavikWidget::settingsFilePath(), settings));
    window = session->start();
    QCOMPARE(window->size(), QSize(720, 540));
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetLevels::levelEditorSavesWithCtrlSAndGuardsClosing()
{
    // Keyboard shortcuts need an active window; without this wait, Ctrl+S could be lost.
    QVERIFY(QTest::qWaitForWindowActive(window));
    openEditor("en/Shortcuts.tvk");
    addEnemyInEditor();
    bool answered = false;
    answerNextCommit("saved by Ctrl+S", &answered);
    QTest::keyClick(window->findChild<GameWidget *>("gameWidget"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answered);
    QTRY_VERIFY(window->isSaved());
    QCOMPARE(instanceCount(serverPage("en/Shortcuts.tvk")), 3);

    // Closing the window with unsaved changes asks; Cancel keeps it open and editing.
    addEnemyInEditor();
    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Cancel")->click(); }, &answered);
    // close() returns false when the window refuses to close, which is what Cancel has to lead to.
    QVERIFY(!window->close());
    QVERIFY(answered);
    QVERIFY(window->isVisible());
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));
    // 2 seeded, 1 saved by Ctrl+S and 1 unsaved make 4, while the server stays at 3 to the end.
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->findChild<EditScene *>()->sprites().size(), 4);
    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Quit edit mode")->click(); },
                                 &answered);
    QVERIFY(window->close());
    QVERIFY(answered);
    QCOMPARE(instanceCount(serverPage("en/Shortcuts.tvk")), 3);
}

// The column names and types must match the QFETCH lines of the test.
void TestTavikWidgetLevels::browsingSizeComesBackAfterAResizedGame_data()
{
    QTest::addColumn<bool>("inEditor");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("played, resized, then quit") << false << false;
    QTest::newRow("played, maximized, then quit") << false << true;
    QTest::newRow("test-played in the editor, resized, then left") << true << false;
}

// The window takes the game's size while a level is played; whatever size the user gave
// it meanwhile, browsing goes on at the size the pages had.
void TestTavikWidgetLevels::browsingSizeComesBackAfterAResizedGame()
{
    QFETCH(bool, inEditor);
    QFETCH(bool, maximized);
    const QSize browsingSize(760, 600);
    window->resize(browsingSize);
    QVERIFY(QTest::qWaitFor([this, browsingSize] { return window->size() == browsingSize; }, 5000));
    if (inEditor) {
        openEditor("en/Edited.tvk");
        window->findChild<QPushButton *>("refreshButton")->click();
        QCOMPARE(window->getMode(), int(TavikWidget::levelTesting));
    } else {
        go("en/Level2.tvk");
        QVERIFY(waitForMode(window, TavikWidget::playing));
    }
    if (maximized) {
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
    } else {
        // Measured from the size the window has during the game, so the resize is a real change
        // whatever that size is.
        const QSize resized = window->size() + QSize(150, 90);
        window->resize(resized);
        QVERIFY(QTest::qWaitFor([this, resized] { return window->size() == resized; }, 5000));
    }

    if (inEditor) {
        // Leaves the editor straight from the running test; as nothing was changed, no question
        // comes up.
        window->findChild<QPushButton *>("editButton")->click();
    } else {
        GameWidget *game = window->findChild<GameWidget *>("gameWidget");
        QVERIFY(QTest::qWaitFor([game] { return game->getGameState() == GameWidget::levelCompleted; }, 20000));
        game->getResultScene()->quitButton()->click();
    }
    QVERIFY(waitForPage(window, "en/Homepage"));
    // Retries, as the window may get its old size only some time after the page is shown.
    QTRY_COMPARE(window->size(), browsingSize);
}

// The comparison of two revisions of a level is a page of the browser, not a game.
void TestTavikWidgetLevels::levelDiffIsShownAsAPage()
{
    // Compares the current revision, two enemies, with revision 0, one enemy: the difference is a
    // single added sprite.
    go("en/Compared.tvk?diffWith=0");
    QVERIFY(waitForPage(window, "en/Compared.tvk"));
    QCOMPARE(window->getMode(), int(TavikWidget::browsing));
    QVERIFY(!window->findChild<GameWidget *>("gameWidget")->isVisible());
    const QTextBrowser *viewer = window->findChild<BrowserWidget *>("browser")->viewer;
    QVERIFY(viewer->toPlainText().contains("Added sprites: kind 1 at (-210, -100)"));
    QVERIFY(hasAnchor(viewer, "/en/Compared.tvk?diffWith=0&diffAs=text"));
}

void TestTavikWidgetLevels::oldRevisionIsPlayedAndSavedAsTheNewRevision()
{
    GameWidget *game = window->findChild<GameWidget *>("gameWidget");
    BrowserWidget *browser = window->findChild<BrowserWidget *>("browser");
    go("en/History.tvk>log");
    QVERIFY(waitForPage(window, "en/History.tvk>log"));
    // Revisions are counted from the oldest, so old0 is the first commit, with one enemy, whatever
    // has been saved since.
    const QString play = "/en/History.tvk>old0?action=play";
    const QString edit = "/en/History.tvk>old0?action=edit";
    QVERIFY(hasAnchor(browser->viewer, play));
    QVERIFY(hasAnchor(browser->viewer, edit));

    // The first revision plays with the images it names, to its end.
    emit browser->viewer->anchorClicked(QUrl(play));
    QVERIFY(waitForMode(window, TavikWidget::playing));
    // 2 instances mean the first revision; the current one has 4 at this point.
    QCOMPARE(game->getLevel()->instances.size(), size_t(2));
    QVERIFY(window->pageCache().hasLocalCopy("en/enemy.png"));
    QVERIFY(QTest::qWaitFor([game] { return game->getGameState() == GameWidget::levelCompleted; }, 20000));

    // The window holds the current revision when another one is saved by someone else:
    // the save from the editor has to be based on the newest one.
    go("en/History.tvk");
    QVERIFY(waitForMode(window, TavikWidget::playing));
    // Commits past the window, which has just loaded the revision with 4 instances. The page now
    // has three revisions, of 2, 4 and 1 instances.
    QVERIFY(seeder->commit("en/History.tvk", levelFile(0, QByteArray())));
    go("en/History.tvk>log");
    QVERIFY(waitForPage(window, "en/History.tvk>log"));
    emit browser->viewer->anchorClicked(QUrl(edit));
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QCOMPARE(game->getLevel()->instances.size(), size_t(2));

    // Saved, the first revision with one more enemy becomes the level's newest revision.
    addEnemyInEditor();
    QVERIFY(saveLevel("back to one enemy, plus one"));
    // The first revision's 2 instances plus the new enemy. The save replaces nothing: the former
    // revisions, of 4 and 1 instances, are kept as old1 and old2.
    QCOMPARE(instanceCount(serverPage("en/History.tvk")), 3);
    QCOMPARE(instanceCount(readWholeFile(serverFile(*server, "en/History.tvk", "old1"))), 4);
    QCOMPARE(instanceCount(readWholeFile(serverFile(*server, "en/History.tvk", "old2"))), 1);
    QVERIFY(readWholeFile(serverFile(*server, "en/History.tvk", "log")).contains("back to one enemy, plus one"));
}

// An old revision differs from the newest one as it is: it may be saved without a change,
// and once saved the window is at the level's own address.
void TestTavikWidgetLevels::oldRevisionSavedUnchangedBecomesTheNewest()
{
    go("en/Restored.tvk>log");
    QVERIFY(waitForPage(window, "en/Restored.tvk>log"));
    emit window->findChild<BrowserWidget *>("browser")->viewer->anchorClicked(QUrl("/en/Restored.tvk>old0?action=edit"));
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    auto *saveButton = window->findChild<QPushButton *>("saveButton");
    // Enabled without any change, unlike in the editor of a current revision, where the button
    // waits for one.
    QVERIFY(saveButton->isEnabled());

    QVERIFY(saveLevel("the first revision again"));
    QCOMPARE(instanceCount(serverPage("en/Restored.tvk")), 2);
    // The revision with three enemies, the newest until this save, has moved into the history as
    // old1.
    QCOMPARE(instanceCount(readWholeFile(serverFile(*server, "en/Restored.tvk", "old1"))), 4);
    QVERIFY(!saveButton->isEnabled());
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));
    const QString levelAddress = session->address("en/Restored.tvk?action=edit");
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), levelAddress);
    QCOMPARE(window->getCurrentPath(), QString("en/Restored.tvk"));
    // The current history entry must name the level too, so that coming back to it does not open
    // the old revision again.
    QCOMPARE(window->getHistory().at(window->getHistoryIndex()), QUrl(levelAddress));
}

// Provides main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTavikWidgetLevels)
#include "tst_tavikwidgetlevels.moc"
