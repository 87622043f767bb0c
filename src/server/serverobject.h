#ifndef TAVIK_SERVEROBJECT_H
#define TAVIK_SERVEROBJECT_H

#include "net/message.h"
#include "server/requesthandler.h"
#include "server/serverlimits.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/usertable.h"

#include <QObject>

class Connection;
class QTcpServer;

// The server: listens for clients, wraps each accepted socket in a Connection and
// hands every request to the request handler, whose answer goes back on the same
// connection. Beyond its connection cap it closes new connections at once, so that
// the ones it has keep the descriptors their requests need.
class ServerObject : public QObject
{
    Q_OBJECT

public:
    // The server's pages live in dataDirectory.
    ServerObject(bool master, const QString &dataDirectory, QObject *parent = nullptr);

    bool isMaster() const { return master; }
    qint64 startTime() const { return started; }
    int openConnections() const { return connectionCount; }
    // The port listened on, 0 before a successful launchServer.
    quint16 serverPort() const;

Q_SIGNALS:
    void statusChanged(const QString &status);

public Q_SLOTS:
    void launchServer();
    void activateCommandLineDisplay();
    void commandLineDisplay(const QString &status);
    void newConnection();
    void endConnection();
    void processMessage(Message message, Connection *connection);

private:
    static QString shownAddress();
    void acceptFailed();

    QTcpServer *tcpServer = nullptr;
    bool master = false;
    qint64 started = 0;
    LocalStore files;
    FileStore pages;
    UserTable users;
    RequestHandler handler;
    ServerLimits limits;
    int maximumConnections = 0;
    int connectionCount = 0;
};

#endif
