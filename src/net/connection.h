#ifndef TAVIK_CONNECTION_H
#define TAVIK_CONNECTION_H

#include "net/message.h"

#include <QAbstractSocket>
#include <QObject>

class QHostAddress;
class QTcpSocket;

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
    // Frame bytes received and sent by the whole process.
    static quint32 receivedBytes;
    static quint32 sentBytes;

    explicit Connection(QObject *parent = nullptr, QTcpSocket *socket = nullptr);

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
    // One step of receiving; true when a frame was delivered and another may follow.
    bool receiveFrame();
    bool readMagicNumber();
    bool readBlockSize();
    bool readWord(quint32 *word);
    bool deliverFrame(QByteArray body);
};

#endif
