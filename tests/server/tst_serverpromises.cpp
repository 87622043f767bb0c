#include "clientrequest.h"
#include "requestmessages.h"
#include "serverprocess.h"

#include "net/connection.h"
#include "store/localstore.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QByteArray allPagesHeading = "== List of all pages ==";
const QByteArray allPagesCut = "(list cut: too many pages to send at once)";
const QByteArray leftOutLine = "(older entries left out)";

QByteArray lastLine(const QByteArray &text)
{
    return linesOf(text).value(linesOf(text).size() - 1);
}

// The folder a server keeps the page in, under its home.
QString pageFolder(const QString &home, const QString &name)
{
    return home + "/tavikServerData/" + sha1Hex(name) + '/';
}

// A page written straight into a server's data folder as the store keeps it: its content
// and a log whose name line names it, in the folder named by the SHA-1 of its name.
bool writeStoredPage(const QString &home, const QString &name)
{
    const QString folder = pageFolder(home, name);
    return writeWholeFile(folder + "main", "stored")
           && writeWholeFile(folder + "log",
                             "[Tavik Revision File]\n0\n" + name.toUtf8() + "\n0 1700000000 Anna first\n");
}

// Names whose list, a line each, is longer than one frame carries; their characters take
// three bytes each in UTF-8. In the order of their folders, the order of the list.
QStringList manyLongNames()
{
    QStringList names;
    for (int i = 0; i < 2000; ++i)
        names << QStringLiteral("en/Page%1_").arg(i) + QString(600, QChar(0x4e09));
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return sha1Hex(a) < sha1Hex(b); });
    return names;
}

// A contributions log of the user longer than one frame, ending with the entry newest.
QByteArray longContributionsLog(const QString &user, const QByteArray &newest)
{
    QByteArray log = "[Tavik Revision File]\n0\ncontrib\n";
    const QByteArray comment(5000, 'x');
    for (int i = 0; i < 700; ++i)
        log += "en/Filler.html " + QByteArray::number(i) + " 1700000000 " + user.toUtf8() + ' ' + comment + '\n';
    return log + newest;
}

// The threads of a process named as the server names those it serves connections on.
int servingThreadsOf(qint64 processId)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    int serving = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readWholeFile(tasks.filePath(task) + "/comm").startsWith("serving "))
            ++serving;
    }
    return serving;
}

} // namespace

// What the server promises about commits and answers, seen from outside a real server: an
// acknowledged commit is in its files, commits on one copy do not both win, and the
// answers of a large store still arrive, read by the same Connection a client reads with.
class TestServerPromises : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void acknowledgedCommitIsInTheFiles();
    void commitsOnOneBaseGetOneAcceptance();
    void answersOfALargeStoreFitInAFrame();
    void answersKeepTheOrderOfRequests();
    void manyClientsOnSeveralThreads();

private:
    ServerProcess server;
};

void TestServerPromises::initTestCase()
{
    QVERIFY(server.start());
}

// The moment fileReceived arrives, the server's files hold the content, the revision's
// old copy, and its entry in the page's log, the sender's contributions and the recent
// changes: the answer is never sent ahead of the writing.
void TestServerPromises::acknowledgedCommitIsInTheFiles()
{
    FrameClient client;
    QVERIFY(client.connectTo(server.port()));
    const QString page = "en/Promised.html";
    const QString folder = pageFolder(server.home(), page);
    const QString contributions = pageFolder(server.home(), "user/127.0.0.1") + "contrib.log";
    const QString recent = pageFolder(server.home(), "virtual/recent") + "log";
    QString base;
    for (int revision = 0; revision < 20; ++revision) {
        const QByteArray content = "version " + QByteArray::number(revision) + QByteArray(4096, 'v');
        const QByteArray comment = "change " + QByteArray::number(revision);
        const Message answer = client.ask(commitRequest(page, content, comment, base));
        QCOMPARE(answer.type, qint16(Message::fileReceived));

        QCOMPARE(readWholeFile(folder + "main"), content);
        QCOMPARE(readWholeFile(folder + "old" + QString::number(revision)), content);
        const QByteArray logEntry = lastLine(readWholeFile(folder + "log"));
        QVERIFY2(logEntry.startsWith(QByteArray::number(revision) + ' '), logEntry.constData());
        QVERIFY2(logEntry.endsWith(" 127.0.0.1 " + comment), logEntry.constData());
        const QByteArray listed = page.toUtf8() + ' ' + QByteArray::number(revision) + ' ';
        for (const QString &list : {contributions, recent}) {
            const QByteArray entry = lastLine(readWholeFile(list));
            QVERIFY2(entry.startsWith(listed) && entry.endsWith(comment), qPrintable(list));
        }
        base = sha1HexOfBytes(content);
    }
}

