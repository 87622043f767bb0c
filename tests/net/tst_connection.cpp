/*
 * Exercises a Connection over real TCP sockets on the local host: its framing, byte counters,
 * message delivery and closing, plus its address formatting. In the receiving tests a plain socket
 * writes hand-chosen bytes, the Connection around the accepted socket parses them, and a signal
 * spy records the resulting messages. The sending tests turn this round and read raw bytes from
 * the far end. Socket events arrive only while the event loop runs, so a test has to wait for a
 * condition before it compares results. The byte counters are shared by the Connection objects, so
 * tests compare differences, not totals.
 */
#include "net/connection.h"
#include "wirebytes.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// This is an upper limit, not a delay: the waits end as soon as their condition holds, so a large
// value only slows down failing runs.
constexpr int waitMs = 10000;

// The message names no user, so its frame body starts with a zero flag byte. For en/A the whole
// frame is the 27 bytes below.
Message askFile(const QString &fileName)
{
    Message message(Message::askFile);
    message.fileName = fileName;
    return message;
}

// The anonymous askFile for en/A, byte by byte.
const QByteArray askFileFrame = QByteArray::fromHex("00011106" "00000013" "0000"
                                                    "00" "0003" "0000"
                                                    "00000008" "0065006e002f0041");

// The signal's first argument is the message and its second the Connection that emitted it. The
// index must be below the spy's count, so callers wait for the signal or the count first.
Message receivedAt(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<Message>();
}

} // namespace

// Qt Test runs init and cleanup around each test function, and again for each data row, so no
// socket or connection is carried over from one row to the next. A slot ending in _data fills the
// table for the test of the same name.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addressText_data();
    void addressText();
    void sendingIsByteExact();
    void sendingWhileUnconnectedIsIgnored();
    void connectionOpenedReachesMessageSlot();
    void receivingCountsAndNamesSender();
    void frameInPieces_data();
    void frameInPieces();
    void bufferedFramesAreAllDelivered();
    void bytesBeforeWrappingAreRead();
    void largestFrameIsAccepted();
    void protocolViolationCloses_data();
    void protocolViolationCloses();
    void peerDisconnectionEndsConnection();
    void fileAnswerReachesClient();

private:
    // Listens on port 0, which lets the system pick a free port; tests read it back with
    // serverPort().
    void listen();
    // A raw socket connected to a Connection around the accepted socket.
    void openRawPeer();
    QTcpSocket *acceptedSocket();

    std::unique_ptr<QTcpServer> server;
    // Parent of the Connection objects the tests create with new, so they are deleted together
    // even when a failed check leaves a test early.
    std::unique_ptr<QObject> owner;
    std::unique_ptr<QTcpSocket> rawPeer;
    // Not owned here: owner deletes it. It is null in tests that neither call openRawPeer nor set
    // it themselves.
    Connection *connection = nullptr;
    std::unique_ptr<QSignalSpy> messages;
};

void TestConnection::init()
{
    owner = std::make_unique<QObject>();
}

void TestConnection::cleanup()
{
    // The order matters: the spy goes before the connection it watches, and the connections go
    // before the server, because Qt makes an accepted socket a child of its server. The raw
    // pointer is cleared so that it does not dangle into the next test.
    messages.reset();
    rawPeer.reset();
    owner.reset();
    connection = nullptr;
    server.reset();
}

void TestConnection::listen()
{
    server = std::make_unique<QTcpServer>();
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
}

QTcpSocket *TestConnection::acceptedSocket()
{
    // A connection may already be queued, and waitForNewConnection waits for a further one, so the
    // queue is looked at first. A null result means that the wait timed out, which callers check.
    if (!server->hasPendingConnections() && !server->waitForNewConnection(waitMs))
        return nullptr;
    return server->nextPendingConnection();
}

