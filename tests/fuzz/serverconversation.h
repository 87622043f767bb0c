#ifndef TAVIK_SERVERCONVERSATION_H
#define TAVIK_SERVERCONVERSATION_H

#include "server/serverobject.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QTcpServer;
class QTcpSocket;

// One client conversation with a server of its own: the server's rules and store, in a
// fresh temporary folder, behind a Connection on a real loopback socket, wired as the
// server wires the connections it accepts. The client sends its bytes, reads every
// answer, and resets the connection once the server has taken in all it will.
class ServerConversation
{
public:
    // Clients connect through listener, which listens on a loopback address; the store
    // is made in a new folder inside parentFolder.
    ServerConversation(QTcpServer &listener, const QString &parentFolder);
    ServerConversation(const ServerConversation &) = delete;
    ServerConversation &operator=(const ServerConversation &) = delete;

    void run(const QByteArray &bytes);

private:
    QTcpSocket *acceptedSocket();

    QTcpServer &listener;
    QTemporaryDir directory;
    std::unique_ptr<ServerObject> server;
};

#endif
