#include "requestmessages.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "testdatabase.h"

#include <QHash>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int serverCount = 3;
constexpr int clientCount = 32;
constexpr int commitsPerClient = 6;
const QStringList sharedPages{"en/Shared0.html", "en/Shared1.html", "en/Shared2.html", "en/Shared3.html"};

// One commit a client tried: what it knew (the hash it had just fetched) and what it heard.
struct Attempt
{
    QString page;
    QString base;
    QByteArray content;
    QString comment;
    qint16 answer = -1;   // -1: no answer came (its server went away)
};

// A page as the servers keep it: its log's revision numbers and comments, and the
// content of each revision.
struct History
{
    QList<int> revisions;
    QStringList comments;
    QList<QByteArray> contents;
};

QByteArray bytesOf(const Message &answer)
{
    return answer.fileBytes.isEmpty() ? answer.fileContent.toUtf8() : answer.fileBytes;
}

// The fields of a log entry: revision, date, time, user, then the comment.
History historyOf(FrameClient &client, const QString &page)
{
    History history;
    const QList<QByteArray> lines = linesOf(bytesOf(client.ask(askFileRequest(page + ">log"))));
    for (const QByteArray &line : lines.mid(3)) {
        const QList<QByteArray> fields = line.split(' ');
        history.revisions << fields.value(0).toInt();
        history.comments << QString::fromUtf8(fields.last());
    }
    for (const int revision : std::as_const(history.revisions))
        history.contents << bytesOf(client.ask(askFileRequest(page + ">old" + QString::number(revision))));
    return history;
}

} // namespace

// Several server processes on one database serve as one server would: each commit to a
// page is judged against the page as every server left it.
class TestMultiServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void concurrentCommitsJudgedAsOne();
    void killedServerLosesNoAcknowledgedCommit();
    void accountsAndLevelsCountOnEveryServer();
    void unreachableDatabaseStopsTheStart();
    void lostConnectionsAreOpenedAgain();

private:
    bool startServers(int count);
    void createSharedPages();
    // Every client commits its share, each time on the base it has just fetched, to the
    // servers in turn from its own; a client whose server is gone goes on with the next.
    // kill, when set, is called once half the commits were answered.
    QList<Attempt> runLoad(const std::function<void()> &kill = {});
    void checkHistories(const QList<Attempt> &attempts, bool everyAttemptAnswered);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TestDatabase> database;
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

void TestMultiServer::init()
{
    if (QTest::currentTestFunction() == QLatin1String("unreachableDatabaseStopsTheStart"))
        return;
    if (!TestDatabase::isConfigured())
        QSKIP(qPrintable(TestDatabase::notConfiguredMessage()));
    home = std::make_unique<TemporaryHome>();
    database = std::make_unique<TestDatabase>();
    QVERIFY2(database->isValid(), qPrintable(database->error()));
}

void TestMultiServer::cleanup()
{
    servers.clear();
    database.reset();
    home.reset();
}

bool TestMultiServer::startServers(int count)
{
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<ServerProcess>();
        if (!TestDatabase::useInServerHome(server->home(), database->url()) || !server->start()) {
            qWarning("server did not start: %s", qPrintable(server->output()));
            return false;
        }
        servers.push_back(std::move(server));
    }
    return true;
}

// Each page has a first revision, so that every commit of the load names a base.
void TestMultiServer::createSharedPages()
{
    FrameClient client;
    QVERIFY(client.connectTo(servers.front()->port()));
    for (const QString &page : sharedPages)
        QCOMPARE(client.ask(commitRequest(page, "first\n", "created")).type, qint16(Message::fileReceived));
}

QList<Attempt> TestMultiServer::runLoad(const std::function<void()> &kill)
{
    QList<quint16> ports;
    for (const auto &server : servers)
        ports << server->port();
    std::vector<QList<Attempt>> attempts(clientCount);
    std::mutex answeredMutex;
    std::condition_variable answeredChanged;
    int answered = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < clientCount; ++c) {
        clients.emplace_back([&, c] {
            int serverIndex = c % int(ports.size());
            auto client = std::make_unique<FrameClient>();
            bool connected = client->connectTo(ports.at(serverIndex));
            for (int k = 0; k < commitsPerClient; ++k) {
                Attempt attempt;
                attempt.page = sharedPages.at((c + k) % sharedPages.size());
                attempt.comment = QStringLiteral("c%1k%2").arg(c).arg(k);
                attempt.content = attempt.comment.toUtf8() + " wrote this\n";
                const Message hashes = connected ? client->ask(askHashesRequest({attempt.page})) : Message();
                if (connected && hashes.type == Message::fileHashList) {
                    attempt.base = hashes.fileHashes.value(0);
                    attempt.answer = client->ask(
                        commitRequest(attempt.page, attempt.content, attempt.comment, attempt.base)).type;
                }
                if (attempt.answer == -1) {
                    // Its server went away: the next one serves it from now on.
                    serverIndex = (serverIndex + 1) % int(ports.size());
                    client = std::make_unique<FrameClient>();
                    connected = client->connectTo(ports.at(serverIndex));
                }
                if (!attempt.base.isEmpty() || attempt.answer != -1)
                    attempts[size_t(c)] << attempt;
                {
                    const std::lock_guard<std::mutex> lock(answeredMutex);
                    ++answered;
                }
                answeredChanged.notify_all();
            }
        });
    }
    if (kill) {
        std::unique_lock<std::mutex> lock(answeredMutex);
        answeredChanged.wait(lock, [&] { return answered >= clientCount * commitsPerClient / 2; });
        lock.unlock();
        kill();
    }
    for (std::thread &client : clients)
        client.join();
    QList<Attempt> all;
    for (const QList<Attempt> &own : attempts)
        all << own;
    return all;
}