void TestConnection::openRawPeer()
{
    listen();
    // A failed QVERIFY returns only from the function it stands in. Without this check a failure
    // in listen() would not stop this helper, and for the same reason callers repeat the check
    // after openRawPeer().
    if (QTest::currentTestFailed())
        return;
    rawPeer = std::make_unique<QTcpSocket>();
    rawPeer->connectToHost(QHostAddress::LocalHost, server->serverPort());
    QTcpSocket *socket = acceptedSocket();
    QVERIFY(socket);
    connection = new Connection(owner.get(), socket);
    QVERIFY(connection->isConnected);
    // The spy is attached before the test writes its first byte, so no message can be missed.
    messages = std::make_unique<QSignalSpy>(connection, &Connection::messageReceived);
    QTRY_COMPARE_WITH_TIMEOUT(rawPeer->state(), QAbstractSocket::ConnectedState, waitMs);
}

void TestConnection::addressText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");

    QTest::newRow("IPv4") << "192.168.1.20" << "192.168.1.20";
    // An IPv4 address mapped into IPv6 is shown in its plain IPv4 form, while genuine IPv6
    // addresses keep theirs.
    QTest::newRow("IPv4-mapped") << "::ffff:127.0.0.1" << "127.0.0.1";
    QTest::newRow("IPv6 loopback") << "::1" << "::1";
    QTest::newRow("IPv6") << "2001:db8::5" << "2001:db8::5";
    QTest::newRow("none") << QString() << "";
}

void TestConnection::addressText()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(Connection::addressText(QHostAddress(address)), text);
}

void TestConnection::sendingIsByteExact()
{
    listen();
    auto *client = new Connection(owner.get());
    client->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort());
    // No event loop has run since the call, so connectToHost must have finished connecting by the
    // time it returns.
    QVERIFY(client->isConnected);
    std::unique_ptr<QTcpSocket> peer(acceptedSocket());
    QVERIFY(peer);

    const quint32 sentBefore = Connection::sentBytes;
    client->sendData(askFile(QStringLiteral("en/A")));
    // The counter includes the eight bytes of magic number and length: 8 + 19 = 27. It is compared
    // right after the call, so it must rise within sendData and not when the bytes leave the
    // socket.
    QCOMPARE(Connection::sentBytes.load() - sentBefore, quint32(27));
    QTRY_COMPARE_WITH_TIMEOUT(peer->bytesAvailable(), qint64(27), waitMs);
    QCOMPARE(peer->readAll().toHex(' '), askFileFrame.toHex(' '));
}

void TestConnection::sendingWhileUnconnectedIsIgnored()
{
    auto *unconnected = new Connection(owner.get());
    QVERIFY(!unconnected->isConnected);
    const quint32 sentBefore = Connection::sentBytes;
    unconnected->sendData(askFile(QStringLiteral("en/A")));
    QCOMPARE(Connection::sentBytes.load(), sentBefore);
    // The message must be dropped, not queued in the socket, or it would go out once a connection
    // is made.
    QCOMPARE(unconnected->socket->bytesToWrite(), qint64(0));
}

void TestConnection::connectionOpenedReachesMessageSlot()
{
    listen();
    auto *client = new Connection(owner.get());
    QSignalSpy opened(client, &Connection::messageReceived);
    client->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort());
    // QSignalSpy::wait counts only signals that arrive during the wait. Together with the count of
    // 1 below, this shows that the message comes from the event loop after connectToHost has
    // returned, so a caller can still connect its slots after the call.
    QVERIFY(opened.wait(waitMs));
    QCOMPARE(opened.count(), 1);
    const Message message = receivedAt(opened, 0);
    QCOMPARE(message.type, qint16(Message::connectionOpened));
    QCOMPARE(message.status, qint16(Message::asked));
    QVERIFY(message.userName.isNull());
    QVERIFY(message.fileName.isNull());
    QCOMPARE(opened.at(0).at(1).value<Connection *>(), client);
    QVERIFY(client->isConnected);
}

