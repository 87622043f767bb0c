#ifndef TAVIK_CONNECTION_H
#define TAVIK_CONNECTION_H

#include "net/message.h"

#include <QAbstractSocket>
#include <QObject>

#include <atomic>
#include <deque>
#include <mutex>

class QHostAddress;
class QTcpSocket;
class QTimer;

// One TCP connection carrying Message records in frames:
// magic number (32 bits), length of what follows (32 bits), frame status (16 bits, 0),
// then one serialised message, all at QDataStream version Qt_4_0.
class Connection : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 magicNumber = 0x00011106;
    static constexpr quint32 maximumBlockSize = 3200000;
    static constexpr quint16 defaultPort = 8042;
    // Frame bytes received and sent by the whole process, whichever thread serves the
    // connection.
    static std::atomic<quint32> receivedBytes;
    static std::atomic<quint32> sentBytes;
    // Bytes that have arrived on all connections of the process and wait to be handled:
    // frames still coming in, and requests held back while answers wait to be sent.
    static std::atomic<qint64> pendingInputBytes;
    static std::mutex pendingInputMutex;

    // What one peer can make this side hold, and for how long. A value of 0 sets no bound.
    struct Limits
    {
        // No further frame is read while more than this waits to be sent.
        qint64 maximumQueuedOutputBytes = 0;
        // pendingInputBytes is kept at most this: a connection whose input would pass
        // it is closed.
        qint64 maximumPendingInputBytes = 0;
        // Time-outs, each restarted by any bytes that come or go: while answers wait
        // to be sent, while a frame is under way, and while nothing happens at all.
        int outputStallMs = 0;
        int stalledFrameMs = 0;
        int idleMs = 0;
    };

    explicit Connection(QObject *parent = nullptr, QTcpSocket *socket = nullptr);
    ~Connection() override;

    // Given to every connection a server accepts; a client's connections have none.
    void setLimits(const Limits &newLimits);
    // While held, no further frame is delivered: its bytes wait in the socket, and then
    // in TCP. A server holds a connection's requests while an earlier one is answered
    // elsewhere, so that the answers keep the order of the requests.
    void setInputHeld(bool held);

    // The address as the sender's name: IPv4 peers by their IPv4 text, also when the
    // server listens on IPv6 and sees them as IPv4-mapped addresses.
    static QString addressText(const QHostAddress &address);

    QTcpSocket *socket = nullptr;
    bool isConnected = false;
    quint32 blockSize = 0;
    qint16 frameStatus = 0;
    bool headerRead = false;

Q_SIGNALS:
    void messageReceived(Message message, Connection *connection);
    void error(QAbstractSocket::SocketError socketError);
    void disconnected();
    // How much of the frame under way has arrived, header included, each time more of
    // it comes; the last report of a frame, with received == frameSize, comes just
    // before its message.
    void frameReceiving(qint64 received, qint64 frameSize);
    // How much of a frame the socket has handed to the system, each time it hands more.
    void frameSending(qint64 sent, qint64 frameSize);

public Q_SLOTS:
    // Closes at once, dropping what is still waiting to be sent: for a peer that broke
    // the protocol or failed its user check.
    void dropConnection();
    void connectToHost(const QString &hostName, quint16 port);
    void disconnect();
    void sendData(const Message &message);
    void initWaitState();
    void receiveData();
    void processError(QAbstractSocket::SocketError socketError);
    void socketConnected();
    void socketDisconnected();

private:
    void attachSocket(QTcpSocket *newSocket);
    void socketDestroyed();
    bool hasFullOutput() const;
    void outputProgressed(qint64 written);
    void reportSentBytes(qint64 written);
    void forgetLeavingFrames();
    void resumeReading();
    // Counts what waits in the socket towards pendingInputBytes; false when that closed
    // the connection.
    bool holdPendingInput();
    // Counts waiting bytes as held; false, holding none, when that would pass the bound.
    bool weighPendingInput(qint64 waiting);
    void releasePendingInput();
    void restartWatchdog();
    // One step of receiving; true when a frame was delivered and another may follow.
    bool receiveFrame();
    bool readMagicNumber();
    bool readBlockSize();
    bool readWord(quint32 *word);
    bool deliverFrame(QByteArray body);

    Limits limits;
    QTimer *watchdog = nullptr;
    qint64 heldInput = 0;
    bool readingPaused = false;
    bool inputHeld = false;
    // The sizes of the frames written and not yet wholly sent, oldest first, and how
    // much of the oldest has gone.
    std::deque<qint64> framesLeaving;
    qint64 sentOfOldestFrame = 0;
};

#endif
