/*
 * Accepts connections on the held port, opens a matching one to targetPort for each and copies
 * bytes both ways from the event loop. passThrough() ties the two sockets together by signals, and
 * close() ends whatever pairs are left. targetPort is read when a connection is passed on, so a
 * new target leaves existing pairs alone.
 */
#include "tcprelay.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpRelay::TcpRelay(QObject *parent) : QObject(parent)
{
    connect(&listener, &QTcpServer::newConnection, this, &TcpRelay::passThrough);
}

bool TcpRelay::listen()
{
    if (listener.isListening())
        return true;
    const int descriptor = held.listeningSocket();
    return descriptor >= 0 && listener.setSocketDescriptor(descriptor);
}

void TcpRelay::close()
{
    listener.close();
    // abort() makes a connected socket emit disconnected, but deleteLater waits for the event
    // loop, so the pointers in this list stay valid.
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void TcpRelay::passThrough()
{
    while (QTcpSocket *client = listener.nextPendingConnection()) {
        // The listener owns the sockets it accepts; the new parent lets close() find them.
        client->setParent(this);
        auto *server = new QTcpSocket(this);
        // What the client sends before the server is reached waits in its socket.
        connect(server, &QTcpSocket::connected, client, [client, server] { pipe(client, server); });
        connect(client, &QTcpSocket::readyRead, server, [client, server] {
            if (server->state() == QAbstractSocket::ConnectedState)
                pipe(client, server);
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] { pipe(server, client); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, [client, server] {
            // Passes on the server's last bytes first; disconnectFromHost() still sends what is
            // queued.
            pipe(server, client);
            client->disconnectFromHost();
        });
        // A server that cannot be reached ends the client's connection at once.
        connect(server, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                client->abort();
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, server, &QObject::deleteLater);
        server->connectToHost(QHostAddress::LocalHost, targetPort);
    }
}

void TcpRelay::pipe(QTcpSocket *from, QTcpSocket *to)
{
    to->write(from->readAll());
}