void TestConnection::receivingCountsAndNamesSender()
{
    openRawPeer();
    if (QTest::currentTestFailed())
        return;
    const quint32 receivedBefore = Connection::receivedBytes;
    rawPeer->write(askFileFrame);
    QVERIFY(messages->wait(waitMs));
    QCOMPARE(messages->count(), 1);
    QCOMPARE(Connection::receivedBytes.load() - receivedBefore, quint32(19 + 8));
    const Message message = receivedAt(*messages, 0);
    QCOMPARE(message.type, qint16(Message::askFile));
    QCOMPARE(message.fileName, QStringLiteral("en/A"));
    // The frame holds no user name; the connection fills in the peer's address while hasUser stays
    // false.
    QCOMPARE(message.userName, QStringLiteral("127.0.0.1"));
    QVERIFY(!message.hasUser);
    QCOMPARE(messages->at(0).at(1).value<Connection *>(), connection);
    // After a complete frame the parser state is back at its start, ready for the next magic
    // number.
    QVERIFY(!connection->headerRead);
    QCOMPARE(connection->blockSize, quint32(0));
}

void TestConnection::frameInPieces_data()
{
    QTest::addColumn<QList<int>>("cuts");

    // Each cut is the total number of bytes written so far. A cut at 4 ends after the magic
    // number, at 8 after the length, and at 12 four bytes into the 19-byte block.
    QTest::newRow("magic, length, part of the body") << QList<int>{4, 8, 12};
    QTest::newRow("inside the magic and the length") << QList<int>{2, 6, 9, 26};
    QList<int> everyByte;
    for (int cut = 1; cut < askFileFrame.size(); ++cut)
        everyByte << cut;
    QTest::newRow("byte by byte") << everyByte;
}

