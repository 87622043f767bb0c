#include "serverconversation.h"

#include "loopbackpair.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <cstring>

ServerConversation::ServerConversation(ServerObject &servedBy, int listeningDescriptor)
    : server(servedBy), listening(listeningDescriptor)
{
    if (server.servingThreadCount() != 1)
        qFatal("ServerConversation: the server must serve on this thread alone");
}

void ServerConversation::run(const QByteArray &bytes)
{
    LoopbackPair pair(listening);
    if (!pair.isConnected())
        qFatal("ServerConversation: no loopback connection: %s", std::strerror(pair.failureReason()));
    server.serveConnection(pair.takeServerEnd());
    qsizetype sent = 0;
    while (!pair.isClosedByServer() && exchange(pair, bytes, &sent)) {
    }
    hangUp(pair);
}

// The connection, and all it holds, is gone before the conversation ends: the next one
// finds the server as this one did.
void ServerConversation::hangUp(LoopbackPair &pair)
{
    pair.resetClientEnd();
    while (pair.isServerEndOpen())
        QThread::currentThread()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The writer's answers are queued to this thread before its events are handled, so a
// round that handles none has left no request behind: the connection reads on only when
// bytes arrive, which the client's end then still has to send or the kernel still holds.
bool ServerConversation::exchange(LoopbackPair &pair, const QByteArray &bytes, qsizetype *sent)
{
    *sent += pair.sendSome(QByteArray::fromRawData(bytes.constData() + *sent, bytes.size() - *sent));
    server.waitForWrites();
    const bool served = QThread::currentThread()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
    const bool answered = pair.receiveAll();
    return served || answered || *sent < bytes.size() || !pair.isSettled();
}
