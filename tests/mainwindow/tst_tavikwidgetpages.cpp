/*
 * Drives the main window through its own widgets and checks each step both in the window and in
 * the files the server process keeps. One server is started and filled with pages before the first
 * test and serves the whole run, while the window session is made and dropped around each test.
 * What a test saves therefore stays on the server, so tests that save work on pages no other test
 * opens. Loading is asynchronous, so a test waits for the page name before it looks at the
 * contents. A dialog blocks the click that opens it, so its answer is armed before that click.
 */
#include "browser/browserwidget.h"
#include "client/clientobject.h"
#include "client/commitwidget.h"
#include "client/loginwidget.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "tcprelay.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

// Browsing, editing and every commit of the main window, against a real server process:
// each test starts a window at the home page in a fresh HOME and working directory.
class TestTavikWidgetPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order they are declared. It calls initTestCase() once
    // and init() and cleanup() around each test function, or around each data row where there is a
    // _data() slot.
    void initTestCase();
    void init();
    void cleanup();
    void homePageThenClickedLink();
    void historyGoesBackAndForthAndDropsForwardEntries();
    void editedPageIsSavedAndShownAgain();
    void unsavedChangesAreConfirmedBeforeLeaving();
    void missingPagesAreCreated();
    void namesWithSpacesAreTheStoredPage();
    void uploadLeadsToMetaPage();
    void renameThenDeleteToTrash();
    void deletedPageIsMadeAgain();
    void revertAddressOpensRevertDialog();
    void metaPageAndLocalCopy();
    void personalPage();
    void unreachableServerKeepsEdits();
    void onlyTextPagesAreEditedAsText_data();
    void onlyTextPagesAreEditedAsText();
    void closingWithUnsavedChangesAsks();
    void addressBarShowsPageNamesAsTyped();
    void keyboardShortcuts();
    void backRestoresScrollPosition();

private:
    // These helpers are not slots, so Qt Test does not run them as tests. A failed QVERIFY in one
    // of them returns from the helper alone; a caller that must stop as well has to ask
    // QTest::currentTestFailed().
    void go(const QString &pageName);
    void startEditing(const QString &pageName);
    bool saveWithComment(const QString &comment);
    void createMissingPage(const QString &name, const QString &text);
    void logInAsAdmin();
    // The rendered text of the page, without markup, so tests look for a part of it with
    // contains() and leave exact comparisons to serverPage().
    QString shownText() const { return window->findChild<BrowserWidget *>("browser")->viewer->toPlainText(); }
    // Reads the stored file past the window and its cache. Tests take an empty result to mean that
    // the page is gone, which works because the pages they check this way had text.
    QByteArray serverPage(const QString &name) const { return readWholeFile(serverFile(*server, name)); }

    // Members are destroyed in reverse order: the session goes first, then the seeder, the server
    // and last the home made before them. Keep this order when adding a member that depends on
    // another.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerSeeder> seeder;
    std::unique_ptr<WindowSession> session;
    // Comes from session->start() and is not deleted here; it is valid between init() and
    // cleanup().
    TavikWidget *window = nullptr;
};

void TestTavikWidgetPages::initTestCase()
{
    // Tests compare English texts such as "Stop edition", so the default locale is set here and
    // not taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    // A failure in initTestCase() keeps the tests from running; the output of the server is put in
    // the message to show why it did not start.
    QVERIFY2(server->start(), qPrintable(server->output()));
    seeder = std::make_unique<ServerSeeder>(server->port());
    // logInAsAdmin() types this same name and password, so they must be changed together.
    QVERIFY(seeder->createUser("Admin", "adminsecret"));
    QVERIFY(seeder->commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder->commit("en/Homepage", "Welcome to the test server.\n[[Second page]]\n"));
    // Gives for example the page en/Guarded with "Text of Guarded" and a newline. Tests compare
    // this text to the byte after typing into it.
    for (const char *name : {"Second_page", "Third", "Fourth", "Editable", "Guarded", "Shortcuts"})
        QVERIFY(seeder->commit(QString("en/") + name, QByteArray("Text of ") + name + '\n'));
    // The text that missingPagesAreCreated() expects in the editor for a missing ".html" page.
    QVERIFY(seeder->commit("en/create.html", "Template text\n"));
    // Five commits of one page make a history to revert in. Revisions count from 0, so revision 3
    // holds "version 3" and the newest one "version 4"; revertAddressOpensRevertDialog() relies on
    // that match.
    for (int revision = 0; revision < 5; ++revision)
        QVERIFY(seeder->commit("en/Revisions", "version " + QByteArray::number(revision) + '\n'));
    QVERIFY(seeder->commit("en/To_rename", "Page with a bad name\n"));
    QVERIFY(seeder->commit("en/picture.png", pngBytes(QSize(8, 8), Qt::blue)));
    QVERIFY(seeder->commit("en/picture.png>meta", "A blue square\n"));
    // The length is given because the data has zero bytes in it: 4 + 1 + 3 + 4 = 12. Without it
    // the array would end at the first zero, after five bytes.
    QVERIFY(seeder->commit("en/sound.wav", QByteArray("RIFF\x24\0\0\0WAVE", 12)));
    // 300 lines, each followed by an empty one, make the page long enough for the scroll range
    // above 1000 that backRestoresScrollPosition() waits for.
    QByteArray longText;
    for (int line = 0; line < 300; ++line)
        longText += "Line " + QByteArray::number(line) + "\n\n";
    QVERIFY(seeder->commit("en/Long", longText));
}

