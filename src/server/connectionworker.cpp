/*
 * Turns descriptors into connections and routes their messages, either answering directly or
 * passing a job to the writer, whose reply returns through writeAnswered. Two maps, changed
 * together, lead from a connection to its id and sender and from the id back. Both counters were
 * raised before addConnection runs, so a failed takeover and a destroyed connection each lower
 * them once.
 */
#include "server/connectionworker.h"

#include "server/pagewriter.h"

#include <QTcpSocket>

ConnectionWorker::ConnectionWorker(const RequestHandler &handler, PageWriter &writer,
                                   const Connection::Limits &limits,
                                   std::atomic<int> &openConnections, QObject *parent)
    : QObject(parent), handler(handler), writer(writer), limits(limits),
      openConnections(openConnections)
{
}

void ConnectionWorker::addConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        --handedConnections;
        --openConnections;
        return;
    }
    auto *connection = new Connection(this, socket);
    connection->setLimits(limits);
    // Ids start at 1 and only grow, whereas a new connection may get the address of a deleted one,
    // so a late reply cannot reach the wrong client.
    const Served entry{++lastId, Connection::addressText(socket->peerAddress())};
    served.insert(connection, entry);
    byId.insert(entry.id, connection);
    connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
    // By the time destroyed is emitted the Connection part is already gone, so endConnection may
    // use the pointer only as a key.
    connect(connection, &QObject::destroyed, this, [this, connection] { endConnection(connection); });
    connect(connection, &Connection::messageReceived, this, &ConnectionWorker::processMessage);
}

void ConnectionWorker::endConnection(Connection *connection)
{
    byId.remove(served.take(connection).id);
    --handedConnections;
    --openConnections;
}

void ConnectionWorker::processMessage(Message message, Connection *connection)
{
    const auto entry = served.constFind(connection);
    if (entry == served.cend())
        return;
    if (!handler.acceptsUser(message)) {
        connection->dropConnection();
        return;
    }
    const QString user = RequestHandler::userOf(message, entry->sender);
    if (RequestHandler::changesPages(message)) {
        connection->setInputHeld(true);
        // Copied because the callback runs later, when the entry may be gone. The queued call
        // brings the reply to this object's thread, where the maps are used without a lock.
        const quint64 id = entry->id;
        writer.submit(PageWriter::Job{message, user, [this, id](const RequestHandler::Reply &reply) {
            QMetaObject::invokeMethod(this, [this, id, reply] { writeAnswered(id, reply); },
                                      Qt::QueuedConnection);
        }});
        return;
    }
    send(connection, handler.answerFor(message, user));
}

// The connection may have gone while its request was written; the change stands.
void ConnectionWorker::writeAnswered(quint64 connectionId, const RequestHandler::Reply &reply)
{
    Connection *connection = byId.value(connectionId);
    if (!connection)
        return;
    // Sent before input is released, so that no waiting request is answered ahead of this one.
    send(connection, reply);
    connection->setInputHeld(false);
}

// An outcome other than refused or answered sends nothing and drops nothing.
void ConnectionWorker::send(Connection *connection, const RequestHandler::Reply &reply)
{
    if (reply.outcome == RequestHandler::refused)
        connection->dropConnection();
    else if (reply.outcome == RequestHandler::answered)
        connection->sendData(reply.answer);
}
