/*
 * Drives a real main window through typed addresses, button clicks and emitted link signals, and
 * checks the result against one server process. The server is started and filled once; a test then
 * settles its locale, opens a window through start() and waits for a page or mode before it looks
 * at the widgets. The cleanup drops that window, while the server and its content stay for the
 * next test.
 */
#include "browser/browserwidget.h"
#include "game/gamewidget.h"
#include "level/level.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "windowfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

// The main window on a server seeded with the demo content by "tavikdemo": the home
// pages in English and French, and the first level played, shown as credits and edited.
class TestTavikWidgetDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void englishHomePageLeadsToTheFirstLevel();
    void firstLevelCreditsAndEditor();
    void frenchStartShowsFrenchHomePage();

private:
    // Kept out of init(), because a test may have to change the locale before the window is
    // created.
    void start();
    void go(const QString &pageName);

    // Members are destroyed in reverse order: the session goes before the server it talks to, and
    // the server before the home made ahead of it.
    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<WindowSession> session;
    TavikWidget *window = nullptr;
};

void TestTavikWidgetDemo::initTestCase()
{
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    // An empty result means success; otherwise the text becomes the failure message. A failure in
    // initTestCase() makes Qt Test skip the test functions.
    const QString seeding = seedDemoContent(QStringLiteral(TAVIKDEMO_EXECUTABLE), server->port());
    QVERIFY2(seeding.isEmpty(), qPrintable(seeding));
}

void TestTavikWidgetDemo::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTavikWidgetDemo::cleanup()
{
    window = nullptr;
    session.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTavikWidgetDemo::start()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
}

void TestTavikWidgetDemo::go(const QString &pageName)
{
    window->findChild<QLineEdit *>("addressBar")->setText(session->address(pageName));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
}

void TestTavikWidgetDemo::englishHomePageLeadsToTheFirstLevel()
{
    start();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->pageExists);
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->languageNames.isEmpty());
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toHtml().contains("Level1.tvk"));

    // Emitting the browser's signal stands in for a mouse click, so the link need not be located
    // on screen.
    emit window->findChild<BrowserWidget *>("browser")->viewer->anchorClicked(QUrl("/en/Level1.tvk"));
    QVERIFY(waitForMode(window, TavikWidget::playing));
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->getGameState(), int(GameWidget::running));
    QCOMPARE(window->findChild<GameWidget *>("gameWidget")->getLevel()->nextLevelName(),
             QString("/en/Level2.tvk"));

    window->findChild<QPushButton *>("backButton")->click();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!window->findChild<GameWidget *>("gameWidget")->isVisible());
}

void TestTavikWidgetDemo::firstLevelCreditsAndEditor()
{
    start();
    QVERIFY(waitForPage(window, "en/Homepage"));
    go("en/Level1.tvk?action=credits");
    QVERIFY(waitForPage(window, "en/Level1.tvk"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "Credits of the file used in this level"));

    go("en/Level1.tvk?action=edit");
    QVERIFY(waitForMode(window, TavikWidget::levelEditing));
    QVERIFY(window->findChild<GameWidget *>("gameWidget")->isEditMode());
    // The same button starts the test and ends it. The mode is compared without waiting, so the
    // switch has to happen within the click.
    window->findChild<QPushButton *>("refreshButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::levelTesting));
    window->findChild<QPushButton *>("refreshButton")->click();
    QCOMPARE(window->getMode(), int(TavikWidget::levelEditing));
    // Nothing was changed, so no question is expected; the editor gives way to the credits page,
    // which has the same path without its query.
    window->findChild<QPushButton *>("editButton")->click();
    QVERIFY(waitForPage(window, "en/Level1.tvk"));
    QVERIFY(!window->isEditing());
}

void TestTavikWidgetDemo::frenchStartShowsFrenchHomePage()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    start();
    QVERIFY(QTest::qWaitFor(
        [this] {
            // No pending download alone could also hold before the first page is asked for, hence
            // the check for a path as well.
            return window->getPendingDownload() == TavikWidget::noDownload
                   && !window->getCurrentPath().isEmpty();
        },
        20000));
    // A cached translation file shows that the server offered one; without it the French checks
    // below have no basis.
    if (!window->pageCache().hasLocalCopy("lang/tavik0.3_fr.qm"))
        QSKIP("The demo was made without the French translation.");
    QVERIFY(waitForPage(window, "fr/Accueil"));
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Connexion..."));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->pageExists);
}

QTEST_MAIN(TestTavikWidgetDemo)
#include "tst_tavikwidgetdemo.moc"