void TestTavikWidgetPages::init()
{
    // A new session for each test means a new history, cache and login state, while pages on the
    // server remain from earlier tests.
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    // Waiting here gives each test the home page as history entry 0, which the expected history
    // sizes count in.
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetPages::cleanup()
{
    // This also runs after a test that stopped at a failed check. The pointer is cleared before
    // the session it came from is dropped, so it does not dangle.
    window = nullptr;
    session.reset();
}

// Opens a page as a user does, by address and Enter. The window must report exactly the name
// passed in, so a name with spaces, which the window changes, cannot go through here.
void TestTavikWidgetPages::go(const QString &pageName)
{
    window->findChild<QLineEdit *>("addressBar")->setText(session->address(pageName));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    // When the wait runs out, the message shows the page the window is at instead.
    QVERIFY2(waitForPage(window, pageName), qPrintable(window->getCurrentPath()));
}

void TestTavikWidgetPages::startEditing(const QString &pageName)
{
    go(pageName);
    // click() on a disabled button does nothing, so this check tells a page that may not be edited
    // from a button that fails to start the edit mode.
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
    window->findChild<QPushButton *>("editButton")->click();
    // The enumerator is cast to int so that both sides of QCOMPARE have the same type.
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QVERIFY(window->isEditing());
}

// Answers the save dialog that the save button opens; true when it was accepted.
bool TestTavikWidgetPages::saveWithComment(const QString &comment)
{
    bool answered = false;
    answerNextCommit(comment, &answered);
    // The save dialog is modal, so click() returns after the dialog has been dealt with. That is
    // why the flag can be a local variable and can be read right after the click.
    window->findChild<QPushButton *>("saveButton")->click();
    return answered;
}

// The login belongs to the window, so a test that needs it logs in again. The two checks tell a
// dialog that did not open from a login that was refused.
void TestTavikWidgetPages::logInAsAdmin()
{
    bool answered = false;
    answerNextModal<LoginWidget>(
        [](LoginWidget *dialog) {
            dialog->userNameEdit->setText("Admin");
            dialog->passwordEdit->setText("adminsecret");
            dialog->loginButton->click();
        },
        &answered);
    window->findChild<QAction *>("loginAction")->trigger();
    QVERIFY(answered);
    // Checked without a wait: the login has to be complete when the dialog closes.
    QVERIFY(window->isLoggedIn());
}

void TestTavikWidgetPages::homePageThenClickedLink()
{
    QVERIFY(shownText().contains("Welcome to the test server."));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->pageExists);
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->isVisible());

    // A relative link with a space, as the page view hands it on.
    emit window->findChild<BrowserWidget *>("browser")->viewer->anchorClicked(QUrl("Second page"));
    // The link is resolved against the page shown: from en/Homepage, "Second page" leads to
    // en/Second_page.
    QVERIFY(waitForPage(window, "en/Second_page"));
    QVERIFY(shownText().contains("Text of Second_page"));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("en/Second_page"));
    // The home page from init() and the clicked page. The window is at the last entry, so there is
    // a way back and none forward.
    QCOMPARE(window->getHistory().size(), 2);
    QVERIFY(window->findChild<QPushButton *>("backButton")->isEnabled());
    QVERIFY(!window->findChild<QPushButton *>("forwardButton")->isEnabled());
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
}