void TestConnection::frameInPieces()
{
    QFETCH(QList<int>, cuts);
    openRawPeer();
    if (QTest::currentTestFailed())
        return;

    int written = 0;
    for (int cut : cuts) {
        rawPeer->write(askFileFrame.mid(written, cut - written));
        written = cut;
        // Wait until the connection has taken what it can of the bytes so far.
        const bool header = written >= 4;
        const quint32 length = written >= 8 ? 19 : 0;
        // Magic number and length are taken from the socket once complete, and the block stays
        // buffered until it is whole. At cut 6 the header is read and 2 bytes are pending; at cut
        // 26 both are read and 26 - 8 = 18 are pending. Waiting for this state also keeps the
        // pieces from merging into one read.
        const qint64 pending = written - (header ? 4 : 0) - (length ? 4 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(connection->headerRead == header && connection->blockSize == length
                                     && connection->socket->bytesAvailable() == pending,
                                 waitMs);
        QCOMPARE(messages->count(), 0);
    }
    rawPeer->write(askFileFrame.mid(written));
    QVERIFY(messages->wait(waitMs));
    QCOMPARE(receivedAt(*messages, 0).fileName, QStringLiteral("en/A"));

    // A second frame arrives as the second message: the first one came exactly once.
    rawPeer->write(frameOf(askFile(QStringLiteral("en/B"))));
    QTRY_COMPARE_WITH_TIMEOUT(messages->count(), 2, waitMs);
    QCOMPARE(receivedAt(*messages, 1).fileName, QStringLiteral("en/B"));
}

void TestConnection::bufferedFramesAreAllDelivered()
{
    openRawPeer();
    if (QTest::currentTestFailed())
        return;
    const quint32 receivedBefore = Connection::receivedBytes;
    const QByteArray second = frameOf(askFile(QStringLiteral("en/B")));
    // One write carries 27 + 27 + 10 bytes. A single readyRead may announce them together, so the
    // connection must go on parsing until only an incomplete frame is left.
    rawPeer->write(askFileFrame + second + askFileFrame.left(10));
    QTRY_COMPARE_WITH_TIMEOUT(messages->count(), 2, waitMs);
    QCOMPARE(receivedAt(*messages, 0).fileName, QStringLiteral("en/A"));
    QCOMPARE(receivedAt(*messages, 1).fileName, QStringLiteral("en/B"));
    // The ten bytes of the third frame are not counted yet: the counter grows by 54, not 64.
    QCOMPARE(Connection::receivedBytes.load() - receivedBefore, quint32(askFileFrame.size() + second.size()));

    rawPeer->write(askFileFrame.mid(10));
    QTRY_COMPARE_WITH_TIMEOUT(messages->count(), 3, waitMs);
    QCOMPARE(receivedAt(*messages, 2).fileName, QStringLiteral("en/A"));
    QVERIFY(connection->isConnected);
}

void TestConnection::bytesBeforeWrappingAreRead()
{
    listen();
    rawPeer = std::make_unique<QTcpSocket>();
    rawPeer->connectToHost(QHostAddress::LocalHost, server->serverPort());
    QTcpSocket *socket = acceptedSocket();
    QVERIFY(socket);
    QTRY_COMPARE_WITH_TIMEOUT(rawPeer->state(), QAbstractSocket::ConnectedState, waitMs);
    rawPeer->write(askFileFrame);
    // The bytes are already in the socket before the Connection exists, so it cannot rely on a
    // later readyRead for them. Delivery must also wait until the constructor has returned, or the
    // spy below would miss it.
    QTRY_COMPARE_WITH_TIMEOUT(socket->bytesAvailable(), qint64(askFileFrame.size()), waitMs);

    connection = new Connection(owner.get(), socket);
    QSignalSpy received(connection, &Connection::messageReceived);
    QVERIFY(received.wait(waitMs));
    QCOMPARE(receivedAt(received, 0).fileName, QStringLiteral("en/A"));
}

void TestConnection::largestFrameIsAccepted()
{
    openRawPeer();
    if (QTest::currentTestFailed())
        return;
    // Frame status, no user, type, status, the name, null comment and hash: 31 bytes.
    const int contentSize = int(Connection::maximumBlockSize) - 31;
    Message answer(Message::fileData);
    answer.fileName = QStringLiteral("en/Big");
    // Each x is one byte in UTF-8, so the content fills the block exactly up to the limit of
    // 3200000 bytes, 0x0030d400.
    answer.fileContent = QString(contentSize, QLatin1Char('x'));
    const QByteArray frame = frameOf(answer);
    QCOMPARE(frame.size(), int(Connection::maximumBlockSize) + 8);
    QCOMPARE(frame.mid(4, 4), QByteArray::fromHex("0030d400"));

    const quint32 receivedBefore = Connection::receivedBytes;
    QSignalSpy closed(connection, &Connection::disconnected);
    rawPeer->write(frame);
    QVERIFY(messages->wait(waitMs));
    const Message received = receivedAt(*messages, 0);
    // The content comes whole with the message; what it means is up to the receiver.
    QCOMPARE(received.fileBytes, QByteArray(contentSize, 'x'));
    QCOMPARE(Connection::receivedBytes.load() - receivedBefore, quint32(frame.size()));
    QCOMPARE(closed.count(), 0);
}

void TestConnection::protocolViolationCloses_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray body = askFileFrame.mid(8);
    QTest::newRow("bad magic number") << frameAround(body, 0x00011107);
    QTest::newRow("length above the maximum")
        << (WireBytes() << Connection::magicNumber << quint32(Connection::maximumBlockSize + 1)).data();
    QTest::newRow("length 0") << frameAround(QByteArray());
    // One byte cannot hold the two-byte frame status.
    QTest::newRow("length 1") << frameAround(QByteArray(1, '\0'));
    QTest::newRow("frame status 1") << frameOf(askFile(QStringLiteral("en/A")), 1);
    QTest::newRow("frame status -1") << frameOf(askFile(QStringLiteral("en/A")), -1);
    // The string still claims 8 bytes but only 6 are left in its block. The reader must not take
    // the missing two from the valid frame that follows.
    QTest::newRow("truncated body") << frameAround(body.left(body.size() - 2));
    // Strings travel as UTF-16, two bytes a unit, so a count of 3 cannot be right even though
    // three bytes follow.
    QTest::newRow("odd string byte count")
        << frameAround((WireBytes() << qint16(0) << false << qint16(3) << qint16(0) << quint32(3))
                           .raw("abc")
                           .data());
    QTest::newRow("string longer than the frame")
        << frameAround((WireBytes() << qint16(0) << false << qint16(3) << qint16(0) << quint32(200))
                           .raw(body)
                           .data());
    Message commit(Message::fileData);
    commit.fileName = QStringLiteral("en/A");
    commit.fileContent = QStringLiteral("text");
    const QByteArray commitBody = (WireBytes() << qint16(0) << commit).data();
    // Sixteen bytes end inside the file name: 7 bytes of statuses, flag and type, 4 of string
    // length, then 5 of the name's 8.
    QTest::newRow("truncated fileData fields") << frameAround(commitBody.left(16));
}

