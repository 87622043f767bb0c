#ifndef TAVIK_BENCH_TAVIKSERVER_H
#define TAVIK_BENCH_TAVIKSERVER_H

#include "net/message.h"

#include <QProcess>
#include <QString>

// A throwaway "tavik -s" on a HOME of its own; it listens where its status text says.
// Destroying it ends the process.
class TavikServer
{
public:
    TavikServer(const QString &executable, const QString &home);
    ~TavikServer();
    TavikServer(const TavikServer &) = delete;
    TavikServer &operator=(const TavikServer &) = delete;

    bool start();
    void stop();
    quint16 port() const { return listeningPort; }
    qint64 processId() const { return process.processId(); }
    QString dataDirectory() const;

    // One conversation: connect, send, wait for the answer frame, close. A message of
    // type -1 when no answer came.
    Message ask(const Message &request, int timeoutMs = 60000) const;
    // The size of the frame the last ask() received.
    qint64 lastFrameSize() const { return frameSize; }

private:
    QString executable;
    QString home;
    QProcess process;
    quint16 listeningPort = 0;
    mutable qint64 frameSize = 0;
};

#endif