void TestTavikWidgetPages::historyGoesBackAndForthAndDropsForwardEntries()
{
    const QUrl home(session->address("en/Homepage"));
    const QUrl second(session->address("en/Second_page"));
    const QUrl third(session->address("en/Third"));
    const QUrl fourth(session->address("en/Fourth"));
    go("en/Second_page");
    go("en/Third");
    go("en/Fourth");
    // Entries are numbered from 0, so the window now stands at index 3, on en/Fourth. The steps
    // below move that index and leave the list alone.
    QCOMPARE(window->getHistory(), QList<QUrl>({home, second, third, fourth}));

    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Third"));
    QVERIFY(shownText().contains("Text of Third"));
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Second_page"));
    // Two steps back from index 3.
    QCOMPARE(window->getHistoryIndex(), 1);
    QVERIFY(window->findChild<QPushButton *>("forwardButton")->isEnabled());
    window->findChild<QPushButton *>("forwardButton")->click();
    QVERIFY(waitForPage(window, "en/Third"));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), third.toString());
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Second_page"));
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!window->findChild<QPushButton *>("backButton")->isEnabled());
    // The button is disabled at the first entry, so this click must do nothing and the index stays
    // 0.
    window->findChild<QPushButton *>("backButton")->click();
    QCOMPARE(window->getHistoryIndex(), 0);
    window->findChild<QPushButton *>("forwardButton")->click();
    QVERIFY(waitForPage(window, "en/Second_page"));
    // Going back and forth has added nothing and removed nothing.
    QCOMPARE(window->getHistory().size(), 4);

    // A new page from the middle of the history drops the entries after it.
    go("en/Fourth");
    // The window stood at index 1. The entries for en/Third and en/Fourth after it are dropped,
    // then en/Fourth is added at index 2.
    QCOMPARE(window->getHistory(), QList<QUrl>({home, second, fourth}));
    QVERIFY(!window->findChild<QPushButton *>("forwardButton")->isEnabled());
    window->findChild<QPushButton *>("forwardButton")->click();
    QCOMPARE(window->getHistoryIndex(), 2);

    // The same address again, by Enter or by the refresh button, is a new entry.
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY(waitForPage(window, "en/Fourth"));
    window->findChild<QPushButton *>("refreshButton")->click();
    QVERIFY(waitForPage(window, "en/Fourth"));
    // Three entries plus one for Enter and one for the refresh button. Equal neighbours are not
    // merged.
    QCOMPARE(window->getHistory(), QList<QUrl>({home, second, fourth, fourth, fourth}));

    // Typing in the address bar turns the refresh button into "go".
    QTest::keyClicks(window->findChild<QLineEdit *>("addressBar"), "x");
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/forwardarrow.png"));
    // Replaces the address with the stray "x" by a whole one; the button then opens what the bar
    // holds and does not reload the page shown.
    window->findChild<QLineEdit *>("addressBar")->setText(third.toString());
    window->findChild<QPushButton *>("refreshButton")->click();
    QVERIFY(waitForPage(window, "en/Third"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/refresh.png"));
}

void TestTavikWidgetPages::editedPageIsSavedAndShownAgain()
{
    startEditing("en/Editable");
    // The editor is the same widget across page loads, so this pointer serves for the second edit
    // below too.
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QVERIFY(editor->isVisible());
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->viewer->isVisible());
    QCOMPARE(editor->toPlainText(), QString("Text of Editable\n"));
    // Nothing has been changed yet, so there is nothing to save.
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(sameIcon(window->findChild<QPushButton *>("editButton")->icon(), ":/images/exit.png"));
    QCOMPARE(window->findChild<QPushButton *>("editButton")->toolTip(), QString("Stop edition"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/preview.png"));
    QCOMPARE(window->findChild<QPushButton *>("refreshButton")->toolTip(), QString("Preview"));

    // Typing goes in at the cursor, which starts at the top of the text. Moved to the end, it
    // stands after the last newline, so the new words form a line of their own.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "More text.");
    QVERIFY(window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(!window->isSaved());

    // The preview shows the edited text above the editor.
    window->findChild<QPushButton *>("refreshButton")->click();
    // A preview leaves neither the edit mode nor the edited text; it merely makes the view visible
    // together with the editor.
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->isVisible());
    QVERIFY(editor->isVisible());
    QVERIFY(shownText().contains("More text."));

    QVERIFY(saveWithComment("my edit"));
    QVERIFY(waitForPage(window, "en/Editable"));
    // The bytes are stored as typed: no newline is added after the last line.
    QCOMPARE(serverPage("en/Editable"), QByteArray("Text of Editable\nMore text."));
    QVERIFY(readWholeFile(serverFile(*server, "en/Editable", "log")).contains("my edit"));
    QVERIFY(!window->isEditing());
    QVERIFY(window->isSaved());
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(!editor->isVisible());
    QVERIFY(shownText().contains("More text."));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("editButton")->icon(), ":/images/edit.png"));
    QCOMPARE(window->findChild<QPushButton *>("editButton")->toolTip(), QString("Start edition"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("refreshButton")->icon(), ":/images/refresh.png"));
    // The home page and this page: showing the page again after a save adds no entry, unlike a
    // refresh.
    QCOMPARE(window->getHistory().size(), 2);

    // A second edit starts from the saved revision and is accepted too.
    window->findChild<QPushButton *>("editButton")->click();
    QCOMPARE(editor->toPlainText(), QString("Text of Editable\nMore text."));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, " Again.");
    QVERIFY(saveWithComment("second edit"));
    QVERIFY(waitForPage(window, "en/Editable"));
    QCOMPARE(serverPage("en/Editable"), QByteArray("Text of Editable\nMore text. Again."));
}