void TestConnection::protocolViolationCloses()
{
    QFETCH(QByteArray, bytes);
    openRawPeer();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy peerClosed(rawPeer.get(), &QTcpSocket::disconnected);
    QSignalSpy closed(connection, &Connection::disconnected);

    // A valid frame after the faulty one must not be delivered either.
    rawPeer->write(bytes + askFileFrame);
    QVERIFY(peerClosed.wait(waitMs));
    // The two ends may notice the closing at different times, so this side is waited for
    // separately. The count must be exactly one disconnected signal.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, waitMs);
    QVERIFY(!connection->isConnected);
    QCOMPARE(messages->count(), 0);
}

void TestConnection::peerDisconnectionEndsConnection()
{
    openRawPeer();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy closed(connection, &Connection::disconnected);
    rawPeer->disconnectFromHost();
    QVERIFY(closed.wait(waitMs));
    QVERIFY(!connection->isConnected);
    // The socket is deleted later, and the connection forgets it.
    QTRY_VERIFY_WITH_TIMEOUT(connection->socket == nullptr, waitMs);
    // The socket pointer is null by now, and both calls must simply return; the test passes by
    // getting past them.
    connection->sendData(askFile(QStringLiteral("en/A")));
    connection->disconnect();
}

void TestConnection::fileAnswerReachesClient()
{
    listen();
    auto *client = new Connection(owner.get());
    QSignalSpy clientMessages(client, &Connection::messageReceived);
    client->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort());
    QTcpSocket *socket = acceptedSocket();
    QVERIFY(socket);
    auto *serverSide = new Connection(owner.get(), socket);
    QSignalSpy serverMessages(serverSide, &Connection::messageReceived);
    // The client's first message is its own connectionOpened, so the file answer is expected at
    // index 1.
    QTRY_COMPARE_WITH_TIMEOUT(clientMessages.count(), 1, waitMs);

    client->sendData(askFile(QStringLiteral("/en/A")));
    QVERIFY(serverMessages.wait(waitMs));
    QCOMPARE(receivedAt(serverMessages, 0).fileName, QStringLiteral("/en/A"));

    Message answer(Message::fileData);
    answer.fileName = QStringLiteral("/en/A");
    answer.fileContent = QStringLiteral("== Title ==\n\u00e9t\u00e9\n");
    serverSide->sendData(answer);
    QTRY_COMPARE_WITH_TIMEOUT(clientMessages.count(), 2, waitMs);
    const Message received = receivedAt(clientMessages, 1);
    QCOMPARE(received.type, qint16(Message::fileData));
    QCOMPARE(received.fileName, QStringLiteral("/en/A"));
    // The content arrives as UTF-8 bytes, not as text, so the accented letters take two bytes
    // each.
    QCOMPARE(received.fileBytes, answer.fileContent.toUtf8());
}

// Sockets need an event loop but no display, so the test runs on a QCoreApplication. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