// Two clients send a commit on the same copy at once: one is taken and the other refused
// as based on a copy the server no longer has, and only one revision is logged.
void TestServerPromises::commitsOnOneBaseGetOneAcceptance()
{
    FrameClient first;
    FrameClient second;
    QVERIFY(first.connectTo(server.port()));
    QVERIFY(second.connectTo(server.port()));
    const QString page = "en/Contested.html";
    const QString folder = pageFolder(server.home(), page);
    QCOMPARE(first.ask(commitRequest(page, "base", "base")).type, qint16(Message::fileReceived));
    QByteArray current = "base";
    for (int round = 0; round < 20; ++round) {
        const QString base = sha1HexOfBytes(current);
        const QByteArray firstContent = "first " + QByteArray::number(round);
        const QByteArray secondContent = "second " + QByteArray::number(round);
        first.send(commitRequest(page, firstContent, "first", base));
        second.send(commitRequest(page, secondContent, "second", base));
        const qint16 firstAnswer = first.receive().type;
        const qint16 secondAnswer = second.receive().type;
        const QList<qint16> answers{firstAnswer, secondAnswer};
        QCOMPARE(answers.count(qint16(Message::fileReceived)), 1);
        QCOMPARE(answers.count(qint16(Message::writingForbidden)), 1);

        current = firstAnswer == Message::fileReceived ? firstContent : secondContent;
        QCOMPARE(readWholeFile(folder + "main"), current);
        const QList<QByteArray> entries = linesOf(readWholeFile(folder + "log")).mid(3);
        QCOMPARE(entries.size(), round + 2);
        QVERIFY(entries.last().endsWith(firstAnswer == Message::fileReceived ? " first" : " second"));
    }
}

// A store with more pages than one frame lists, and a user whose contributions log is
// longer than a frame: the list comes with the first pages, in its order, as many as fit,
// and a last line saying it was cut; the log with its header and newest entries.
void TestServerPromises::answersOfALargeStoreFitInAFrame()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QStringList names = manyLongNames();
    for (const QString &name : names)
        QVERIFY(writeStoredPage(home.path(), name));
    const QByteArray newest = "en/Newest.html 3 1700000001 Anna the newest\n";
    const QByteArray contributions = longContributionsLog("Anna", newest);
    QVERIFY(contributions.size() > Connection::maximumBlockSize);
    QVERIFY(writeWholeFile(pageFolder(home.path(), "user/Anna") + "contrib.log", contributions));
    ServerProcess large(QStringLiteral("-s"), home.path());
    QVERIFY(large.start());

    const Message list = askAsClient(large.port(), askFileRequest("virtual/allpages"));
    QCOMPARE(list.type, qint16(Message::fileData));
    const QList<QByteArray> lines = linesOf(list.fileBytes);
    QCOMPARE(lines.value(0), allPagesHeading);
    QCOMPARE(lines.last(), allPagesCut);
    const QList<QByteArray> kept = lines.mid(1, lines.size() - 2);
    QVERIFY(kept.size() > names.size() / 2);
    QVERIFY(kept.size() < names.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        QCOMPARE(kept.at(i), "* [[/" + names.at(i).toUtf8() + "]]");

    const Message log = askAsClient(large.port(), askFileRequest("user/Anna>contrib>log"));
    QCOMPARE(log.type, qint16(Message::fileData));
    QVERIFY(log.fileBytes.startsWith("[Tavik Revision File]\n0\ncontrib\n"));
    QVERIFY(log.fileBytes.endsWith(newest + leftOutLine + '\n'));
    const QList<QByteArray> logLines = linesOf(log.fileBytes);
    const QList<QByteArray> entries = logLines.mid(3, logLines.size() - 4);
    QVERIFY(entries.size() > 2);
    QVERIFY(contributions.endsWith(entries.join('\n') + '\n'));
}