void TestTavikWidgetPages::unsavedChangesAreConfirmedBeforeLeaving()
{
    startEditing("en/Guarded");
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QTest::keyClicks(editor, "Unsaved ");
    // Taken before the attempt to leave, to show afterwards that a cancelled attempt left no entry
    // behind.
    const QList<QUrl> history = window->getHistory();

    QString title;
    QString text;
    bool answered = false;
    answerNextModal<QMessageBox>(
        [&title, &text](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            QVERIFY(buttonWithText(box, "Quit edit mode"));
            // Enter and Escape must end at the same button, so that neither key does something the
            // other does not.
            QCOMPARE(box->escapeButton(), box->defaultButton());
            buttonWithText(box, "Cancel")->click();
        },
        &answered);
    emit window->findChild<BrowserWidget *>("browser")->viewer->anchorClicked(QUrl("Second page"));
    QVERIFY(answered);
    QCOMPARE(title, QString("Confirmation"));
    QCOMPARE(text, QString("Your changes have not been saved.\nDo you really want to quit the edit mode ?"));
    // Cancel has to leave everything as it was: mode, path, history, the typed text and the save
    // button.
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QVERIFY(window->isEditing());
    QCOMPARE(window->getCurrentPath(), QString("en/Guarded"));
    QCOMPARE(window->getHistory(), history);
    QCOMPARE(editor->toPlainText(), QString("Unsaved Text of Guarded\n"));
    QVERIFY(window->findChild<QPushButton *>("saveButton")->isEnabled());

    // Leaving edit mode by its button asks too; agreeing shows the page as it was.
    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Quit edit mode")->click(); },
                                 &answered);
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(answered);
    QCOMPARE(window->getMode(), int(TavikWidget::browsing));
    QVERIFY(!window->isEditing());
    QVERIFY(window->isSaved());
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    QVERIFY(!editor->isVisible());
    QVERIFY(shownText().contains("Text of Guarded"));
    // The typed text did not reach the server. closingWithUnsavedChangesAsks() edits this page too
    // and expects its seeded text.
    QCOMPARE(serverPage("en/Guarded"), QByteArray("Text of Guarded\n"));

    // Without changes nothing is asked.
    window->findChild<QPushButton *>("editButton")->click();
    // No answer is armed this time, so a confirmation box would be left standing and the page
    // would not change.
    emit window->findChild<BrowserWidget *>("browser")->viewer->anchorClicked(QUrl("Second page"));
    QVERIFY(waitForPage(window, "en/Second_page"));
    QVERIFY(!window->isEditing());
}

// A name with spaces is the page a save of it stores: the window asks, shows and caches
// that page, and opening the name again shows what was saved.
void TestTavikWidgetPages::namesWithSpacesAreTheStoredPage()
{
    // pageAsked() is called directly because go() would wait for the name with spaces, while the
    // window reports en/MySpacedPage. An address loses its spaces here, whereas the link "Second
    // page" gets an underscore.
    window->pageAsked(QUrl(session->address("en/My Spaced Page")));
    QVERIFY2(waitForPage(window, "en/MySpacedPage"), qPrintable(window->getCurrentPath()));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session->address("en/MySpacedPage"));
    window->findChild<QPushButton *>("editButton")->click();
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, "Spaced text");
    QVERIFY(saveWithComment("spaced"));
    QVERIFY(waitForPage(window, "en/MySpacedPage"));
    QCOMPARE(serverPage("en/MySpacedPage"), QByteArray("Spaced text"));

    // Leaves the page first, so that opening it by the spaced name is a real second visit.
    go("en/Homepage");
    window->pageAsked(QUrl(session->address("en/My Spaced Page")));
    QVERIFY2(waitForPage(window, "en/MySpacedPage"), qPrintable(window->getCurrentPath()));
    QVERIFY(shownText().contains("Spaced text"));
    // The cache knows the page by its stored name, not by the name that was asked for.
    QVERIFY(window->pageCache().hasLocalCopy("en/MySpacedPage"));
}

void TestTavikWidgetPages::missingPagesAreCreated()
{
    // A missing ".html" page comes with the server's creation template.
    startEditing("en/Brand_new.html");
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QCOMPARE(editor->toPlainText(), QString("Template text\n"));
    // The first key typed replaces the selection, so nothing of the template is left in the saved
    // page.
    editor->selectAll();
    QTest::keyClicks(editor, "Made from the template");
    QVERIFY(saveWithComment("new page"));
    QVERIFY(waitForPage(window, "en/Brand_new.html"));
    QCOMPARE(serverPage("en/Brand_new.html"), QByteArray("Made from the template"));
    QVERIFY(shownText().contains("Made from the template"));

    // Any other missing page shows that it does not exist yet, and may be created.
    go("en/Nothing_here");
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->pageExists);
    QVERIFY(shownText().contains("does not exist yet"));
    QVERIFY(shownText().contains("You can create it by starting the edition."));
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(editor->isVisible());
    // The notice in the page view is not page text and must not turn up in the editor, or it would
    // be saved with the page.
    QVERIFY(editor->toPlainText().isEmpty());
    QTest::keyClicks(editor, "A fresh page");
    QVERIFY(saveWithComment("created"));
    QVERIFY(waitForPage(window, "en/Nothing_here"));
    QCOMPARE(serverPage("en/Nothing_here"), QByteArray("A fresh page"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->pageExists);
    QVERIFY(shownText().contains("A fresh page"));

    // A page that may not be edited cannot be created either.
    go("virtual/Nothing");
    // No edit button and no invitation to create: the notice for a missing page depends on whether
    // the page may be edited.
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
    QVERIFY(!shownText().contains("You can create it"));
}

