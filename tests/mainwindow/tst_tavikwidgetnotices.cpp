/*
 * Checks what the window says around a page that came from a creation template and on its error
 * pages. One server process is started and seeded once for the class, and each test, or data row,
 * gets a new window session on it, so stored pages are shared while the window is not. go() drives
 * the window through its address bar and waits for the page; shownText() and editorNotice() then
 * read what the viewer and the editor display. A page saved by one test stays on the server for
 * later ones, so the saving test works on a name that no other test uses.
 */
#include "closedport.h"
#include "browser/browserwidget.h"
#include "client/commitwidget.h"
#include "mainwindow/tavikwidget.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTcpServer>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

namespace {

// Looked for inside the viewer's plain text and at the start of the editor label's text, so both
// places have to use exactly these words.
const QString notice = QStringLiteral("This page does not exist yet");

} // namespace

// What the main window tells about the page it shows, against a real server process:
// a page the server does not have yet, and a server it cannot reach.
class TestTavikWidgetNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void templatePagesSayTheyDoNotExistYet_data();
    void templatePagesSayTheyDoNotExistYet();
    void savingATemplatePageCreatesIt();
    void errorPagesNameTheServerPort();

private:
    void go(const QString &address, const QString &pageName);
    QString shownText() const { return window->findChild<BrowserWidget *>("browser")->viewer->toPlainText(); }
    QLabel *editorNotice() const {
        return window->findChild<BrowserWidget *>("browser")->editor->noticeLabel();
    }

    // Members are destroyed in reverse order: the session goes before the server it talks to, and
    // the temporary home goes last.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<WindowSession> session;
    // Comes from session->start() and is not deleted here. It is valid between init() and
    // cleanup().
    TavikWidget *window = nullptr;
};

void TestTavikWidgetNotices::initTestCase()
{
    // Set before a window exists, so that texts formatted with the default locale do not depend on
    // the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    // A failed start ends this function here and prints the server's output; the port is read
    // after a good start.
    QVERIFY2(server->start(), qPrintable(server->output()));
    const ServerSeeder seeder(server->port());
    QVERIFY(seeder.commit("lang/languageNames", languageNamesFile()));
    // init() waits for this page, so no test can begin without it.
    QVERIFY(seeder.commit("en/Homepage", "Welcome to the test server.\n"));
    // en/Article gets no talk page and en/Discussed does, which gives the data rows a missing and
    // an existing talk page to compare.
    QVERIFY(seeder.commit("en/Article", "Text of the article\n"));
    QVERIFY(seeder.commit("en/Discussed", "Text of a discussed page\n"));
    QVERIFY(seeder.commit("en/Discussed>talk", "Words about it\n"));
    // The server answers with this text for missing talk pages and missing ".html" pages.
    QVERIFY(seeder.commit("en/create.html", "Template text\n"));
}

void TestTavikWidgetNotices::init()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    // The window opens the home page by itself; waiting for it keeps that load from overlapping
    // with the first go() of a test.
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetNotices::cleanup()
{
    window = nullptr;
    session.reset();
}

// Takes the address and the page name apart, because a test may open an address on another server
// than the session's. A failed wait ends go() alone: the test is marked as failed, but its next
// lines still run.
void TestTavikWidgetNotices::go(const QString &address, const QString &pageName)
{
    window->findChild<QLineEdit *>("addressBar")->setText(address);
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY2(waitForPage(window, pageName), qPrintable(window->getCurrentPath()));
}

void TestTavikWidgetNotices::templatePagesSayTheyDoNotExistYet_data()
{
    QTest::addColumn<QString>("page");
    // Text the page has to show, without its final newline, which the editor check adds back.
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("fromTemplate");
    QTest::newRow("missing talk page") << "en/Article>talk" << "Template text" << true;
    QTest::newRow("missing html page") << "en/Brand_new.html" << "Template text" << true;
    QTest::newRow("existing page") << "en/Article" << "Text of the article" << false;
    QTest::newRow("existing talk page") << "en/Discussed>talk" << "Words about it" << false;
    // Has the same text as the pages made from it, but exists itself: the text alone must not
    // bring up the notice.
    QTest::newRow("existing template") << "en/create.html" << "Template text" << false;
}

