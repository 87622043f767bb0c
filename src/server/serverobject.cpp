#include "server/serverobject.h"

#include "net/connection.h"
#include "store/localstore.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

// The store and the user table are ready before the first request; the time is the
// server's start, shown on its status page.
ServerObject::ServerObject(bool masterServer, const QString &dataDirectory, QObject *parent)
    : QObject(parent),
      master(masterServer),
      started(QDateTime::currentSecsSinceEpoch()),
      files(dataDirectory, StoreRole::Server),
      pages(files),
      users(pages, UserTable::settingsPathIn(dataDirectory)),
      handler(pages, users, started)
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
    tcpServer = new QTcpServer(this);
    connect(tcpServer, &QTcpServer::newConnection, this, &ServerObject::newConnection);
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

void ServerObject::newConnection()
{
    while (QTcpSocket *socket = tcpServer->nextPendingConnection()) {
        auto *connection = new Connection(this, socket);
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