void TestTavikWidgetPages::uploadLeadsToMetaPage()
{
    const QByteArray picture = pngBytes(QSize(16, 16), Qt::red);
    const QString localFile = QDir::homePath() + "/ship.png";
    QVERIFY(writeWholeFile(localFile, picture));
    bool answered = false;
    answerNextModal<CommitWidget>(
        [localFile](CommitWidget *dialog) {
            // Hands over the path directly, without a file dialog. The target is called pic.png
            // and the local file ship.png, so the checks below show that the typed name is the one
            // used.
            dialog->useChosenFile(localFile);
            dialog->targetNameEdit->setText("en/pic.png");
            dialog->commentEdit->setText("a red square");
            dialog->authorEdit->setText("Anna Artist");
            dialog->licenseEdit->setText("CC-BY-SA");
            dialog->commitButton->click();
        },
        &answered);
    window->findChild<QAction *>("uploadAction")->trigger();
    QVERIFY(answered);
    // After an upload the window shows the meta page of the file, not the file itself.
    QVERIFY(waitForPage(window, "en/pic.png>meta"));
    QCOMPARE(serverPage("en/pic.png"), picture);
    // The meta text is put together from the dialog: the comment, an empty line, then one line
    // each for author and licence.
    QCOMPARE(readWholeFile(serverFile(*server, "en/pic.png", "meta")), QByteArray("a red square\n\n#AUTHOR: Anna Artist\n#LICENSE: CC-BY-SA\n"));
    QVERIFY(shownText().contains("Anna Artist"));
    // The window is already at a meta page, so the action that leads to one is hidden.
    QVERIFY(!window->findChild<QAction *>("viewMetaAction")->isVisible());
}

void TestTavikWidgetPages::renameThenDeleteToTrash()
{
    go("en/To_rename");
    // An anonymous user may not delete: the dialog shows the refusal and stays open.
    QString refusal;
    bool answered = false;
    answerNextModal<CommitWidget>(
        [&refusal](CommitWidget *dialog) {
            dialog->commentEdit->setText("not allowed");
            dialog->commitButton->click();
            // click() returns before the server has answered, so the handler polls the label for
            // up to 10 seconds.
            const bool refused = QTest::qWaitFor([dialog] { return !dialog->errorLabel->text().isEmpty(); }, 10000);
            refusal = dialog->errorLabel->text();
            // The dialog is closed before the check. A failed QVERIFY returns from the handler at
            // once and would leave the modal dialog open with the test waiting behind it.
            dialog->reject();
            QVERIFY(refused);
        },
        &answered);
    window->findChild<QAction *>("deleteAction")->trigger();
    QVERIFY(answered);
    QCOMPARE(refusal, QString("File delete failed. You are not logged in."));
    QCOMPARE(window->getCurrentPath(), QString("en/To_rename"));
    QVERIFY(!serverPage("en/To_rename").isEmpty());

    logInAsAdmin();
    answerNextModal<CommitWidget>(
        [](CommitWidget *dialog) {
            dialog->targetNameEdit->setText("en/Good name");
            dialog->commentEdit->setText("a better name");
            dialog->commitButton->click();
        },
        &answered);
    window->findChild<QAction *>("renameAction")->trigger();
    QVERIFY(answered);
    // In the target of a rename the space becomes an underscore: "en/Good name" is stored as
    // en/Good_name.
    QVERIFY(waitForPage(window, "en/Good_name"));
    QVERIFY(shownText().contains("Page with a bad name"));
    QCOMPARE(serverPage("en/Good_name"), QByteArray("Page with a bad name\n"));
    QVERIFY(serverPage("en/To_rename").isEmpty());
    // The new page's log names the user who was logged in when it was renamed.
    QVERIFY(readWholeFile(serverFile(*server, "en/Good_name", "log")).contains("Admin"));

    answerNextCommit("no longer needed", &answered);
    window->findChild<QAction *>("deleteAction")->trigger();
    QVERIFY(answered);
    // Deleting moves the page: its full name is kept below trash/, and the window follows it
    // there.
    QVERIFY(waitForPage(window, "trash/en/Good_name"));
    QVERIFY(serverPage("en/Good_name").isEmpty());
    QCOMPARE(serverPage("trash/en/Good_name"), QByteArray("Page with a bad name\n"));
    QVERIFY(shownText().contains("Page with a bad name"));
    // Even with Admin logged in, a page in the trash cannot be edited.
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
}

