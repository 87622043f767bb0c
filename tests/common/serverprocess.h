#ifndef TAVIK_SERVERPROCESS_H
#define TAVIK_SERVERPROCESS_H

#include "net/message.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

class LocalStore;

// A real "tavik" server process with its own fresh HOME, or with a HOME that outlives it
// (to restart a server on the data another one left); the port is read from the status
// text it prints. Destroying it kills the process.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &option = QStringLiteral("-s"));
    ServerProcess(const QString &option, const QString &existingHome);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // The open-files limits the server starts with; before start().
    void setOpenFilesLimit(quint64 soft, quint64 hard);
    bool start();  // false when no status text came; starts again on the same HOME
    // Ends the server at once (SIGKILL), as a crash would, and waits until it is gone.
    void kill();
    qint64 processId() const { return process.processId(); }
    quint16 port() const { return listeningPort; }
    QString home() const { return homePath; }
    QString output() const { return printed; }
    bool isRunning() const { return process.state() == QProcess::Running; }

private:
    std::unique_ptr<QTemporaryDir> ownHome;
    QString homePath;
    QProcess process;
    QString printed;
    quint16 listeningPort = 0;
    QString startOption;
};

// A peer that speaks the frame protocol by hand over one TCP connection. Given a cache,
// it keeps the pages that arrive there, as the client does.
class FrameClient
{
public:
    FrameClient() = default;
    explicit FrameClient(LocalStore &cache) : cache(&cache) {}

    static QByteArray frame(const Message &message, qint16 frameStatus = 0);
    static QByteArray rawFrame(quint32 magic, const QByteArray &body);

    bool connectTo(quint16 port);
    void sendRaw(const QByteArray &bytes);
    void send(const Message &message) { sendRaw(frame(message)); }
    // The next answer, or a message of type -1 when none came (or the peer closed).
    Message receive(int timeoutMs = 10000);
    Message ask(const Message &message, int timeoutMs = 10000);
    bool waitForClosed(int timeoutMs = 10000);
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }

private:
    void storeInCache(const Message &answer);

    LocalStore *cache = nullptr;
    QTcpSocket socket;
    QByteArray pending;
};

#endif
