#include "net/connection.h"

#include <QBuffer>
#include <QDataStream>
#include <QHostAddress>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

std::atomic<quint32> Connection::receivedBytes{0};
std::atomic<quint32> Connection::sentBytes{0};
std::atomic<qint64> Connection::pendingInputBytes{0};
std::mutex Connection::pendingInputMutex;

namespace {

// Magic number and length; the length counts the bytes after the length field.
constexpr qint64 frameHeaderSize = 8;
// The frame status is the least a frame body holds.
constexpr quint32 minimumBlockSize = 2;
// A frame is read once it is whole in the socket's buffer, so the largest must fit;
// beyond that the socket takes no more and the peer waits.
constexpr qint64 inputBufferSize = qint64(Connection::maximumBlockSize) + frameHeaderSize;
constexpr qint64 clientSendBufferSize = 256 * 1024;

} // namespace

Connection::Connection(QObject *parent, QTcpSocket *givenSocket) : QObject(parent)
{
    qRegisterMetaType<Message>();
    qRegisterMetaType<Connection *>();
    isConnected = givenSocket != nullptr;
    attachSocket(givenSocket ? givenSocket : new QTcpSocket(this));
    // An accepted socket may hold bytes whose readyRead() went by before it was handed in.
    if (isConnected && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Connection::receiveData, Qt::QueuedConnection);
}

Connection::~Connection()
{
    releasePendingInput();
}

void Connection::setLimits(const Limits &newLimits)
{
    limits = newLimits;
    if (socket)
        socket->setReadBufferSize(inputBufferSize);
    if (!watchdog) {
        watchdog = new QTimer(this);
        watchdog->setSingleShot(true);
        connect(watchdog, &QTimer::timeout, this, &Connection::dropConnection);
    }
    restartWatchdog();
}

QString Connection::addressText(const QHostAddress &address)
{
    // A server listening on every address sees IPv4 peers as ::ffff:a.b.c.d.
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
}

void Connection::attachSocket(QTcpSocket *newSocket)
{
    socket = newSocket;
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::receiveData);
    connect(socket, &QTcpSocket::bytesWritten, this, &Connection::outputProgressed);
    connect(socket, &QTcpSocket::errorOccurred, this, &Connection::processError);
    connect(socket, &QTcpSocket::errorOccurred, this, &Connection::error);
    connect(socket, &QTcpSocket::connected, this, &Connection::socketConnected);
    connect(socket, &QTcpSocket::disconnected, this, &Connection::socketDisconnected);
    connect(socket, &QObject::destroyed, this, &Connection::socketDestroyed);
}

void Connection::connectToHost(const QString &hostName, quint16 port)
{
    if (!socket)
        attachSocket(new QTcpSocket(this));
    {
        // Dropping an earlier conversation is no disconnection of this one.
        const QSignalBlocker blocker(socket);
        socket->abort();
    }
    forgetLeavingFrames();
    socket->connectToHost(hostName, port, QIODevice::ReadWrite);
    initWaitState();
    isConnected = true;
}

void Connection::disconnect()
{
    if (socket)
        socket->disconnectFromHost();
}

void Connection::sendData(const Message &message)
{
    if (!isConnected || !socket)
        return;
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << magicNumber << quint32(0) << qint16(0) << message;
    out.device()->seek(4);
    out << quint32(frame.size() - frameHeaderSize);
    sentBytes += quint32(frame.size());
    framesLeaving.push_back(frame.size());
    socket->write(frame);
    // Written now rather than at the event loop's next round: one poll fewer per answer.
    // A socket still connecting writes once it is connected.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->flush();
    restartWatchdog();
}

void Connection::initWaitState()
{
    blockSize = 0;
    headerRead = false;
}

void Connection::receiveData()
{
    // Frames that came together are all delivered now, not when more bytes arrive,
    // unless the answers to earlier ones are still waiting to be sent.
    while (isConnected && socket && !inputHeld && !hasFullOutput() && receiveFrame()) {
    }
    readingPaused = hasFullOutput();
    if (holdPendingInput())
        restartWatchdog();
}

void Connection::setInputHeld(bool held)
{
    const bool released = inputHeld && !held;
    inputHeld = held;
    if (released)
        resumeReading();
}

bool Connection::hasFullOutput() const
{
    return limits.maximumQueuedOutputBytes > 0 && isConnected && socket
           && socket->bytesToWrite() > limits.maximumQueuedOutputBytes;
}

void Connection::outputProgressed(qint64 written)
{
    reportSentBytes(written);
    if (readingPaused && !hasFullOutput())
        resumeReading();
    else
        restartWatchdog();
}

void Connection::reportSentBytes(qint64 written)
{
    while (written > 0 && !framesLeaving.empty()) {
        const qint64 frameSize = framesLeaving.front();
        const qint64 step = qMin(written, frameSize - sentOfOldestFrame);
        sentOfOldestFrame += step;
        written -= step;
        Q_EMIT frameSending(sentOfOldestFrame, frameSize);
        if (sentOfOldestFrame == frameSize) {
            framesLeaving.pop_front();
            sentOfOldestFrame = 0;
        }
    }
}