// Requests sent together on one connection are answered in their order, also when the
// commits among them are written on another thread than the reads.
void TestServerPromises::answersKeepTheOrderOfRequests()
{
    FrameClient client;
    QVERIFY(client.connectTo(server.port()));
    const QString page = "en/Ordered.html";
    QByteArray pipelined;
    QString base;
    for (int revision = 0; revision < 10; ++revision) {
        const QByteArray content = "ordered " + QByteArray::number(revision);
        pipelined += FrameClient::frame(commitRequest(page, content, "ordered", base));
        pipelined += FrameClient::frame(askFileRequest(page));
        pipelined += FrameClient::frame(askHashesRequest({page}));
        base = sha1HexOfBytes(content);
    }
    client.sendRaw(pipelined);
    for (int revision = 0; revision < 10; ++revision) {
        const QByteArray content = "ordered " + QByteArray::number(revision);
        QCOMPARE(client.receive().type, qint16(Message::fileReceived));
        const Message read = client.receive();
        QCOMPARE(read.type, qint16(Message::fileData));
        QCOMPARE(read.fileBytes, content);
        const Message hashes = client.receive();
        QCOMPARE(hashes.type, qint16(Message::fileHashList));
        QCOMPARE(hashes.fileHashes, QStringList{sha1HexOfBytes(content)});
    }
}

// A server with three serving threads and clients that all send at once: every client's
// chain of commits is kept and read back, and of the commits on one copy of a shared page
// exactly one is taken.
void TestServerPromises::manyClientsOnSeveralThreads()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(writeWholeFile(home.path() + "/tavikServerData/serverSettings.ini",
                           "servingThreads=3\n"));
    ServerProcess threaded(QStringLiteral("-s"), home.path());
    QVERIFY(threaded.start());
    // The main thread serves beside the two it starts; each names itself once it runs,
    // which may be after the port is printed.
    QTRY_COMPARE(servingThreadsOf(threaded.processId()), 2);
    constexpr int clientCount = 24;
    std::vector<std::unique_ptr<FrameClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(std::make_unique<FrameClient>());
        QVERIFY(clients.back()->connectTo(threaded.port()));
    }
    QStringList bases(clientCount);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < clientCount; ++i) {
            const QString page = QStringLiteral("en/Client%1.html").arg(i);
            const QByteArray content = "client " + QByteArray::number(i) + " round " + QByteArray::number(round);
            clients[i]->sendRaw(FrameClient::frame(commitRequest(page, content, "round", bases[i]))
                                + FrameClient::frame(askFileRequest(page)));
            bases[i] = sha1HexOfBytes(content);
        }
        for (int i = 0; i < clientCount; ++i) {
            QCOMPARE(clients[i]->receive().type, qint16(Message::fileReceived));
            const Message read = clients[i]->receive();
            QCOMPARE(sha1HexOfBytes(read.fileBytes), bases[i]);
        }
    }

    const QString shared = "en/Shared.html";
    QCOMPARE(clients[0]->ask(commitRequest(shared, "base", "base")).type, qint16(Message::fileReceived));
    for (int i = 0; i < clientCount; ++i)
        clients[i]->send(commitRequest(shared, "from " + QByteArray::number(i), "contest", sha1HexOfBytes("base")));
    int taken = 0;
    for (int i = 0; i < clientCount; ++i) {
        const qint16 answer = clients[i]->receive().type;
        QVERIFY(answer == Message::fileReceived || answer == Message::writingForbidden);
        taken += answer == Message::fileReceived ? 1 : 0;
    }
    QCOMPARE(taken, 1);
    const QByteArray log = readWholeFile(pageFolder(threaded.home(), shared) + "log");
    QCOMPARE(linesOf(log).mid(3).size(), 2);
}

QTEST_GUILESS_MAIN(TestServerPromises)
#include "tst_serverpromises.moc"