// Read and opened in the editor, a page served from its creation template says so above
// its content; a page that exists does not.
void TestTavikWidgetNotices::templatePagesSayTheyDoNotExistYet()
{
    QFETCH(QString, page);
    QFETCH(QString, content);
    QFETCH(bool, fromTemplate);
    // Twice: the second time the page comes from the cache's copy.
    for (int visit = 0; visit < 2; ++visit) {
        go(session->address(page), page);
        const QString shown = shownText();
        QVERIFY2(shown.contains(content), qPrintable(shown));
        // Checks both directions: the notice is there for a page from the template and absent for
        // an existing one.
        QCOMPARE(shown.contains(notice), fromTemplate);
        if (fromTemplate) {
            // Inside the frame, between the tabs and the content.
            QVERIFY(shown.indexOf("Article history") < shown.indexOf(notice));
            QVERIFY(shown.indexOf(notice) < shown.indexOf(content));
            QVERIFY(shown.contains("Saving it creates the page."));
        }
    }

    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(window->findChild<BrowserWidget *>("browser")->editor->isVisible());
    // The editor holds the bare page text, such as "Template text\n". The notice stays out of it,
    // or it would be saved as part of the page.
    QCOMPARE(window->findChild<BrowserWidget *>("browser")->editor->toPlainText(), content + '\n');
    QCOMPARE(editorNotice()->isVisible(), fromTemplate);
    if (fromTemplate)
        QVERIFY(editorNotice()->text().startsWith(notice));

    // Leaving the editor shows the page with its notice again.
    window->findChild<QPushButton *>("editButton")->click();
    // The same button starts and stops editing. Nothing was typed, so no confirmation comes up.
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->editor->isVisible());
    QCOMPARE(shownText().contains(notice), fromTemplate);
}

// A new talk page starts from the template; saving it stores it on the server, and from
// then on it is an existing page.
void TestTavikWidgetNotices::savingATemplatePageCreatesIt()
{
    const QString talk = QStringLiteral("en/Article2>talk");
    go(session->address(talk), talk);
    QVERIFY(shownText().contains(notice));
    window->findChild<QPushButton *>("editButton")->click();
    QTextEdit *editor = window->findChild<BrowserWidget *>("browser")->editor;
    // With everything selected the typed words replace the template; otherwise they would be added
    // to it and the stored text would differ.
    editor->selectAll();
    QTest::keyClicks(editor, "A first question");

    bool answered = false;
    // Set up before the click, because the save dialog is modal and the click returns after it has
    // been answered.
    answerNextCommit("new talk", &answered);
    window->findChild<QPushButton *>("saveButton")->click();
    QVERIFY(answered);
    QVERIFY(waitForPage(window, talk));
    QVERIFY(!window->isEditing());
    // Reads the server's own file, so the check does not rest on what the window shows.
    QCOMPARE(readWholeFile(serverFile(*server, "en/Article2", "talk")), QByteArray("A first question"));
    QVERIFY(shownText().contains("A first question"));
    QVERIFY(!shownText().contains(notice));
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(!editorNotice()->isVisible());
}

void TestTavikWidgetNotices::errorPagesNameTheServerPort()
{
    // Lives until the end of the test, so the port is not given up while the window tries to
    // connect to it.
    ClosedPort closed;
    QVERIFY(closed.isHeld());
    const quint16 closedPort = closed.port();
    // The message leaves out port 8042, so the text expected below would not appear.
    if (closedPort == 8042)
        QSKIP("the closed port is the default one");
    // An error page counts as arrived for go(), so its text can be read right away.
    go(QString("tvk://127.0.0.1:%1/en/Elsewhere").arg(closedPort), "en/Elsewhere");
    QVERIFY2(shownText().contains(QString("127.0.0.1:%1 refused the connection.").arg(closedPort)),
             qPrintable(shownText()));

    // A page missing on the test server: its port shows unless it is the default one.
    go(session->address("en/Nothing_here"), "en/Nothing_here");
    const QString shownServer = server->port() == 8042 ? QString("127.0.0.1") : session->serverName();
    QVERIFY2(shownText().contains(QString("does not exist yet on %1.").arg(shownServer)), qPrintable(shownText()));
}

// Supplies main() with a QApplication. The include after it is needed because a Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestTavikWidgetNotices)
#include "tst_tavikwidgetnotices.moc"
