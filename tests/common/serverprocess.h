#ifndef TAVIK_SERVERPROCESS_H
#define TAVIK_SERVERPROCESS_H

#include "net/message.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

class LocalStore;

// A real "tavik" server process with its own fresh HOME; the port is read from the
// status text it prints.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &option = QStringLiteral("-s"));
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool start();  // false when no status text came
    quint16 port() const { return listeningPort; }
    QString home() const { return homeDirectory.path(); }
    QString output() const { return printed; }
    bool isRunning() const { return process.state() == QProcess::Running; }

private:
    QTemporaryDir homeDirectory;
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