// Read back through a server that took no part in the load.
void TestMultiServer::checkHistories(const QList<Attempt> &attempts, bool everyAttemptAnswered)
{
    QVERIFY(startServers(1));
    FrameClient reader;
    QVERIFY(reader.connectTo(servers.back()->port()));
    const QByteArray recent = bytesOf(reader.ask(askFileRequest("virtual/recent>log")));
    QHash<QString, int> listedInRecent;
    for (const QByteArray &line : linesOf(recent).mid(3)) {
        const QList<QByteArray> fields = line.split(' ');
        listedInRecent[QString::fromUtf8(fields.value(0)) + ' ' + QString::fromUtf8(fields.last())] += 1;
    }
    int accepted = 0;
    int refused = 0;
    for (const QString &page : sharedPages) {
        const History history = historyOf(reader, page);
        for (int i = 0; i < history.revisions.size(); ++i)
            QCOMPARE(history.revisions.at(i), i);
        QCOMPARE(history.comments.value(0), QStringLiteral("created"));
        QHash<QString, int> revisionOf;
        for (int i = 0; i < history.comments.size(); ++i) {
            QVERIFY2(!revisionOf.contains(history.comments.at(i)), qPrintable(history.comments.at(i)));
            revisionOf.insert(history.comments.at(i), i);
        }
        QStringList hashes;
        for (const QByteArray &content : history.contents)
            hashes << sha1HexOfBytes(content);
        for (const Attempt &attempt : attempts) {
            if (attempt.page != page)
                continue;
            const int revision = revisionOf.value(attempt.comment, -1);
            if (everyAttemptAnswered)
                QVERIFY2(attempt.answer == Message::fileReceived || attempt.answer == Message::writingForbidden,
                         qPrintable(attempt.comment + " got " + QString::number(attempt.answer)));
            if (attempt.answer == Message::fileReceived) {
                ++accepted;
                QVERIFY2(revision > 0, qPrintable(attempt.comment + " acknowledged but not kept"));
                QCOMPARE(history.contents.at(revision), attempt.content);
                // Accepted on the revision just before it: no two on one base.
                QVERIFY2(attempt.base == hashes.at(revision - 1),
                         qPrintable(QStringLiteral("%1 kept at %2 on the base of revision %3 of %4")
                                        .arg(attempt.comment).arg(revision).arg(hashes.indexOf(attempt.base))
                                        .arg(history.comments.join(' '))));
                QCOMPARE(listedInRecent.value(page + ' ' + attempt.comment), 1);
            } else if (attempt.answer == Message::writingForbidden) {
                ++refused;
                QVERIFY2(revision < 0, qPrintable(attempt.comment + " refused but kept"));
                // The base the client knew was a revision another commit had followed.
                const int baseRevision = int(hashes.indexOf(attempt.base));
                QVERIFY2(baseRevision >= 0 && baseRevision < hashes.size() - 1,
                         qPrintable(attempt.comment + " refused on the newest base"));
            } else if (revision >= 0) {
                // Unanswered, yet kept: once, on its base.
                QVERIFY2(attempt.base == hashes.at(revision - 1),
                         qPrintable(attempt.comment + " kept unanswered at " + QString::number(revision)
                                    + " on another base"));
            }
        }
    }
    qInfo("%d commits accepted, %d refused as outdated", accepted, refused);
    QVERIFY(accepted > 0);
}

void TestMultiServer::concurrentCommitsJudgedAsOne()
{
    QVERIFY(startServers(serverCount));
    createSharedPages();
    const QList<Attempt> attempts = runLoad();
    QCOMPARE(attempts.size(), clientCount * commitsPerClient);
    checkHistories(attempts, true);
}

void TestMultiServer::killedServerLosesNoAcknowledgedCommit()
{
    QVERIFY(startServers(serverCount));
    createSharedPages();
    ServerProcess *killed = servers.front().get();
    const QList<Attempt> attempts = runLoad([killed] { killed->kill(); });
    QVERIFY(!killed->isRunning());
    checkHistories(attempts, false);
}

