#include "server/serverobject.h"

#include "net/connection.h"
#include "store/localstore.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// After a failed accept (out of descriptors, say) the server tries again this much later.
constexpr int acceptRetryMs = 100;

// Every connection holds a descriptor, so the server takes as many as the system lets
// it; returns how many it may hold.
qint64 raiseOpenFilesLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::numeric_limits<int>::max();
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    constexpr rlim_t most = std::numeric_limits<int>::max();
    return qint64(qMin(limit.rlim_cur, most));
#else
    return std::numeric_limits<int>::max();
#endif
}

} // namespace

// The store and the user table are ready before the first request; the time is the
// server's start, shown on its status page.
ServerObject::ServerObject(bool masterServer, const QString &dataDirectory, QObject *parent)
    : QObject(parent),
      master(masterServer),
      started(QDateTime::currentSecsSinceEpoch()),
      files(dataDirectory, StoreRole::Server),
      pages(files),
      users(pages, UserTable::settingsPathIn(dataDirectory)),
      handler(pages, users, started),
      limits(ServerLimits::read(UserTable::settingsPathIn(dataDirectory)))
{
    Connection::receivedBytes = 0;
    Connection::sentBytes = 0;
    users.load();
}

quint16 ServerObject::serverPort() const
{
    return tcpServer && tcpServer->isListening() ? tcpServer->serverPort() : 0;
}

void ServerObject::launchServer()
{
    maximumConnections = limits.connectionCap(raiseOpenFilesLimit());
    tcpServer = new QTcpServer(this);
    connect(tcpServer, &QTcpServer::newConnection, this, &ServerObject::newConnection);
    connect(tcpServer, &QTcpServer::acceptError, this, &ServerObject::acceptFailed);
    if (!tcpServer->listen(QHostAddress::Any, Connection::defaultPort)
        && !tcpServer->listen(QHostAddress::Any, 0)) {
        Q_EMIT statusChanged(tr("Unable to start the server: %1.").arg(tcpServer->errorString()));
        return;
    }
    Q_EMIT statusChanged(tr("The server is running on\nIP: %1\nport: %2\n\n")
                             .arg(shownAddress())
                             .arg(tcpServer->serverPort()));
}

QString ServerObject::shownAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address != QHostAddress::LocalHost && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString() + QStringLiteral("(localHost)");
}

void ServerObject::activateCommandLineDisplay()
{
    connect(this, &ServerObject::statusChanged, this, &ServerObject::commandLineDisplay);
}

void ServerObject::commandLineDisplay(const QString &status)
{
    const QByteArray line = status.toLatin1() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// A failed accept pauses accepting; without a new attempt the server would take no
// further connection.
void ServerObject::acceptFailed()
{
    QTimer::singleShot(acceptRetryMs, tcpServer, &QTcpServer::resumeAccepting);
}

void ServerObject::newConnection()
{
    while (QTcpSocket *socket = tcpServer->nextPendingConnection()) {
        if (connectionCount >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new Connection(this, socket);
        connection->setLimits(limits.connectionLimits());
        connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QObject::destroyed, this, &ServerObject::endConnection);
        connect(connection, &Connection::messageReceived, this, &ServerObject::processMessage);
        ++connectionCount;
    }
}

void ServerObject::endConnection()
{
    --connectionCount;
}

void ServerObject::processMessage(Message message, Connection *connection)
{
    const QString sender = connection->socket ? Connection::addressText(connection->socket->peerAddress())
                                              : message.userName;
    const RequestHandler::Reply reply = handler.reply(message, sender);
    if (reply.outcome == RequestHandler::refused)
        connection->dropConnection();
    else if (reply.outcome == RequestHandler::answered)
        connection->sendData(reply.answer);
}
