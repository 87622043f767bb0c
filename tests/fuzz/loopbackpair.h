#ifndef TAVIK_LOOPBACKPAIR_H
#define TAVIK_LOOPBACKPAIR_H

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

// The two ends of one TCP connection over loopback, made on a listening socket of this
// process: the client's end stays here, non-blocking, and the server's end is handed
// on by its descriptor. The client's end closes with a reset, which leaves no TIME_WAIT
// entry behind, so millions of pairs do not run out of loopback ports.
//
// Only the thread that serves the server's end may close it, and this class is used on
// that thread alone: its descriptor names the same socket from one look to the next until
// the thread serves again.
class LoopbackPair
{
public:
    // A socket listening on a loopback port of its own, for pairs made on it; -1 when
    // none could be made.
    static int listeningSocket();

    explicit LoopbackPair(int listeningDescriptor);
    ~LoopbackPair();
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    bool isConnected() const { return client >= 0 && server >= 0; }
    // The errno of the call that kept the pair from being made.
    int failureReason() const { return failure; }
    // The server's end, to be owned by whoever takes it; this pair still watches it.
    int takeServerEnd();

    // Writes what the client's end takes of bytes; returns how many.
    qsizetype sendSome(const QByteArray &bytes);
    // Reads everything that has arrived at the client's end; true when anything had.
    bool receiveAll();
    // The server closed its end, as the client sees it or by its descriptor.
    bool isClosedByServer() const;
    bool isServerEndOpen() const;
    // Every byte either end wrote has arrived at the other and been read there.
    bool isSettled() const;
    // Closes the client's end with a reset, which the server then sees.
    void resetClientEnd();

private:
    int client = -1;
    int server = -1;
    ino_t serverSocketInode = 0;
    bool serverHandedOn = false;
    // What each end counts as under way once the pair is made, with nothing sent yet.
    qint64 clientHandshake = 0;
    qint64 serverHandshake = 0;
    bool clientSawClose = false;
    int failure = 0;
};

#endif
