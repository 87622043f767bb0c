#ifndef TAVIK_SERVERCONVERSATION_H
#define TAVIK_SERVERCONVERSATION_H

#include "server/serverobject.h"

#include <QByteArray>
#include <QString>

class LoopbackPair;

// One client conversation with a server. The client's end of a loopback connection
// sends the bytes; the server serves the other end as it serves each connection it
// accepts: its connection worker answers, its page writer writes what changes pages and hands the changes to the search index. The
// conversation lasts until the server has done all it will with the bytes: every one
// taken in, every change written and answered, every answer read by the client.
class ServerConversation
{
public:
    // The server must serve on this thread alone (the setting servingThreads=1); the
    // client connects through listeningDescriptor, a loopback listening socket.
    ServerConversation(ServerObject &server, int listeningDescriptor);
    ServerConversation(const ServerConversation &) = delete;
    ServerConversation &operator=(const ServerConversation &) = delete;

    void run(const QByteArray &bytes);

private:
    // One round of the conversation: false once nothing moved and nothing will.
    bool exchange(LoopbackPair &pair, const QByteArray &bytes, qsizetype *sent);
    void hangUp(LoopbackPair &pair);

    ServerObject &server;
    int listening = -1;
};

#endif
