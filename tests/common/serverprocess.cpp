/*
 * Runs the server executable as a child process and talks to it over TCP in hand-built frames.
 * ServerProcess::start() launches it with HOME redirected and takes the port from its standard
 * output; a FrameClient then connects to that port. Outgoing messages pass through frame() and
 * rawFrame(), while receive() gathers incoming bytes in a buffer that lasts between calls and cuts
 * one frame from it at a time. The waits block with a time limit, so no event loop has to run.
 */
#include "serverprocess.h"

#include "store/localstore.h"
#include "store/rights.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <sys/resource.h>

ServerProcess::ServerProcess(const QString &option)
    : ownHome(std::make_unique<QTemporaryDir>()), homePath(ownHome->path()), startOption(option)
{
}

// ownHome stays null here, so the directory outlives this object.
ServerProcess::ServerProcess(const QString &option, const QString &existingHome)
    : homePath(existingHome), startOption(option)
{
}

ServerProcess::~ServerProcess()
{
    // The wait lets the server end before ownHome removes the directory it works in.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void ServerProcess::setOpenFilesLimit(quint64 soft, quint64 hard)
{
    // Runs in the child before the executable is loaded, so the test's own limits stay as they
    // are.
    process.setChildProcessModifier([soft, hard] {
        const rlimit limit{rlim_t(soft), rlim_t(hard)};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
}

bool ServerProcess::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), homePath);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // After a restart, an old port line left here would match at once and give the previous port.
    printed.clear();
    listeningPort = 0;
    process.start(QStringLiteral(TAVIK_EXECUTABLE), {startOption});
    if (!process.waitForStarted(10000))
        return false;
    // Output can arrive in pieces: the line feed keeps "port: 41" from matching before the rest,
    // "234", has come.
    const QRegularExpression portLine(QStringLiteral("port: (\\d+)\\n"));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(200);
        printed += QString::fromLatin1(process.readAllStandardOutput());
        const QRegularExpressionMatch match = portLine.match(printed);
        if (match.hasMatch()) {
            listeningPort = quint16(match.captured(1).toUInt());
            return true;
        }
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void ServerProcess::kill()
{
    // QProcess refuses to start while its process still runs, so a restart needs this wait.
    process.kill();
    process.waitForFinished(10000);
}

// A commit sends its file's content, as the client does.
QByteArray FrameClient::frame(const Message &message, qint16 frameStatus)
{
    Message sent = message;
    if (sent.type == Message::fileData && sent.fileContent.isEmpty() && sent.fileBytes.isEmpty()
        && !sent.localFileName.isEmpty())
        sent.fileBytes = readWholeFile(sent.localFileName);
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << frameStatus << sent;
    return rawFrame(0x00011106, body);
}

QByteArray FrameClient::rawFrame(quint32 magic, const QByteArray &body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    // The length counts the body without these 8 header bytes: a body of 10 bytes makes a frame of
    // 18.
    out << magic << quint32(body.size());
    return bytes + body;
}

bool FrameClient::connectTo(quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(10000);
}

void FrameClient::sendRaw(const QByteArray &bytes)
{
    socket.write(bytes);
    socket.waitForBytesWritten(10000);
}

Message FrameClient::receive(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    Message failed;
    failed.type = -1;
    for (;;) {
        // Reading comes before the checks for time and connection, so an answer sent just before
        // the peer closed is still returned.
        pending += socket.readAll();
        if (pending.size() >= 8) {
            QDataStream header(pending);
            header.setVersion(QDataStream::Qt_4_0);
            quint32 magic = 0, length = 0;
            header >> magic >> length;
            if (magic != 0x00011106)
                return failed;
            // With length 10, 17 pending bytes wait for more; of 25, 18 are taken and 7 stay for
            // the next call.
            if (quint32(pending.size()) >= length + 8) {
                QByteArray body = pending.mid(8, int(length));
                pending.remove(0, int(length) + 8);
                QBuffer buffer(&body);
                buffer.open(QIODevice::ReadOnly);
                QDataStream in(&buffer);
                in.setVersion(QDataStream::Qt_4_0);
                qint16 frameStatus = 0;
                Message message;
                in >> frameStatus >> message;
                storeInCache(message);
                return message;
            }
        }
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return failed;
        // A wait of -1 would block without limit, so the time is kept at 1 ms or more.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

// A page that arrives is kept in the local cache, as the client keeps it.
void FrameClient::storeInCache(const Message &answer)
{
    if (cache && answer.type == Message::fileData && hasWritableName(answer.fileName))
        writeFileAtomically(cache->localPath(answer.fileName, CreatePath), answer.fileBytes);
}

Message FrameClient::ask(const Message &message, int timeoutMs)
{
    send(message);
    return receive(timeoutMs);
}

bool FrameClient::waitForClosed(int timeoutMs)
{
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Waiting also lets the socket notice the close. Data arriving meanwhile is dropped, so a
        // later receive() won't see it.
        socket.waitForReadyRead(100);
        socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
    }
    return false;
}