namespace {

Message asUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

} // namespace

// An account made, or a level set, through one server counts on the others from their
// next request on; a database store has no search index, and says so.
void TestMultiServer::accountsAndLevelsCountOnEveryServer()
{
    QVERIFY(startServers(2));
    QVERIFY2(servers.front()->output().startsWith("search index: off with a database store\n"),
             qPrintable(servers.front()->output()));
    FrameClient first;
    FrameClient second;
    QVERIFY(first.connectTo(servers.at(0)->port()));
    QVERIFY(second.connectTo(servers.at(1)->port()));
    const QString annaPassword = QStringLiteral("anna secret");
    const QString bobPassword = QStringLiteral("bob secret");

    QCOMPARE(first.ask(asUser(Message(Message::createUser), "Anna", annaPassword)).status, qint16(Message::done));
    QCOMPARE(second.ask(asUser(Message(Message::authenticateUser), "Anna", annaPassword)).status,
             qint16(Message::done));
    QCOMPARE(second.ask(asUser(Message(Message::createUser), "Anna", bobPassword)).status,
             qint16(AccountExists));
    QCOMPARE(second.ask(asUser(Message(Message::createUser), "Bob", bobPassword)).status, qint16(Message::done));
    QCOMPARE(bytesOf(first.ask(askFileRequest("value/user/Bob/rights"))), QByteArray("1"));

    const Message raise = asUser(commitRequest("value/user/Bob/rights", "3"), "Anna", annaPassword);
    QCOMPARE(first.ask(raise).type, qint16(LevelChanged));
    QCOMPARE(bytesOf(second.ask(askFileRequest("value/user/Bob/rights"))), QByteArray("3"));
    // A level 3 may ban a level 1 user: only when the second server knows Bob's new level.
    QCOMPARE(second.ask(asUser(Message(Message::createUser), "Carl", "carl secret")).status,
             qint16(Message::done));
    const Message ban = asUser(commitRequest("value/user/Carl/rights", "-1"), "Bob", bobPassword);
    QCOMPARE(second.ask(ban).type, qint16(LevelChanged));
    QCOMPARE(bytesOf(first.ask(askFileRequest("value/user/Carl/rights"))), QByteArray("-1"));

    const QString search = bytesOf(first.ask(askFileRequest(PageNames::searchPrefix + "anything")));
    QVERIFY2(search.contains("Searches are off on this server."), qPrintable(search));
}

// A store that cannot be reached is told on the console, without its password, and the
// server ends with a failure instead of serving anything.
void TestMultiServer::unreachableDatabaseStopsTheStart()
{
    TemporaryHome serverHome;
    const QString password = QStringLiteral("very-secret-word");
    QVERIFY(TestDatabase::useInServerHome(
        serverHome.path(), "postgresql://tavik:" + password + "@%2Fnonexistent%2Ftavik-socket-folder:5432/tavik"));
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), serverHome.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(TAVIK_EXECUTABLE), {QStringLiteral("-s")});
    QVERIFY(server.waitForFinished(60000));
    const QString printed = QString::fromUtf8(server.readAllStandardOutput() + server.readAllStandardError());
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QVERIFY2(server.exitCode() != 0, qPrintable(printed));
    QVERIFY2(printed.startsWith("Unable to start the server: "), qPrintable(printed));
    QVERIFY2(printed.contains("nonexistent"), qPrintable(printed));
    QVERIFY2(!printed.contains(password), qPrintable(printed));
    QVERIFY(!printed.contains("The server is running"));
}

// The database ends every connection of a running server between two requests: each
// request after it is answered as before, its changes kept once.
void TestMultiServer::lostConnectionsAreOpenedAgain()
{
    QVERIFY(startServers(1));
    FrameClient client;
    QVERIFY(client.connectTo(servers.front()->port()));
    const QString page = QStringLiteral("en/Reconnected.html");
    QCOMPARE(client.ask(commitRequest(page, "before\n", "first")).type, qint16(Message::fileReceived));
    for (int round = 0; round < 3; ++round) {
        QVERIFY2(database->dropConnections(), qPrintable(database->error()));
        QCOMPARE(bytesOf(client.ask(askFileRequest(page))), QByteArray(round == 0 ? "before\n" : "after\n"));
        QVERIFY(database->dropConnections());
        const QString base = sha1HexOfBytes(round == 0 ? "before\n" : "after\n");
        const QString comment = QStringLiteral("again%1").arg(round);
        const Message answer = client.ask(commitRequest(page, "after\n", comment, base));
        QCOMPARE(answer.type, qint16(Message::fileReceived));
    }
    const History history = historyOf(client, page);
    QCOMPARE(history.revisions, (QList<int>{0, 1, 2, 3}));
    QCOMPARE(history.comments, (QStringList{"first", "again0", "again1", "again2"}));
}

QTEST_GUILESS_MAIN(TestMultiServer)
#include "tst_multiserver.moc"
