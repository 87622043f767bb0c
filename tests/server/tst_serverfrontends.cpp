/*
 * Checks the parts of the server that can run inside the test process: the generated status and
 * list pages, the server object's launch report and the window that shows it. Each test gets a
 * fresh home and an empty store from init(), so unlike a shared server nothing carries over in the
 * data.
 */
#include "net/connection.h"
#include "server/serverobject.h"
#include "server/serverwidget.h"
#include "server/virtualpages.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"

#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestServerFrontEnds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void uptime_data();
    void uptime();
    void freshServerPages();
    void windowShowsStatusAndQuits();
    void launchReportsAddressAndPort();

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> store;
};

void TestServerFrontEnds::init()
{
    home = std::make_unique<TemporaryHome>();
    store = std::make_unique<TemporaryServerStore>();
    QVERIFY(store->isValid());
}

// Releases the store before the home it was created after. Without this, init() would replace the
// home while the previous store still existed.
void TestServerFrontEnds::cleanup()
{
    store.reset();
    home.reset();
}

// Numbers are not padded: 3903 seconds are 3600 + 5 * 60 + 3 and read 1:5:3.
void TestServerFrontEnds::uptime_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("line");
    QTest::newRow("zero") << qint64(0) << "Uptime: 0 days 0:0:0\n";
    QTest::newRow("hour minutes seconds") << qint64(3903) << "Uptime: 0 days 1:5:3\n";
    QTest::newRow("one of each") << qint64(90061) << "Uptime: 1 days 1:1:1\n";
    QTest::newRow("long") << qint64(10 * 86400 + 23 * 3600 + 59 * 60 + 59) << "Uptime: 10 days 23:59:59\n";
}

void TestServerFrontEnds::uptime()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, line);
    const qint64 start = 1700000000;
    // The leading newline makes sure the text starts a line of its own.
    QVERIFY(serverStatusPage(start, start + elapsed, 0).contains("\n" + line));
}

void TestServerFrontEnds::freshServerPages()
{
    ServerObject server(false, store->files.dataDirectory());
    // The counters belong to the Connection class, not to one server.
    QCOMPARE(Connection::receivedBytes.load(), quint32(0));
    QCOMPARE(Connection::sentBytes.load(), quint32(0));
    // Passing the start time as the current time gives an uptime of exactly zero.
    QCOMPARE(serverStatusPage(server.startTime(), server.startTime(), store->users.userCount()),
             QString("== OS Server status ==\n\nLinux platform\n== Tavik Server status ==\n"
                     "Uptime: 0 days 0:0:0\nReceived bytes during uptime: 0\n"
                     "Sent bytes during uptime: 0\nRegistered users:0\n"));
    QCOMPARE(allPagesList(store->pages), QString("== List of all pages ==\n"));
}

void TestServerFrontEnds::windowShowsStatusAndQuits()
{
    ServerWidget window(true);
    QCOMPARE(window.windowTitle(), QString("Main Server"));
    QVERIFY(window.server()->isMaster());
    // The label already has address and port, so constructing the window also launches the server.
    QVERIFY(window.statusLabel()->text().startsWith("The server is running on\nIP: "));
    QVERIFY(window.statusLabel()->text().endsWith(
        QString("\nport: %1\n\n").arg(window.server()->serverPort())));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton *quit = window.findChild<QPushButton *>();
    QVERIFY(quit);
    QCOMPARE(quit->text(), QString("Quit"));
    QVERIFY(!quit->isDefault());
    QTest::mouseClick(quit, Qt::LeftButton);
    // Polls, as the window may close only after further events are handled.
    QTRY_VERIFY(!window.isVisible());
}

void TestServerFrontEnds::launchReportsAddressAndPort()
{
    ServerObject server(false, store->files.dataDirectory());
    // Has to exist before the launch, or the signal would be missed.
    QSignalSpy spy(&server, &ServerObject::statusChanged);
    server.launchServer();
    QCOMPARE(spy.count(), 1);
    QVERIFY(server.serverPort() != 0);
    const QString status = spy.first().first().toString();
    const QString address = status.section('\n', 1, 1);
    QVERIFY(address.startsWith("IP: "));
    // Bare loopback is refused; with the "(localHost)" mark, which is removed before parsing, it
    // passes.
    QVERIFY(address != "IP: 127.0.0.1");
    QVERIFY(QHostAddress(address.mid(4).remove("(localHost)")).protocol() == QAbstractSocket::IPv4Protocol);
}

// Creates a full application object, which the widget test needs.
QTEST_MAIN(TestServerFrontEnds)
#include "tst_serverfrontends.moc"
