/*
 * Exercises a server that lives inside the test process: the text of its status and page-list
 * pages, its window, the report it gives on launch, and how it serves and reloads its pages. init
 * gives each run a new home and store, and a test builds its own server over the store's folder or
 * through the window. The last two tests never launch the server. They pass connections from a
 * separate listener to serveConnection and then speak to the listener's port as a client, calling
 * waitForWrites before they rely on what the data folder holds.
 */
#include "clientrequest.h"
#include "net/connection.h"
#include "requestmessages.h"
#include "server/connectionlistener.h"
#include "server/serverobject.h"
#include "server/serverwidget.h"
#include "server/virtualpages.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// The search index's file and those SQLite keeps beside it, which a server holds open.
bool isSearchIndex(const QString &filePath)
{
    // Matching by prefix catches the files SQLite names after the database, such as those ending
    // in -wal and -shm. Only the file name is compared, so the folder given to searchIndexPathIn
    // does not matter.
    return QFileInfo(filePath).fileName().startsWith(QFileInfo(ServerObject::searchIndexPathIn("")).fileName());
}

void copyPagesFolder(const QString &from, const QString &to)
{
    QDirIterator entries(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString source = entries.next();
        if (isSearchIndex(source))
            continue;
        // The remainder keeps its leading slash, so neither folder may end in one: from /a, the
        // file /a/en/Kept.html becomes /en/Kept.html below the target.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy refuses to overwrite, so an existing target has to go first.
        QFile::remove(target);
        QVERIFY(QFile::copy(source, target));
    }
}

// Folders stay behind empty, and the index files stay because the running server has them open. A
// failed QVERIFY here leaves only this helper; the calling test goes on, though it is marked as
// failed.
void removePagesFolder(const QString &folder)
{
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString file = entries.next();
        if (!isSearchIndex(file))
            QVERIFY(QFile::remove(file));
    }
}

QString hashOf(quint16 port, const QString &name)
{
    return askAsClient(port, askHashesRequest({name})).fileHashes.value(0);
}

// Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing whatever the terms
// contain.
Message searchRequest(const QString &terms)
{
    return askFileRequest(PageNames::searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms)));
}

// The content arrives either as text or as bytes; text wins when both are set.
QByteArray contentOf(const Message &answer)
{
    return answer.fileContent.isEmpty() ? answer.fileBytes : answer.fileContent.toUtf8();
}

} // namespace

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
    void handedConnectionIsServed();
    void reopenedStoreIsWhatTheFolderHolds();

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> store;
};

// Qt Test calls this before every test function and again for each data row, so no pages carry
// over.
void TestServerFrontEnds::init()
{
    home = std::make_unique<TemporaryHome>();
    store = std::make_unique<TemporaryServerStore>();
    QVERIFY(store->isValid());
}

void TestServerFrontEnds::cleanup()
{
    // Reverse order of init: the store is torn down while its temporary home still exists.
    store.reset();
    home.reset();
}

void TestServerFrontEnds::uptime_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("line");
    QTest::newRow("zero") << qint64(0) << "Uptime: 0 days 0:0:0\n";
    // 3903 = 1 * 3600 + 5 * 60 + 3, and the parts are not padded with zeros.
    QTest::newRow("hour minutes seconds") << qint64(3903) << "Uptime: 0 days 1:5:3\n";
    QTest::newRow("one of each") << qint64(90061) << "Uptime: 1 days 1:1:1\n";
    QTest::newRow("long") << qint64(10 * 86400 + 23 * 3600 + 59 * 60 + 59) << "Uptime: 10 days 23:59:59\n";
}

void TestServerFrontEnds::uptime()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, line);
    const qint64 start = 1700000000;
    // Only the difference of the two times counts, so the start is arbitrary. The leading newline
    // demands that the uptime begins a line of its own.
    QVERIFY(serverStatusPage(start, start + elapsed, 0).contains("\n" + line));
}