// The client's copy of the deleted page is no base for the page made again.
void TestTavikWidgetPages::deletedPageIsMadeAgain()
{
    // Deleting needs a login, as renameThenDeleteToTrash() shows.
    logInAsAdmin();
    createMissingPage("en/Twice", "First life");
    // A failed check in the helper has ended the helper alone, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    bool answered = false;
    bool accepted = false;
    // The third argument tells an accepted dialog from one that was merely answered, for example
    // with a refusal.
    answerNextCommit("deleted", &answered, &accepted);
    window->findChild<QAction *>("deleteAction")->trigger();
    QVERIFY(answered);
    QVERIFY(accepted);
    QVERIFY(waitForPage(window, "trash/en/Twice"));
    QVERIFY(serverPage("en/Twice").isEmpty());

    // The same helper runs again, so the deleted page must look just like one that never existed,
    // with no copy in the cache and an empty editor.
    createMissingPage("en/Twice", "Second life");
}

// The page shows that it does not exist, has no copy in the cache, and is saved from the editor.
void TestTavikWidgetPages::createMissingPage(const QString &name, const QString &text)
{
    go(name);
    QVERIFY2(shownText().contains("does not exist yet"), qPrintable(shownText()));
    QVERIFY(!window->pageCache().hasLocalCopy(name));
    window->findChild<QPushButton *>("editButton")->click();
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QCOMPARE(editor->toPlainText(), QString());
    QTest::keyClicks(editor, text);
    // A refused save leaves the dialog open with its reason, which the test shows.
    bool answered = false;
    QString error;
    answerNextModal<CommitWidget>(
        [&error, text](CommitWidget *dialog) {
            dialog->commentEdit->setText("made: " + text);
            dialog->commitButton->click();
            // Waits for either outcome: the dialog closes when the commit is accepted, or its
            // label shows the reason for a refusal.
            const bool ended = QTest::qWaitFor(
                [dialog] { return !dialog->isVisible() || !dialog->errorLabel->text().isEmpty(); }, 20000);
            error = dialog->errorLabel->text();
            // An accepted dialog has closed by itself. One that is still open is closed before the
            // check below, which could otherwise return and leave it standing.
            if (dialog->isVisible())
                dialog->reject();
            QVERIFY(ended);
        },
        &answered);
    window->findChild<QPushButton *>("saveButton")->click();
    QVERIFY(answered);
    // An empty text means that the save was accepted; otherwise the comparison prints the reason.
    QCOMPARE(error, QString());
    QVERIFY(waitForPage(window, name));
    QCOMPARE(serverPage(name), text.toUtf8());
    // The space before and the newline after show that the comment stands whole at the end of its
    // log line, as in " made: First life".
    QVERIFY(readWholeFile(serverFile(*server, name, "log")).contains(" made: " + text.toUtf8() + '\n'));
}

void TestTavikWidgetPages::revertAddressOpensRevertDialog()
{
    go("en/Revisions");
    QVERIFY(shownText().contains("version 4"));
    const QList<QUrl> history = window->getHistory();
    // History and address are noted before the dialog opens, to compare with after it is
    // cancelled.
    const QUrl shown = window->getCurrentUrl();

    // Cancelled: nothing is downloaded and the window goes on with the page it shows.
    QString explanation;
    bool answered = false;
    answerNextModal<CommitWidget>(
        [&explanation](CommitWidget *dialog) {
            explanation = dialog->infoLabel->text();
            dialog->reject();
        },
        &answered);
    window->findChild<QLineEdit *>("addressBar")->setText(session->address("en/Revisions?revert=3"));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY(answered);
    QVERIFY(explanation.contains("reverted to revision 3"));
    QCOMPARE(window->getRevertRevision(), 3);
    // The revert address alone must start no download; the revision it names is still remembered.
    QCOMPARE(window->getPendingDownload(), int(TavikWidget::noDownload));
    QCOMPARE(window->getHistory(), history);
    QCOMPARE(window->getCurrentUrl(), shown);

    answerNextCommit("back to three", &answered);
    // The address bar is not filled again: it must still hold the revert address after the
    // cancelled dialog.
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY(answered);
    QVERIFY(waitForPage(window, "en/Revisions"));
    QCOMPARE(serverPage("en/Revisions"), QByteArray("version 3\n"));
    QVERIFY(shownText().contains("version 3"));
    // The page is shown at its plain address. With the revert query still in it, a refresh would
    // ask for the revert again.
    QCOMPARE(window->getCurrentUrl(), QUrl(session->address("en/Revisions")));
    // A revert adds one entry for the page, whereas saving an edit adds none.
    QCOMPARE(window->getHistory().size(), history.size() + 1);
}

