/*
 * Checks what the window does when its server goes away and comes back: cached pages stay readable
 * but cannot be changed, and a failed save leaves nothing behind. The window knows only the
 * relay's port, while seeding goes straight to the server, so a new server process can take over
 * without a change of address. Both tests share one window and one store, set up once, so the
 * cache and the history carry over from the first to the second. A test that stops the server has
 * to restart it before it saves or refreshes.
 */
#include "browser/browserwidget.h"
#include "client/commitwidget.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "tcprelay.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

// Reading while the server is away: the window talks to a real server process through a
// relay on a port of its own, so that the server can be stopped (the port then refuses
// connections) and a new server started on the same store behind the same port.
class TestTavikWidgetOffline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cachedPagesAreReadWhileTheServerIsAway();
    void saveWhileTheServerIsAwayIsNeverSentLater();

private:
    void go(const QString &pageName);
    void startEditing(const QString &pageName, const QString &typed);
    bool saveWithComment(const QString &comment);
    // Reads the stored file straight from the server's disk, by default the page text; "log" gives
    // the list of its commits.
    QByteArray serverPage(const QString &name, const QString &file = "main") const
    {
        return readWholeFile(serverFile(*server, name, file));
    }
    void stopServer();
    void restartServer();
    QString shownText() const;
    bool offlineBarShown() const;
    bool commitsEnabled() const;

    std::unique_ptr<TemporaryHome> seederHome;
    // Kept apart from the server process, so that the store survives a stop and the next process
    // can open it.
    std::unique_ptr<QTemporaryDir> serverHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TcpRelay> relay;
    std::unique_ptr<WindowSession> session;
    TavikWidget *window = nullptr;
};

