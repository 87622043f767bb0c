/*
 * Drives a real window against one server process that is started and seeded once, and checks how
 * search terms become page names and how an edit link opens its page. The seeded pages are shared
 * by the tests, while init and cleanup give every test row its own session, window and history.
 * Data functions supply the rows; the tests act through key presses, clicks and pageAsked, then
 * wait for the window to settle before reading its address, path or mode.
 */
#include "mainwindow/pageload.h"
#include "mainwindow/tavikwidget.h"
#include "store/pagenames.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

// The search field of the tool bar, against a real server process: a search is a page
// of the server, asked under a name that carries the terms whatever they hold.
class TestTavikWidgetSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void controlKFocusesTheFieldWithItsTextSelected();
    void enterAsksTheSearchPageOfTheTerms_data();
    void enterAsksTheSearchPageOfTheTerms();
    void creationLinkOpensTheEditorOfTheNewPage_data();
    void creationLinkOpensTheEditorOfTheNewPage();

private:
    QLineEdit *field(const char *name) const { return window->findChild<QLineEdit *>(name); }
    void activate();

    // Members are destroyed in reverse order, so the session goes first, then the server, then the
    // home that was set up before it.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<WindowSession> session;
    TavikWidget *window = nullptr;
};

// QtTest runs none of the tests if a check fails here, so they can rely on the pages committed
// below.
void TestTavikWidgetSearch::initTestCase()
{
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    const ServerSeeder seeder(server->port());
    QVERIFY(seeder.commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder.commit("en/Homepage", "Welcome home.\n"));
    QVERIFY(seeder.commit("en/Saucers", "Text about saucers.\n"));
}

// Runs before each data row too, so a row starts with the homepage as its sole history entry,
// which the back steps of the tests count on.
void TestTavikWidgetSearch::init()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetSearch::cleanup()
{
    // The session owns the window, so the plain pointer is dropped before it would dangle.
    window = nullptr;
    session.reset();
}

// Keyboard focus and shortcuts need an active window. A failed check leaves this helper alone: the
// caller runs on, with the test marked as failed.
void TestTavikWidgetSearch::activate()
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestTavikWidgetSearch::controlKFocusesTheFieldWithItsTextSelected()
{
    QLineEdit *search = field("searchField");
    QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
    QVERIFY(search->isClearButtonEnabled());
    search->setText("earlier terms");
    // Cleared, with the focus put elsewhere below, so that the focus and selection seen at the end
    // can come from the shortcut alone.
    search->deselect();
    activate();
    field("addressBar")->setFocus();
    QVERIFY(!search->hasFocus());
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(search->hasFocus());
    QCOMPARE(search->selectedText(), QStringLiteral("earlier terms"));
}

void TestTavikWidgetSearch::enterAsksTheSearchPageOfTheTerms_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("words") << "flying saucers" << "flying%20saucers" << "flying saucers";
    QTest::newRow("slash") << "red/blue" << "red%2Fblue" << "red/blue";
    // The bar is read back on refresh, so characters with a meaning in a URL stay escaped in it: a
    // bare "?" would start a query, "#" a fragment and "%" an escape. Spaces, slashes and accents
    // are shown plainly, although the name asked has them escaped.
    QTest::newRow("question mark") << "why?" << "why%3F" << "why%3F";
    QTest::newRow("percent") << "100% sure" << "100%25%20sure" << "100%25 sure";
    QTest::newRow("escape-like percent") << "50%AB" << "50%25AB" << "50%25AB";
    QTest::newRow("hash and separator") << "#tag >talk" << "%23tag%20%3Etalk" << "%23tag >talk";
    QTest::newRow("accents") << "café" << "caf%C3%A9" << "café";
}

// The page is asked under its name, the address bar shows it, refreshing (which reads
// the address bar) asks it again under the same name, and going back leaves it.
void TestTavikWidgetSearch::enterAsksTheSearchPageOfTheTerms()
{
    QFETCH(QString, terms);
    QFETCH(QString, encoded);
    QFETCH(QString, shown);
    const QString pageName = PageNames::searchPrefix + encoded;
    const QString shownAddress = session->address(PageNames::searchPrefix + shown);
    QLineEdit *search = field("searchField");
    search->setText(terms);
    QTest::keyClick(search, Qt::Key_Return);
    // Read before waitForPage, which returns once no download is pending.
    QVERIFY(window->currentLoad());
    QCOMPARE(window->currentLoad()->names(), QStringList{QLatin1Char('/') + pageName});
    QCOMPARE(field("addressBar")->text(), shownAddress);
    QVERIFY(waitForPage(window, pageName));
    // QUrl::path() decodes by default, so the escapes still found here belong to the page name
    // itself.
    QCOMPARE(window->getCurrentUrl().path(), QLatin1Char('/') + pageName);

    activate();
    QTest::keyClick(window, Qt::Key_F5);
    QVERIFY(window->currentLoad());
    QCOMPARE(window->currentLoad()->names(), QStringList{QLatin1Char('/') + pageName});
    QVERIFY(waitForPage(window, pageName));
    QCOMPARE(field("addressBar")->text(), shownAddress);

    // The history is now homepage, search, search, because the refresh added an entry: the first
    // step back lands on the same page, the second on the homepage.
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, pageName));
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetSearch::creationLinkOpensTheEditorOfTheNewPage_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("editedText");
    // Nothing commits this page, so its editor opens empty; the text of the row below has to match
    // what initTestCase seeded.
    QTest::newRow("new page") << "en/Flying_saucers" << "";
    QTest::newRow("existing page") << "en/Saucers" << "Text about saucers.\n";
}

// The link the results offer asks the page with its editor open; the page stays at its
// own address, so that saving or refreshing it does not open the editor again.
void TestTavikWidgetSearch::creationLinkOpensTheEditorOfTheNewPage()
{
    QFETCH(QString, pageName);
    QFETCH(QString, editedText);
    window->pageAsked(QUrl(session->address(pageName + "?action=edit")));
    // waitForPage would time out here, since it requires browsing mode; the path is therefore
    // checked separately below.
    QVERIFY(waitForMode(window, TavikWidget::pageEditing));
    QVERIFY(window->isEditing());
    QCOMPARE(window->getCurrentPath(), pageName);
    QCOMPARE(window->getCurrentUrl(), QUrl(session->address(pageName)));
    QCOMPARE(field("addressBar")->text(), session->address(pageName));
    auto *editor = window->findChild<QTextEdit *>("editor");
    QVERIFY(editor && editor->isVisibleTo(window));
    QCOMPARE(editor->toPlainText(), editedText);

    // Leaving the editor and going back and forth reads the page, the editor closed.
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(waitForMode(window, TavikWidget::browsing));
    // A single step back reaches the homepage, so opening and closing the editor count as one
    // visit.
    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
    window->findChild<QPushButton *>("forwardButton")->click();
    QVERIFY(waitForPage(window, pageName));
    QVERIFY(!window->isEditing());
}

QTEST_MAIN(TestTavikWidgetSearch)
#include "tst_tavikwidgetsearch.moc"
