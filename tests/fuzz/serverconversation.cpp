#include "serverconversation.h"

#include "net/connection.h"
#include "store/usertable.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

constexpr int connectTimeoutMs = 10000;

qint64 kernelQueue(const QTcpSocket *socket, unsigned long request)
{
    int bytes = 0;
    if (!socket || socket->socketDescriptor() < 0
        || ::ioctl(int(socket->socketDescriptor()), request, &bytes) != 0)
        return 0;
    return bytes;
}

// Nothing on its way in either direction: neither socket has bytes waiting to be
// written, in Qt or in the kernel, nor bytes the kernel holds unread.
bool isQuiet(const QTcpSocket &client, const QTcpSocket *server)
{
    return client.bytesToWrite() == 0 && kernelQueue(&client, SIOCOUTQ) == 0
           && kernelQueue(&client, SIOCINQ) == 0
           && (!server
               || (server->bytesToWrite() == 0 && kernelQueue(server, SIOCOUTQ) == 0
                   && kernelQueue(server, SIOCINQ) == 0));
}

// Closing with a reset leaves no TIME_WAIT entry behind, so millions of conversations
// do not run out of loopback ports.
void resetOnClose(QTcpSocket &socket)
{
    const linger noLinger{1, 0};
    if (socket.socketDescriptor() >= 0)
        ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger);
    socket.abort();
}

// Passwords are stored with a single key-derivation round: the full count takes about
// a second per account under the sanitizers, and the fuzzer would do little else.
void writeServerSettings(const QString &dataDirectory)
{
    QDir().mkpath(dataDirectory);
    QSettings settings(UserTable::settingsPathIn(dataDirectory), QSettings::IniFormat);
    settings.setValue(QStringLiteral("passwordIterations"), 1);
    settings.sync();
}

} // namespace

ServerConversation::ServerConversation(QTcpServer &serverListener, const QString &parentFolder)
    : listener(serverListener),
      directory(parentFolder + QStringLiteral("/conversation-XXXXXX"))
{
    if (!directory.isValid())
        qFatal("ServerConversation: no temporary folder");
    const QString dataDirectory = directory.path() + QStringLiteral("/data");
    writeServerSettings(dataDirectory);
    server = std::make_unique<ServerObject>(false, dataDirectory);
}

QTcpSocket *ServerConversation::acceptedSocket()
{
    if (!listener.waitForNewConnection(connectTimeoutMs))
        qFatal("ServerConversation: the connection was not accepted");
    return listener.nextPendingConnection();
}

void ServerConversation::run(const QByteArray &bytes)
{
    QTcpSocket client;
    client.connectToHost(listener.serverAddress(), listener.serverPort());
    if (!client.waitForConnected(connectTimeoutMs))
        qFatal("ServerConversation: cannot connect: %s", qPrintable(client.errorString()));

    // As ServerObject::newConnection wires an accepted socket.
    QPointer<QTcpSocket> serverSocket = acceptedSocket();
    auto *connection = new Connection(server.get(), serverSocket);
    QObject::connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
    QObject::connect(connection, &Connection::messageReceived, server.get(), &ServerObject::processMessage);
    bool closedByServer = false;
    const QMetaObject::Connection closing = QObject::connect(
        connection, &Connection::disconnected, [&closedByServer] { closedByServer = true; });

    client.write(bytes);
    // Quiet twice in a row: a connection that paused reading gets one more turn to resume.
    int quietTurns = 0;
    while (!closedByServer && quietTurns < 2) {
        QCoreApplication::processEvents();
        client.readAll();
        quietTurns = isQuiet(client, serverSocket) ? quietTurns + 1 : 0;
    }
    QObject::disconnect(closing);
    resetOnClose(client);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
