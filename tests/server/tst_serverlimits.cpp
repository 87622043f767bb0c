#include "serverprocess.h"

#include "store/localstore.h"
#include "store/pagenames.h"

#include <QBuffer>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Settings = QMap<QString, qint64>;

constexpr int closeWaitMs = 15000;
// The page the pipelining tests ask for, close to the largest answer a frame carries.
constexpr int largePageSize = 3000000;

Message askFile(const QString &name)
{
    Message message(Message::askFile);
    message.fileName = name;
    return message;
}

Message commit(const QString &name, const QByteArray &content)
{
    Message message(Message::fileData);
    message.fileName = name;
    message.comment = QStringLiteral("test commit");
    message.fileBytes = content;
    return message;
}

QByteArray largePage()
{
    QByteArray content;
    content.reserve(largePageSize);
    for (int line = 0; content.size() < largePageSize; ++line)
        content += QByteArray::number(line).rightJustified(9, '0') + '\n';
    return content.left(largePageSize);
}

bool startWith(ServerProcess &server, const Settings &settings)
{
    QByteArray ini = "[General]\n";
    for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
        ini += setting.key().toLatin1() + '=' + QByteArray::number(setting.value()) + '\n';
    const QString folder = server.home() + QStringLiteral("/tavikServerData");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/serverSettings.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        return false;
    file.close();
    return server.start();
}

// The server's resident memory in kilobytes, from /proc/<pid>/status.
qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The sockets the server holds: the ones it listens on and its connections.
int openSockets(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    const QStringList descriptors = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString &descriptor : descriptors) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + descriptor);
        if (readlink(path.constData(), target, sizeof target - 1) > 0
            && qstrncmp(target, "socket:", 7) == 0)
            ++sockets;
    }
    return sockets;
}

QByteArray repeatedFrames(const Message &message, int count)
{
    const QByteArray frame = FrameClient::frame(message);
    QByteArray frames;
    for (int i = 0; i < count; ++i)
        frames += frame;
    return frames;
}

// A peer that stops taking bytes once a few have come, whatever events the test runs;
// the system holds little for it either.
std::unique_ptr<QTcpSocket> neverReadingPeer(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(4096);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(10000))
        return nullptr;
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 65536);
    return socket;
}

void sendAll(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
}

// What comes on the socket until the peer closes it.
qint64 bytesUntilClosed(QTcpSocket &socket)
{
    qint64 received = 0;
    const QDeadlineTimer deadline(closeWaitMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        received += socket.readAll().size();
    }
    return received + socket.readAll().size();
}

// The messages of the whole frames at the start of bytes, which loses them.
QList<Message> takeMessages(QByteArray *bytes)
{
    QList<Message> messages;
    for (;;) {
        QDataStream header(*bytes);
        header.setVersion(QDataStream::Qt_4_0);
        quint32 magic = 0;
        quint32 length = 0;
        header >> magic >> length;
        if (header.status() != QDataStream::Ok || bytes->size() < qsizetype(length) + 8)
            return messages;
        QByteArray body = bytes->mid(8, length);
        bytes->remove(0, qsizetype(length) + 8);
        QBuffer buffer(&body);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_0);
        qint16 frameStatus = 0;
        Message message;
        in >> frameStatus >> message;
        messages << message;
    }
}

// A new connection gets an answer, not refused at once. A place freed by a connection
// that has just closed is free once the server has seen it close: until then it may
// still refuse.
bool newConnectionIsServed(quint16 port)
{
    const QDeadlineTimer deadline(closeWaitMs);
    do {
        FrameClient client;
        if (client.connectTo(port)
            && client.ask(askFile("en/Nothing"), 2000).type == Message::fileNotFound)
            return true;
        QTest::qWait(10);
    } while (!deadline.hasExpired());
    return false;
}

bool commitAnswered(quint16 port, const QString &name, const QByteArray &content)
{
    FrameClient client;
    return client.connectTo(port)
           && client.ask(commit(name, content), 30000).type == Message::fileReceived;
}

} // namespace

class TestServerLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void unreadAnswersAreBounded();
    void readingResumesWhenAnswersDrain();
    void stalledOutputCloses();
    void stalledFrameCloses_data();
    void stalledFrameCloses();
    void pendingInputIsBounded();
    void idleConnectionsClose();
    void connectionsBeyondTheCapAreRefused();
    void manyIdleConnections_data();
    void manyIdleConnections();

private:
    rlimit ownLimit{};
};

// The test holds many connections of its own.
void TestServerLimits::initTestCase()
{
    QVERIFY(getrlimit(RLIMIT_NOFILE, &ownLimit) == 0);
    ownLimit.rlim_cur = ownLimit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &ownLimit);
    QVERIFY(getrlimit(RLIMIT_NOFILE, &ownLimit) == 0);
}

// A client that asks for a large page again and again and never reads makes the server
// hold a few answers, not all of them; a client that reads gets every answer it asked for.
void TestServerLimits::unreadAnswersAreBounded()
{
    ServerProcess server;
    QVERIFY2(startWith(server, {{"maximumQueuedOutputBytes", 4 * 1024 * 1024},
                                {"outputStallSeconds", 600}}),
             qPrintable(server.output()));
    const QByteArray page = largePage();
    QVERIFY(commitAnswered(server.port(), "en/Large", page));
    // The page is indexed for search after its commit is answered; a search waits for that,
    // so that the memory the indexing takes is not counted as held answers.
    FrameClient searches;
    QVERIFY(searches.connectTo(server.port()));
    QCOMPARE(searches.ask(askFile(PageNames::searchPrefix + "000000001")).type, qint16(Message::fileData));
    const qint64 before = residentKilobytes(server.processId());
    QVERIFY(before > 0);

    // Unbounded, these answers take 900 MB.
    constexpr int unreadRequests = 300;
    const auto neverReads = neverReadingPeer(server.port());
    QVERIFY(neverReads);
    sendAll(*neverReads, repeatedFrames(askFile("en/Large"), unreadRequests));

    constexpr int readRequests = 5;
    FrameClient reads;
    QVERIFY(reads.connectTo(server.port()));
    reads.sendRaw(repeatedFrames(askFile("en/Large"), readRequests));
    for (int i = 0; i < readRequests; ++i) {
        const Message answer = reads.receive(30000);
        QCOMPARE(answer.type, qint16(Message::fileData));
        QVERIFY(answer.fileBytes == page);
    }
    QCOMPARE(reads.ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));

    const qint64 grown = residentKilobytes(server.processId()) - before;
    constexpr qint64 boundKilobytes = 64 * 1024;
    QVERIFY2(grown < boundKilobytes, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
    QCOMPARE(neverReads->state(), QAbstractSocket::ConnectedState);
}

// While answers wait to be sent the server leaves further requests waiting, and takes
// them up again once the answers have gone, also when so many came meanwhile that its
// own buffer filled up.
void TestServerLimits::readingResumesWhenAnswersDrain()
{
    ServerProcess server;
    QVERIFY2(startWith(server, {{"maximumQueuedOutputBytes", 4 * 1024 * 1024}}),
             qPrintable(server.output()));
    const QByteArray page = largePage();
    QVERIFY(commitAnswered(server.port(), "en/Large", page));

    // The answers to these keep the server from reading on: the peer takes none of them
    // until it has sent all of its requests.
    constexpr int largeRequests = 8;
    // Requests that get no answer, many times what fills the server's buffer.
    constexpr qsizetype unansweredBytes = 24 * 1024 * 1024;
    const Message unanswered(Message::fileReceived);
    const int unansweredCount = int(unansweredBytes / FrameClient::frame(unanswered).size());
    const auto peer = neverReadingPeer(server.port());
    QVERIFY(peer);
    peer->write(repeatedFrames(askFile("en/Large"), largeRequests)
                + repeatedFrames(unanswered, unansweredCount)
                + FrameClient::frame(askFile("en/Nothing")));
    // Until all is sent or sending stops for good, every buffer on the way being full.
    while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(2000)) {
    }

    peer->setReadBufferSize(0);
    QByteArray received;
    QList<Message> answers;
    const QDeadlineTimer deadline(60000);
    while (answers.size() <= largeRequests && peer->state() == QAbstractSocket::ConnectedState
           && !deadline.hasExpired()) {
        peer->waitForReadyRead(100);
        received += peer->readAll();
        answers += takeMessages(&received);
    }
    QCOMPARE(answers.size(), largeRequests + 1);
    for (int i = 0; i < largeRequests; ++i)
        QVERIFY(answers.at(i).type == Message::fileData && answers.at(i).fileBytes == page);
    QCOMPARE(answers.last().type, qint16(Message::fileNotFound));
}