void Connection::forgetLeavingFrames()
{
    framesLeaving.clear();
    sentOfOldestFrame = 0;
}

void Connection::resumeReading()
{
    receiveData();
    if (readingPaused || !isConnected || !socket)
        return;
    // A socket whose buffer was full while reading was paused takes no more bytes from
    // the system until that buffer is emptied; giving it a size anew makes it take them.
    socket->setReadBufferSize(0);
    socket->setReadBufferSize(inputBufferSize);
}

bool Connection::holdPendingInput()
{
    if (!isConnected || !socket) {
        releasePendingInput();
        return false;
    }
    // A connection that would pass the bound gives back what it held before any other
    // connection, on whatever thread, weighs its own growth: of two that grow at once, the
    // one closed never makes the other look over the bound.
    if (!weighPendingInput(socket->bytesAvailable())) {
        dropConnection();
        return false;
    }
    return true;
}

bool Connection::weighPendingInput(qint64 waiting)
{
    const std::lock_guard<std::mutex> lock(pendingInputMutex);
    const qint64 pending = pendingInputBytes + (waiting - heldInput);
    if (waiting > heldInput && limits.maximumPendingInputBytes > 0
        && pending > limits.maximumPendingInputBytes) {
        pendingInputBytes -= heldInput;
        heldInput = 0;
        return false;
    }
    pendingInputBytes = pending;
    heldInput = waiting;
    return true;
}

void Connection::releasePendingInput()
{
    const std::lock_guard<std::mutex> lock(pendingInputMutex);
    pendingInputBytes -= heldInput;
    heldInput = 0;
}

// Any bytes that come or go restart the time-out that fits what the connection waits for.
void Connection::restartWatchdog()
{
    if (!watchdog)
        return;
    if (!isConnected || !socket) {
        watchdog->stop();
        return;
    }
    int timeout = limits.idleMs;
    if (socket->bytesToWrite() > 0)
        timeout = limits.outputStallMs;
    else if (headerRead || socket->bytesAvailable() > 0)
        timeout = limits.stalledFrameMs;
    if (timeout > 0)
        watchdog->start(timeout);
    else
        watchdog->stop();
}

bool Connection::receiveFrame()
{
    if (!headerRead && !readMagicNumber())
        return false;
    if (blockSize == 0 && !readBlockSize())
        return false;
    const qint64 arrived = qMin(socket->bytesAvailable(), qint64(blockSize));
    Q_EMIT frameReceiving(arrived + frameHeaderSize, qint64(blockSize) + frameHeaderSize);
    if (arrived < qint64(blockSize))
        return false;
    const QByteArray body = socket->read(blockSize);
    receivedBytes += blockSize + frameHeaderSize;
    return deliverFrame(body);
}

bool Connection::readMagicNumber()
{
    quint32 magic = 0;
    if (!readWord(&magic))
        return false;
    headerRead = true;
    if (magic != magicNumber) {
        dropConnection();
        return false;
    }
    return true;
}

bool Connection::readBlockSize()
{
    quint32 length = 0;
    if (!readWord(&length))
        return false;
    blockSize = length;
    if (blockSize < minimumBlockSize || blockSize > maximumBlockSize) {
        dropConnection();
        return false;
    }
    return true;
}

bool Connection::readWord(quint32 *word)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return false;
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_4_0);
    in >> *word;
    return in.status() == QDataStream::Ok;
}

bool Connection::deliverFrame(QByteArray body)
{
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_0);
    in >> frameStatus;
    if (frameStatus != 0) {
        dropConnection();
        return false;
    }
    Message message;
    // An anonymous sender is known by its address; a user header replaces it.
    message.userName = addressText(socket->peerAddress());
    in >> message;
    if (in.status() != QDataStream::Ok) {
        dropConnection();
        return false;
    }
    initWaitState();
    Q_EMIT messageReceived(message, this);
    return true;
}

void Connection::dropConnection()
{
    if (socket)
        socket->abort();
    disconnect();
}

void Connection::processError(QAbstractSocket::SocketError)
{
    disconnect();
}

// Only a connection this side opened gets here: accepted ones are connected already.
void Connection::socketConnected()
{
    isConnected = true;
    // With the system's own buffer, which grows to megabytes, a whole upload would seem
    // sent the moment it is written; a bounded one makes bytesWritten() follow what the
    // network takes. The system doubles the size asked, which keeps tens of megabits a
    // second flowing at common round-trip times.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(clientSendBufferSize));
    Q_EMIT messageReceived(Message(Message::connectionOpened), this);
}

void Connection::socketDisconnected()
{
    if (socket)
        socket->deleteLater();
    isConnected = false;
    forgetLeavingFrames();
    releasePendingInput();
    restartWatchdog();
    Q_EMIT disconnected();
}

void Connection::socketDestroyed()
{
    socket = nullptr;
}