void TestTavikWidgetPages::metaPageAndLocalCopy()
{
    go("en/Second_page");
    QVERIFY(window->findChild<QAction *>("viewMetaAction")->isVisible());
    const QString copy = QDir::homePath() + "/copy.txt";
    QVERIFY(writeWholeFile(copy, "an older file"));
    bool answered = false;
    answerNextModal<QFileDialog>(
        [copy](QFileDialog *dialog) {
            // The file already exists, so accepting would bring up a question about overwriting
            // it, and no answer is armed for that second dialog.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(copy);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        },
        &answered);
    window->findChild<QAction *>("saveCopyAction")->trigger();
    QVERIFY(answered);
    // The copy holds the source text of the page, and nothing of the older file remains.
    QCOMPARE(readWholeFile(copy), QByteArray("Text of Second_page\n"));

    window->findChild<QAction *>("viewMetaAction")->trigger();
    QVERIFY(waitForPage(window, "en/Second_page>meta"));
    QVERIFY(!window->findChild<QAction *>("viewMetaAction")->isVisible());
    go("en/Second_page>log");
    QVERIFY(!window->findChild<QAction *>("viewMetaAction")->isVisible());
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
}

void TestTavikWidgetPages::personalPage()
{
    QVERIFY(!window->findChild<QAction *>("personalPageAction")->isEnabled());
    logInAsAdmin();
    QVERIFY(window->findChild<QAction *>("personalPageAction")->isEnabled());
    window->findChild<QAction *>("personalPageAction")->trigger();
    // The name of the page is made from the name of the user. No test creates this page, so it is
    // still missing here.
    QVERIFY(waitForPage(window, "user/Admin"));
    QVERIFY(shownText().contains("does not exist yet"));
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
}

void TestTavikWidgetPages::unreachableServerKeepsEdits()
{
    // This test takes its server away, so it starts one of its own and leaves the shared one to
    // the other tests.
    auto other = std::make_unique<ServerProcess>();
    QVERIFY2(other->start(), qPrintable(other->output()));
    QVERIFY(ServerSeeder(other->port()).commit("en/Elsewhere", "Text elsewhere\n"));
    // Through a relay that keeps its port when it stops, so that nothing else answers there.
    TcpRelay relay;
    relay.setTarget(other->port());
    QVERIFY(relay.listen());
    // The address is written out because it has to carry the port of the relay, which stands
    // between the window and the second server.
    const QString address = QString("tvk://127.0.0.1:%1/en/Elsewhere").arg(relay.port());
    window->findChild<QLineEdit *>("addressBar")->setText(address);
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY(waitForPage(window, "en/Elsewhere"));
    window->findChild<QPushButton *>("editButton")->click();
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    QTest::keyClicks(editor, "Precious ");
    relay.close();
    other.reset();
    // Clears what loading the page may have left in the status bar, so that the poll below sees
    // messages of the commit alone.
    window->statusBar()->clearMessage();

    // The commit cannot reach the server: the dialog stays open, the edit stays.
    bool answered = false;
    QString status;
    answerNextModal<CommitWidget>(
        [this, &status](CommitWidget *dialog) {
            dialog->commitButton->click();
            // An empty bar or a text starting with "Sending" means that the commit is still under
            // way; the first other message is the outcome.
            const bool reported = QTest::qWaitFor(
                [this] {
                    const QString shown = window->statusBar()->currentMessage();
                    return !shown.isEmpty() && !shown.startsWith("Sending");
                },
                10000);
            status = window->statusBar()->currentMessage();
            // Read before reject(), which hides the dialog and would make this false.
            const bool stillOpen = dialog->isVisible();
            dialog->reject();
            QVERIFY(reported);
            QVERIFY(stillOpen);
        },
        &answered);
    window->findChild<QPushButton *>("saveButton")->click();
    QVERIFY(answered);
    QCOMPARE(status, QString("The server could not be reached."));
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QVERIFY(window->isEditing());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->toPlainText(), QString("Precious Text elsewhere\n"));
    QVERIFY(window->findChild<QPushButton *>("saveButton")->isEnabled());
}

void TestTavikWidgetPages::onlyTextPagesAreEditedAsText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("editable");
    QTest::newRow("picture") << "en/picture.png" << false;
    QTest::newRow("sound") << "en/sound.wav" << false;
    // A picture that does not exist yet cannot be started as text either.
    QTest::newRow("missing picture") << "en/nothing.png" << false;
    // The part after ">" decides: the picture itself is not text, but its meta page is.
    QTest::newRow("meta page of a picture") << "en/picture.png>meta" << true;
    QTest::newRow("wiki page") << "en/Third" << true;
    // No test creates this page, so the row finds it missing whatever ran before.
    QTest::newRow("missing wiki page") << "en/Nothing_yet" << true;
}

// Saving a picture or a sound as text would replace the file by a few bytes of text:
// they are replaced by an upload instead.
void TestTavikWidgetPages::onlyTextPagesAreEditedAsText()
{
    QFETCH(QString, page);
    QFETCH(bool, editable);
    go(page);
    // Compares with the value of the row, so a button wrongly enabled fails just as one wrongly
    // disabled.
    QCOMPARE(window->findChild<QPushButton *>("editButton")->isEnabled(), editable);
}