// Answers that make no progress towards a peer that never reads close its connection,
// and what had not yet been sent is dropped.
void TestServerLimits::stalledOutputCloses()
{
    ServerProcess server;
    QVERIFY2(startWith(server, {{"outputStallSeconds", 1}}), qPrintable(server.output()));
    const int listening = openSockets(server.processId());
    QVERIFY(commitAnswered(server.port(), "en/Large", largePage()));
    QTRY_COMPARE_WITH_TIMEOUT(openSockets(server.processId()), listening, closeWaitMs);

    constexpr int requests = 40;
    const auto neverReads = neverReadingPeer(server.port());
    QVERIFY(neverReads);
    sendAll(*neverReads, repeatedFrames(askFile("en/Large"), requests));
    QTRY_COMPARE_WITH_TIMEOUT(openSockets(server.processId()), listening + 1, closeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(openSockets(server.processId()), listening, closeWaitMs);

    neverReads->setReadBufferSize(0);
    const qint64 received = bytesUntilClosed(*neverReads);
    QVERIFY2(received < qint64(requests / 2) * largePageSize,
             qPrintable(QString::number(received)));
    QVERIFY(newConnectionIsServed(server.port()));
}

void TestServerLimits::stalledFrameCloses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray frame = FrameClient::frame(commit("en/Stalled", QByteArray(3100000, 'x')));
    QTest::newRow("part of the header") << frame.left(6);
    QTest::newRow("header only") << frame.left(8);
    QTest::newRow("half the body") << frame.left(frame.size() / 2);
}

void TestServerLimits::stalledFrameCloses()
{
    QFETCH(QByteArray, bytes);
    ServerProcess server;
    QVERIFY2(startWith(server, {{"stalledFrameSeconds", 1}}), qPrintable(server.output()));
    FrameClient stalled;
    QVERIFY(stalled.connectTo(server.port()));
    stalled.sendRaw(bytes);
    QVERIFY(stalled.waitForClosed(closeWaitMs));
    QVERIFY(newConnectionIsServed(server.port()));
}

// Frames that are still coming in may hold so much together: the connection that would
// pass it is closed, the other one completes its frame.
void TestServerLimits::pendingInputIsBounded()
{
    ServerProcess server;
    QVERIFY2(startWith(server,
                       {{"maximumPendingInputBytes", 4000000}, {"stalledFrameSeconds", 600}}),
             qPrintable(server.output()));
    const QByteArray frame = FrameClient::frame(commit("en/Pending", QByteArray(3100000, 'p')));
    constexpr int sentPart = 3000000;
    FrameClient first;
    FrameClient second;
    QVERIFY(first.connectTo(server.port()));
    QVERIFY(second.connectTo(server.port()));
    first.sendRaw(frame.left(sentPart));
    second.sendRaw(frame.left(sentPart));
    QTRY_VERIFY_WITH_TIMEOUT(!first.isOpen() || !second.isOpen(), closeWaitMs);
    QVERIFY(first.isOpen() != second.isOpen());

    FrameClient &survivor = first.isOpen() ? first : second;
    survivor.sendRaw(frame.mid(sentPart));
    QCOMPARE(survivor.receive(30000).type, qint16(Message::fileReceived));
}

void TestServerLimits::idleConnectionsClose()
{
    ServerProcess server;
    // Long enough for the active client never to look idle on a busy machine.
    QVERIFY2(startWith(server, {{"idleConnectionSeconds", 2}}), qPrintable(server.output()));
    FrameClient active;
    FrameClient idle;
    QVERIFY(active.connectTo(server.port()));
    QVERIFY(idle.connectTo(server.port()));

    bool idleClosed = false;
    const QDeadlineTimer deadline(closeWaitMs);
    while (!idleClosed && !deadline.hasExpired()) {
        QCOMPARE(active.ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));
        idleClosed = idle.waitForClosed(100);
    }
    QVERIFY(idleClosed);
    QCOMPARE(active.ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));
}

