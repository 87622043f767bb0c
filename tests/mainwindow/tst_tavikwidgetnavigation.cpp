#include "browser/browserwidget.h"
#include "mainwindow/pageload.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

#include <signal.h>

using namespace WindowFixture;

// Navigation while a download is still under way, against two real server processes:
// one that is held (stopped) while the window waits for it, one that answers.
class TestTavikWidgetNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newNavigationDropsTheLoadUnderWay();
    void typedNamesStayOnTheServerShown();

private:
    void go(const QString &address);
    QString heldAddress(const QString &pageName) const;
    bool holdServer(bool held);

    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> answeringServer;
    std::unique_ptr<ServerProcess> heldServer;
    std::unique_ptr<WindowSession> session;
    TavikWidget *window = nullptr;
};

void TestTavikWidgetNavigation::initTestCase()
{
    seederHome = std::make_unique<TemporaryHome>();
    answeringServer = std::make_unique<ServerProcess>();
    heldServer = std::make_unique<ServerProcess>();
    QVERIFY2(answeringServer->start(), qPrintable(answeringServer->output()));
    QVERIFY2(heldServer->start(), qPrintable(heldServer->output()));
    const ServerSeeder answering(answeringServer->port());
    QVERIFY(answering.commit("lang/languageNames", languageNamesFile()));
    QVERIFY(answering.commit("en/Homepage", "Welcome home.\n"));
    QVERIFY(answering.commit("en/Quick", "Text of the quick page.\n"));
    const ServerSeeder held(heldServer->port());
    QVERIFY(held.commit("en/Held", "Text of the held page.\n"));
    QVERIFY(held.commit("en/Later", "Text of the later page.\n"));
}

void TestTavikWidgetNavigation::init()
{
    session = std::make_unique<WindowSession>(answeringServer->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
}

void TestTavikWidgetNavigation::cleanup()
{
    holdServer(false);
    window = nullptr;
    session.reset();
}

void TestTavikWidgetNavigation::go(const QString &address)
{
    window->findChild<QLineEdit *>("addressBar")->setText(address);
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
}

QString TestTavikWidgetNavigation::heldAddress(const QString &pageName) const
{
    return QStringLiteral("tvk://127.0.0.1:%1/%2").arg(heldServer->port()).arg(pageName);
}

// A stopped server still has its connections accepted by the system, and the requests
// they carry wait unread until it goes on.
bool TestTavikWidgetNavigation::holdServer(bool held)
{
    return ::kill(pid_t(heldServer->processId()), held ? SIGSTOP : SIGCONT) == 0;
}

void TestTavikWidgetNavigation::newNavigationDropsTheLoadUnderWay()
{
    QTextBrowser *viewer = window->findChild<BrowserWidget *>("browser")->viewer;
    bool heldPageShown = false;
    connect(viewer, &QTextBrowser::textChanged, this, [&] {
        if (viewer->toPlainText().contains("held page"))
            heldPageShown = true;
    });

    QVERIFY(holdServer(true));
    go(heldAddress("en/Held"));
    QCOMPARE(window->getPendingDownload(), TavikWidget::pageFiles);
    QPointer<PageLoad> heldLoad = window->currentLoad();
    QVERIFY(heldLoad);
    QVERIFY(!heldLoad->isFinished());

    go(session->address("en/Quick"));
    QVERIFY(heldLoad.isNull() || heldLoad->isCancelled());
    QVERIFY(window->currentLoad() != heldLoad);
    QVERIFY2(waitForPage(window, "en/Quick"), qPrintable(window->getCurrentPath()));
    QVERIFY(viewer->toPlainText().contains("Text of the quick page."));

    // The held server answers again, and the window goes to another of its pages: the
    // dropped load's request, sent before, gets nothing into the cache or on screen.
    QVERIFY(holdServer(false));
    go(heldAddress("en/Later"));
    QVERIFY2(waitForPage(window, "en/Later"), qPrintable(window->getCurrentPath()));
    QVERIFY(viewer->toPlainText().contains("Text of the later page."));
    QVERIFY(!window->pageCache().hasLocalCopy("en/Held"));
    QVERIFY(!heldPageShown);
    QVERIFY(heldLoad.isNull());
    QCOMPARE(window->getCurrentUrl(), QUrl(heldAddress("en/Later")));
}

// A name typed alone is a page of the server shown; "host:port/name" goes to that server,
// whose pages the next names then are.
void TestTavikWidgetNavigation::typedNamesStayOnTheServerShown()
{
    for (const QString &typed : {QStringLiteral("en/Quick"), QStringLiteral("/en/Homepage")}) {
        go(typed);
        const QString name = withoutLeadingSlash(typed);
        QVERIFY2(waitForPage(window, name), qPrintable(window->getCurrentPath()));
        QCOMPARE(window->getCurrentUrl(), QUrl(session->address(name)));
    }
    go(QStringLiteral("127.0.0.1:%1/en/Held").arg(heldServer->port()));
    QVERIFY2(waitForPage(window, "en/Held"), qPrintable(window->getCurrentPath()));
    QCOMPARE(window->getCurrentUrl(), QUrl(heldAddress("en/Held")));
    go(QStringLiteral("en/Later"));
    QVERIFY2(waitForPage(window, "en/Later"), qPrintable(window->getCurrentPath()));
    QCOMPARE(window->getCurrentUrl(), QUrl(heldAddress("en/Later")));
}

QTEST_MAIN(TestTavikWidgetNavigation)
#include "tst_tavikwidgetnavigation.moc"
