#ifndef TAVIK_CONNECTIONWORKER_H
#define TAVIK_CONNECTIONWORKER_H

#include "net/connection.h"
#include "net/message.h"
#include "server/requesthandler.h"

#include <QHash>
#include <QObject>

#include <atomic>

class PageWriter;

// Serves the connections of one thread. What only reads is answered at once; what
// changes pages goes to the page writer, and the connection delivers no further request
// until that answer is sent, so that its answers keep the order of its requests.
class ConnectionWorker : public QObject
{
    Q_OBJECT

public:
    // openConnections counts the connections of every worker of the server.
    ConnectionWorker(const RequestHandler &handler, PageWriter &writer,
                     const Connection::Limits &limits, std::atomic<int> &openConnections,
                     QObject *parent = nullptr);

public Q_SLOTS:
    // The connections handed to this worker and not yet closed.
    int load() const { return handedConnections; }
    // Called by the thread that hands on the next connection, before it does.
    void countHandedConnection() { ++handedConnections; }

    // Takes an accepted socket; the caller has counted it in openConnections and in
    // this worker's load.
    void addConnection(qintptr socketDescriptor);
    void writeAnswered(quint64 connectionId, const RequestHandler::Reply &reply);

private Q_SLOTS:
    void processMessage(Message message, Connection *connection);

private:
    struct Served
    {
        quint64 id = 0;
        QString sender;
    };

    void endConnection(Connection *connection);
    static void send(Connection *connection, const RequestHandler::Reply &reply);

    const RequestHandler &handler;
    PageWriter &writer;
    Connection::Limits limits;
    std::atomic<int> &openConnections;
    std::atomic<int> handedConnections{0};
    quint64 lastId = 0;
    QHash<Connection *, Served> served;
    QHash<quint64, Connection *> byId;
};

#endif