void TestTavikWidgetOffline::initTestCase()
{
    seederHome = std::make_unique<TemporaryHome>();
    serverHome = std::make_unique<QTemporaryDir>();
    QVERIFY(serverHome->isValid());
    server = std::make_unique<ServerProcess>(QStringLiteral("-s"), serverHome->path());
    QVERIFY2(server->start(), qPrintable(server->output()));
    const ServerSeeder seeder(server->port());
    QVERIFY(seeder.commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder.commit("en/Homepage", "Welcome home.\n"));
    QVERIFY(seeder.commit("en/First", "Text of the first page.\n"));
    QVERIFY(seeder.commit("en/Second", "Text of the second page.\n"));
    QVERIFY(seeder.commit("en/Never", "Text of a page never read.\n"));
    QVERIFY(seeder.commit("en/Saved_first", "Text of the page saved first.\n"));
    QVERIFY(seeder.commit("en/Saved_next", "Text of the page saved next.\n"));

    relay = std::make_unique<TcpRelay>();
    // The target is set before the relay listens, so no connection comes in without a server to
    // pass it to.
    relay->setTarget(server->port());
    QVERIFY(relay->listen());
    session = std::make_unique<WindowSession>(relay->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

// Takes things down from the client to the server: the window goes first, then the relay it talks
// to, then the process behind it.
void TestTavikWidgetOffline::cleanupTestCase()
{
    window = nullptr;
    session.reset();
    relay.reset();
    server.reset();
}

void TestTavikWidgetOffline::go(const QString &pageName)
{
    auto *addressBar = window->findChild<QLineEdit *>("addressBar");
    addressBar->setText(session->address(pageName));
    QTest::keyClick(addressBar, Qt::Key_Return);
}

// Killing the server alone would leave the relay listening, and connections to it would still be
// accepted. Only with its port closed is a connection refused, which is the error the tests
// expect.
void TestTavikWidgetOffline::stopServer()
{
    server->kill();
    relay->close();
}

// The new server reads the store the stopped one left, and answers on the old port.
void TestTavikWidgetOffline::restartServer()
{
    server = std::make_unique<ServerProcess>(QStringLiteral("-s"), serverHome->path());
    QVERIFY2(server->start(), qPrintable(server->output()));
    // The new process has a port of its own, so the relay must be pointed to it before it listens
    // again.
    relay->setTarget(server->port());
    QVERIFY(relay->listen());
}

// Opens the page, enters edit mode and types. The cursor is at the start of the text, so the typed
// words end up in front of it.
void TestTavikWidgetOffline::startEditing(const QString &pageName, const QString &typed)
{
    go(pageName);
    QVERIFY(waitForPage(window, pageName));
    window->findChild<QPushButton *>("editButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    QTest::keyClicks(window->findChild<BrowserWidget *>("browser")->editor, typed);
}

// Answers the save dialog that Ctrl+S opens; true when it was accepted. The window takes
// the keys once it is active again after the dialogs before.
bool TestTavikWidgetOffline::saveWithComment(const QString &comment)
{
    window->activateWindow();
    // Without an active window the shortcut could get lost, so this gives up with false rather
    // than send it.
    if (!QTest::qWaitForWindowActive(window))
        return false;
    bool answered = false;
    bool accepted = false;
    answerNextCommit(comment, &answered, &accepted);
    QTest::keyClick(window->findChild<BrowserWidget *>("browser")->editor, Qt::Key_S, Qt::ControlModifier);
    return answered && accepted;
}

QString TestTavikWidgetOffline::shownText() const
{
    return window->findChild<BrowserWidget *>("browser")->viewer->toPlainText();
}

bool TestTavikWidgetOffline::offlineBarShown() const
{
    // isVisibleTo() asks whether the bar would show if the window does, so the answer does not
    // depend on the window's own visibility.
    return window->findChild<QLabel *>("offlineBar")->isVisibleTo(window);
}

// True only if rename, delete, upload and edit are all enabled. Its negation would hold with a
// single one disabled, so the offline checks look at each of them separately.
bool TestTavikWidgetOffline::commitsEnabled() const
{
    for (const char *name : {"renameAction", "deleteAction", "uploadAction"}) {
        if (!window->findChild<QAction *>(name)->isEnabled())
            return false;
    }
    return window->findChild<QPushButton *>("editButton")->isEnabled();
}

void TestTavikWidgetOffline::cachedPagesAreReadWhileTheServerIsAway()
{
    // Both pages are read while the server is up, which puts them into the cache; going back from
    // the second then has to be served from the copy of the first.
    go("en/First");
    QVERIFY(waitForPage(window, "en/First"));
    QVERIFY(shownText().contains("Text of the first page."));
    QVERIFY(!offlineBarShown());
    QVERIFY(commitsEnabled());
    go("en/Second");
    QVERIFY(waitForPage(window, "en/Second"));
    QVERIFY(shownText().contains("Text of the second page."));

    stopServer();
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/First"));
    QVERIFY2(shownText().contains("Text of the first page."), qPrintable(shownText()));
    QVERIFY(window->isOffline());
    QVERIFY(offlineBarShown());
    // The bar tells the age of the copy, taken from the modification time of the cached file, so
    // the expected text is built from that same file.
    const QDateTime cachedAt = QFileInfo(window->pageCache().localPath("en/First", PathOnly)).lastModified();
    QCOMPARE(window->findChild<QLabel *>("offlineBar")->text(),
             QStringLiteral("Offline copy from %1; the server cannot be reached.")
                 .arg(QLocale().toString(cachedAt, QLocale::ShortFormat)));
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    for (const char *name : {"renameAction", "deleteAction", "uploadAction"})
        QVERIFY2(!window->findChild<QAction *>(name)->isEnabled(), name);

    // A page never read has no copy: the error page, as without a cache.
    go("en/Never");
    QVERIFY(waitForPage(window, "en/Never"));
    QVERIFY2(shownText().contains("refused the connection"), qPrintable(shownText()));
    QVERIFY(!shownText().contains("never read"));
    QVERIFY(!offlineBarShown());
    // Offline stands for showing a cached copy, not for a server out of reach: an error page does
    // not count.
    QVERIFY(!window->isOffline());

    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/First"));
    QVERIFY(offlineBarShown());

    // Refreshing asks the server again: once it answers, the page is live and editable.
    restartServer();
    // The text is changed on the server before the refresh, so that the new words can only come
    // from there and not from the cache.
    QVERIFY(ServerSeeder(server->port()).commit("en/First", "Text of the first page, changed.\n"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F5);
    // Waits for the new text first: en/First is already the current page, so its name alone would
    // not show that the refresh is done.
    QTRY_VERIFY_WITH_TIMEOUT(shownText().contains("Text of the first page, changed."), 20000);
    QVERIFY(waitForPage(window, "en/First"));
    QVERIFY(!window->isOffline());
    QVERIFY(!offlineBarShown());
    QVERIFY(commitsEnabled());
}

// A save the server never received is not kept for later: once the server is back, each
// save goes to its own page with its own text and comment.
void TestTavikWidgetOffline::saveWhileTheServerIsAwayIsNeverSentLater()
{
    startEditing("en/Saved_first", "Lost edit. ");
    stopServer();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    bool answered = false;
    QString error;
    bool saveEnabled = false;
    // Runs inside the open dialog: commits, waits for the error message, notes the state and
    // cancels.
    answerNextModal<CommitWidget>(
        [&error, &saveEnabled](CommitWidget *dialog) {
            dialog->commentEdit->setText("comment while away");
            dialog->commitButton->click();
            const bool told = QTest::qWaitFor([dialog] { return !dialog->errorLabel->text().isEmpty(); }, 20000);
            error = dialog->errorLabel->text();
            saveEnabled = dialog->commitButton->isEnabled();
            buttonWithText(dialog, "Cancel")->click();
            // Checked only after Cancel was clicked: a failing QVERIFY returns from the handler at
            // once and would otherwise leave the dialog open, with the key click below still
            // waiting for it.
            QVERIFY(told);
        },
        &answered);
    QTest::keyClick(window->findChild<BrowserWidget *>("browser")->editor, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answered);
    QCOMPARE(error, QString("The server could not be reached."));
    QVERIFY(saveEnabled);
    QCOMPARE(window->getMode(), int(TavikWidget::pageEditing));
    // The failed save must not cost the user the text: the editor still holds it, typed words
    // included.
    QCOMPARE(window->findChild<BrowserWidget *>("browser")->editor->toPlainText(),
             QString("Lost edit. Text of the page saved first.\n"));

    answerNextModal<QMessageBox>([](QMessageBox *box) { buttonWithText(box, "Quit edit mode")->click(); },
                                 &answered);
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(answered);
    QCOMPARE(window->getMode(), int(TavikWidget::browsing));

    restartServer();
    // Another page is saved first, as a commit kept from before would show up at the first contact
    // with the new server.
    startEditing("en/Saved_next", "Next edit. ");
    QVERIFY(saveWithComment("comment of the next page"));
    QVERIFY(waitForPage(window, "en/Saved_next"));
    startEditing("en/Saved_first", "First edit. ");
    QVERIFY(saveWithComment("comment of the first page"));
    QVERIFY(waitForPage(window, "en/Saved_first"));

    QCOMPARE(serverPage("en/Saved_next"), QByteArray("Next edit. Text of the page saved next.\n"));
    QCOMPARE(serverPage("en/Saved_first"), QByteArray("First edit. Text of the page saved first.\n"));
    const QByteArray nextLog = serverPage("en/Saved_next", "log");
    const QByteArray firstLog = serverPage("en/Saved_first", "log");
    QVERIFY2(nextLog.contains(" comment of the next page\n"), nextLog.constData());
    QVERIFY2(firstLog.contains(" comment of the first page\n"), firstLog.constData());
    // Each log must hold exactly two known entries, one from seeding and one from its own save,
    // and no trace of the comment given while the server was away.
    for (const QByteArray &log : {nextLog, firstLog}) {
        QVERIFY2(!log.contains("comment while away"), log.constData());
        QCOMPARE(log.count(" seeded\n"), 1);
        QCOMPARE(log.count(" comment of "), 1);
    }
}

// Provides main() with a QApplication and runs the test slots in the order of their declaration.
QTEST_MAIN(TestTavikWidgetOffline)
#include "tst_tavikwidgetoffline.moc"