void TestTavikWidgetPages::closingWithUnsavedChangesAsks()
{
    startEditing("en/Guarded");
    QTest::keyClicks(window->findChild<BrowserWidget *>("browser")->editor, "Unsaved ");
    bool answered = false;
    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Cancel")->click(); }, &answered);
    // The question is asked while close() runs, so the answer is armed before it. close() returns
    // false when the window refuses.
    QVERIFY(!window->close());
    QVERIFY(answered);
    QVERIFY(window->isVisible());
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QCOMPARE(window->findChild<BrowserWidget *>("browser")->editor->toPlainText(),
             QString("Unsaved Text of Guarded\n"));

    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Quit edit mode")->click(); },
                                 &answered);
    // Closing hides the window without deleting it, which the isVisible() check below and the
    // session that still has it rely on.
    QVERIFY(window->close());
    QVERIFY(answered);
    QVERIFY(!window->isVisible());
}

void TestTavikWidgetPages::addressBarShowsPageNamesAsTyped()
{
    go("en/Homepage>talk");
    const QString shown = window->findChild<QLineEdit *>("addressBar")->text();
    QCOMPARE(shown, session->address("en/Homepage>talk"));
    // The text in the bar must also read back as the same address, or pressing Enter on it would
    // lead elsewhere.
    QCOMPARE(QUrl(shown), window->getCurrentUrl());

    // What would end the page name stays escaped, so that the text reads back as the address.
    QUrl odd(session->address("en/Hundred%25_sure"));
    // "%25" is an escaped percent sign, so the page is called Hundred%_sure. The query is set
    // separately and is no part of that name.
    odd.setQuery("action=edit");
    window->setUrl(odd);
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(),
             session->address("en/Hundred%25_sure?action=edit"));
    QCOMPARE(QUrl(window->findChild<QLineEdit *>("addressBar")->text()), odd);
    // Lets any download started by setUrl() end before cleanup() drops the session.
    QTRY_COMPARE(window->getPendingDownload(), int(TavikWidget::noDownload));
}

void TestTavikWidgetPages::keyboardShortcuts()
{
    // Qt delivers shortcuts to the active window, so the keys below would do nothing before the
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(window));
    go("en/Second_page");
    go("en/Third");
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QVERIFY(waitForPage(window, "en/Second_page"));
    QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
    QVERIFY(waitForPage(window, "en/Third"));
    // Home, en/Second_page and en/Third, with the window at the last one. F5 therefore adds a
    // fourth entry and drops none.
    const int visited = window->getHistory().size();
    QTest::keyClick(window, Qt::Key_F5);
    QVERIFY(waitForPage(window, "en/Third"));
    QCOMPARE(window->getHistory().size(), visited + 1);

    // Moves the focus off the address bar first, so that finding it there afterwards is the work
    // of Ctrl+L.
    window->findChild<BrowserWidget *>("browser")->viewer->setFocus();
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(window->findChild<QLineEdit *>("addressBar")->hasFocus());
    // The whole address is selected, so that typing replaces it.
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->selectedText(),
             window->findChild<QLineEdit *>("addressBar")->text());

    startEditing("en/Shortcuts");
    QTest::keyClicks(window->findChild<BrowserWidget *>("browser")->editor, "Shortcut ");
    bool answered = false;
    answerNextCommit("saved by Ctrl+S", &answered);
    // The key goes to the editor, where the focus is while typing: the text widget must not keep
    // Ctrl+S from the window.
    QTest::keyClick(window->findChild<BrowserWidget *>("browser")->editor, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answered);
    QVERIFY(waitForPage(window, "en/Shortcuts"));
    QCOMPARE(serverPage("en/Shortcuts"), QByteArray("Shortcut Text of Shortcuts\n"));
}

void TestTavikWidgetPages::backRestoresScrollPosition()
{
    go("en/Long");
    QScrollBar *scroll = window->findChild<BrowserWidget *>("browser")->viewer->verticalScrollBar();
    // The long text gets its full height some time after the page name is reported, so the range
    // is polled.
    QTRY_VERIFY(scroll->maximum() > 1000);
    // Two thirds down, for example 800 of 1200, differs from both ends. A jump to the top or to
    // the bottom could not pass for a restored position.
    scroll->setValue(scroll->maximum() * 2 / 3);
    const int position = scroll->value();
    go("en/Third");
    QCOMPARE(scroll->value(), 0);
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Long"));
    // Compared without a further wait: the position has to be restored by the time the page counts
    // as shown.
    QCOMPARE(scroll->value(), position);
    // A page asked anew starts at its top.
    go("en/Long");
    QCOMPARE(scroll->value(), 0);
}

// Makes the program's main() with a QApplication, which widgets need. The class with Q_OBJECT is
// defined in a .cpp file, so its moc output has to be included below; without it the class would
// not link.
QTEST_MAIN(TestTavikWidgetPages)
#include "tst_tavikwidgetpages.moc"