void TestServerFrontEnds::freshServerPages()
{
    ServerObject server(false, store->files.dataDirectory());
    // These counters are static and shared by the whole process. Slots run in declaration order,
    // so this test has to stay ahead of those that send requests.
    QCOMPARE(Connection::receivedBytes.load(), quint32(0));
    QCOMPARE(Connection::sentBytes.load(), quint32(0));
    // Passing the start time as the current time too keeps the uptime at zero however slowly the
    // test runs.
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
    QVERIFY(window.statusLabel()->text().startsWith("The server is running on\nIP: "));
    QVERIFY(window.statusLabel()->text().endsWith(
        QString("\nport: %1\n\n").arg(window.server()->serverPort())));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without a name, findChild returns the first button it meets, so this relies on Quit being
    // that one.
    QPushButton *quit = window.findChild<QPushButton *>();
    QVERIFY(quit);
    QCOMPARE(quit->text(), QString("Quit"));
    QVERIFY(!quit->isDefault());
    QTest::mouseClick(quit, Qt::LeftButton);
    QTRY_VERIFY(!window.isVisible());
}

void TestServerFrontEnds::launchReportsAddressAndPort()
{
    ServerObject server(false, store->files.dataDirectory());
    // The spy must exist before the launch, since the count is checked straight afterwards without
    // running an event loop.
    QSignalSpy spy(&server, &ServerObject::statusChanged);
    server.launchServer();
    QCOMPARE(spy.count(), 1);
    QVERIFY(server.serverPort() != 0);
    const QString status = spy.first().first().toString();
    const QString address = status.section('\n', 1, 1);
    QVERIFY(address.startsWith("IP: "));
    QVERIFY(address != "IP: 127.0.0.1");
    // mid(4) drops "IP: ". Text that does not parse as an address has an unknown protocol and
    // fails here.
    QVERIFY(QHostAddress(address.mid(4).remove("(localHost)")).protocol() == QAbstractSocket::IPv4Protocol);
}

// A connection handed in by its descriptor goes through the worker and the page writer as
// one the server's own listener accepts.
void TestServerFrontEnds::handedConnectionIsServed()
{
    ServerObject server(false, store->files.dataDirectory());
    ConnectionListener listener;
    // Port 0 lets the system pick a free port, which serverPort then reports.
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    connect(&listener, &ConnectionListener::accepted, &server, &ServerObject::serveConnection);

    const Message committed = askAsClient(listener.serverPort(), commitRequest("en/Handed.html", "handed in\n"));
    QCOMPARE(committed.type, qint16(Message::fileReceived));
    server.waitForWrites();
    const Message read = askAsClient(listener.serverPort(), askFileRequest("en/Handed.html"));
    QCOMPARE(read.type, qint16(Message::fileData));
    QCOMPARE(contentOf(read), QByteArray("handed in\n"));
}

// A data folder put back while the server runs is what it serves once reopened, and the
// search index, left in place, follows it.
void TestServerFrontEnds::reopenedStoreIsWhatTheFolderHolds()
{
    const QString folder = store->files.dataDirectory();
    ServerObject server(false, folder);
    ConnectionListener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    connect(&listener, &ConnectionListener::accepted, &server, &ServerObject::serveConnection);
    const quint16 port = listener.serverPort();
    QCOMPARE(askAsClient(port, commitRequest("en/Kept.html", "kept zebra\n")).type, qint16(Message::fileReceived));
    // The backup is copied straight from disk, so the commit must have been written by then.
    server.waitForWrites();
    const QTemporaryDir backup;
    QVERIFY(backup.isValid());
    copyPagesFolder(folder, backup.path());
    const QString keptHash = hashOf(port, "en/Kept.html");
    // Taken before the page exists, this is the answer for an absent page that the reopened store
    // must give again.
    const QString missingHash = hashOf(port, "en/Later.html");

    QCOMPARE(askAsClient(port, commitRequest("en/Later.html", "later walrus\n")).type,
             qint16(Message::fileReceived));
    // Proves that the index did hold the page, without which the later search finding nothing
    // would show nothing.
    QVERIFY(contentOf(askAsClient(port, searchRequest("walrus"))).contains("en/Later.html"));
    server.waitForWrites();
    QVERIFY(hashOf(port, "en/Later.html") != missingHash);
    removePagesFolder(folder);
    copyPagesFolder(backup.path(), folder);
    // Comes after the folder is restored, because the files were swapped behind the server's back
    // and the index still dates from before the swap.
    server.reopenStore();

    QCOMPARE(hashOf(port, "en/Later.html"), missingHash);
    QCOMPARE(hashOf(port, "en/Kept.html"), keptHash);
    QVERIFY(!contentOf(askAsClient(port, searchRequest("walrus"))).contains("en/Later.html"));
    QVERIFY(contentOf(askAsClient(port, searchRequest("zebra"))).contains("en/Kept.html"));
}

QTEST_MAIN(TestServerFrontEnds)
#include "tst_serverfrontends.moc"
