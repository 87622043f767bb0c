#include "closedport.h"
#include "mainwindow/pageload.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <signal.h>

// Page loads against a real server process, with no window: loads that run at the same
// time keep their own names and results, a failed load says why, and a cancelled one
// ends with nothing.
class TestPageLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadsAtTheSameTimeKeepTheirOwnResults();
    void unreachableServerEndsTheLoad();
    void cancelledLoadLeavesNothing();

private:
    void commitDirectly(const QString &name, const QByteArray &content);
    QString serverName() const { return QString("127.0.0.1:%1").arg(server->port()); }
    bool holdServer(bool held);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TemporaryStore> cache;
};

void TestPageLoad::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    for (const char *name : {"en/A", "en/B", "en/C", "en/D"})
        commitDirectly(name, QByteArray("content of ") + name);
}

void TestPageLoad::init()
{
    cache = std::make_unique<TemporaryStore>(StoreRole::Client);
    (*cache)->setCurrentServer(serverName());
}

void TestPageLoad::cleanup()
{
    holdServer(false);
    cache.reset();
}

void TestPageLoad::commitDirectly(const QString &name, const QByteArray &content)
{
    FrameClient peer;
    QVERIFY(peer.connectTo(server->port()));
    Message commit(Message::fileData);
    commit.fileName = name;
    commit.fileContent = QString::fromUtf8(content);
    QCOMPARE(peer.ask(commit).type, qint16(Message::fileReceived));
}

// A stopped server still has its connections accepted by the system; the requests they
// carry wait unread until it goes on.
bool TestPageLoad::holdServer(bool held)
{
    return ::kill(pid_t(server->processId()), held ? SIGSTOP : SIGCONT) == 0;
}

void TestPageLoad::loadsAtTheSameTimeKeepTheirOwnResults()
{
    PageLoad first(**cache, {"en/A", "en/First_missing", "en/B"}, serverName());
    PageLoad second(**cache, {"en/Second_missing", "en/C"}, serverName());
    QSignalSpy firstEnded(&first, &PageLoad::finished);
    QSignalSpy secondEnded(&second, &PageLoad::finished);
    first.start();
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(firstEnded.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(secondEnded.count(), 1, 10000);

    QVERIFY(first.reachedServer());
    QVERIFY(second.reachedServer());
    QCOMPARE(first.missingNames(), QStringList{"en/First_missing"});
    QCOMPARE(second.missingNames(), QStringList{"en/Second_missing"});
    for (const char *name : {"en/A", "en/B", "en/C"})
        QVERIFY2((*cache)->hasLocalCopy(name), name);
    QVERIFY(!(*cache)->hasLocalCopy("en/D"));
}

void TestPageLoad::unreachableServerEndsTheLoad()
{
    ClosedPort closed;
    QVERIFY(closed.isHeld());
    const QString closedServer = QString("127.0.0.1:%1").arg(closed.port());
    PageLoad load(**cache, {"en/A"}, closedServer);
    QSignalSpy ended(&load, &PageLoad::finished);
    load.start();
    QVERIFY(ended.wait(10000));
    QVERIFY(load.isFinished());
    QVERIFY(!load.reachedServer());
    QCOMPARE(load.error(), Message::connectionRefused);
}

void TestPageLoad::cancelledLoadLeavesNothing()
{
    QVERIFY(holdServer(true));
    PageLoad cancelled(**cache, {"en/D"}, serverName());
    QSignalSpy cancelledEnded(&cancelled, &PageLoad::finished);
    cancelled.start();
    // The request is on its way once the connection is open.
    QTRY_VERIFY(cancelled.findChild<QTcpSocket *>()
                && cancelled.findChild<QTcpSocket *>()->state() == QAbstractSocket::ConnectedState);
    const QPointer<QTcpSocket> socket = cancelled.findChild<QTcpSocket *>();
    cancelled.cancel();
    QVERIFY(cancelled.isCancelled());
    QVERIFY(socket.isNull() || socket->state() == QAbstractSocket::UnconnectedState);
    QVERIFY(holdServer(false));

    // A load started after it, on the same server, comes back once the server has gone
    // through what was waiting for it.
    PageLoad later(**cache, {"en/C", "en/A", "en/B"}, serverName());
    QSignalSpy laterEnded(&later, &PageLoad::finished);
    later.start();
    QVERIFY(laterEnded.wait(10000));
    QVERIFY((*cache)->hasLocalCopy("en/C"));
    QCOMPARE(cancelledEnded.count(), 0);
    QVERIFY(!cancelled.isFinished());
    QVERIFY(!(*cache)->hasLocalCopy("en/D"));
}

QTEST_MAIN(TestPageLoad)
#include "tst_pageload.moc"