void TestServerLimits::connectionsBeyondTheCapAreRefused()
{
    constexpr int cap = 3;
    ServerProcess server;
    QVERIFY2(startWith(server, {{"maximumConnections", cap}}), qPrintable(server.output()));
    std::vector<std::unique_ptr<FrameClient>> served;
    for (int i = 0; i < cap; ++i) {
        served.push_back(std::make_unique<FrameClient>());
        QVERIFY(served.back()->connectTo(server.port()));
        QCOMPARE(served.back()->ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));
    }

    FrameClient refused;
    QVERIFY(refused.connectTo(server.port()));
    QVERIFY(refused.waitForClosed(closeWaitMs));
    for (const auto &client : served)
        QCOMPARE(client->ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));

    // A place that frees up is taken again.
    served.pop_back();
    QVERIFY(newConnectionIsServed(server.port()));
}

void TestServerLimits::manyIdleConnections_data()
{
    QTest::addColumn<quint64>("softLimit");
    QTest::addColumn<quint64>("hardLimit");
    QTest::addColumn<int>("idleCount");
    QTest::addColumn<bool>("allKept");

    QTest::newRow("soft limit raised to the hard one")
        << quint64(64) << quint64(2048) << 1000 << true;
    QTest::newRow("more connections than descriptors")
        << quint64(256) << quint64(256) << 300 << false;
}

// Idle connections never make an active client's answers wrong: the server takes as many
// descriptors as it may and refuses connections for which it has none left.
void TestServerLimits::manyIdleConnections()
{
    QFETCH(quint64, softLimit);
    QFETCH(quint64, hardLimit);
    QFETCH(int, idleCount);
    QFETCH(bool, allKept);
    if (ownLimit.rlim_max < hardLimit || ownLimit.rlim_cur < rlim_t(idleCount + 100))
        QSKIP("The open-files limit of the test is too low.");

    ServerProcess server;
    server.setOpenFilesLimit(softLimit, hardLimit);
    QVERIFY2(server.start(), qPrintable(server.output()));
    const QByteArray known = "a page that was there before";
    QVERIFY(commitAnswered(server.port(), "en/Known", known));
    FrameClient active;
    QVERIFY(active.connectTo(server.port()));

    // In batches that the server's queue of connections to accept can hold.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    constexpr int batch = 50;
    while (int(idle.size()) < idleCount) {
        const size_t first = idle.size();
        while (idle.size() < first + batch && int(idle.size()) < idleCount) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
        }
        const QDeadlineTimer connecting(closeWaitMs);
        for (size_t i = first; i < idle.size(); ++i)
            QVERIFY(idle[i]->waitForConnected(int(qMax<qint64>(1, connecting.remainingTime()))));
        QCOMPARE(active.ask(askFile("en/Nothing")).type, qint16(Message::fileNotFound));
    }

    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{QStringLiteral("en/Known")};
    for (int round = 0; round < 10; ++round) {
        const Message page = active.ask(askFile("en/Known"));
        QCOMPARE(page.type, qint16(Message::fileData));
        QCOMPARE(page.fileBytes, known);
        QCOMPARE(active.ask(hashes).fileHashes, QStringList{sha1HexOfBytes(known)});
        const QString name = QStringLiteral("en/New%1").arg(round);
        const QByteArray content = "revision of round " + QByteArray::number(round);
        QCOMPARE(active.ask(commit(name, content)).type, qint16(Message::fileReceived));
        QCOMPARE(active.ask(askFile(name)).fileBytes, content);
    }

    const auto kept = [&idle] {
        return int(std::count_if(idle.cbegin(), idle.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));
    };
    if (allKept)
        QCOMPARE(kept(), idleCount);
    else
        QTRY_VERIFY_WITH_TIMEOUT(kept() < idleCount, closeWaitMs);

    idle.clear();
    QVERIFY(newConnectionIsServed(server.port()));
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_serverlimits.moc"
