/*
 * Runs a server executable as a child process and talks to it over TCP on the local host. start()
 * learns the port from the child's standard output, and ask() connects to that port, so a
 * successful start() has to come first. Each ask() uses a connection of its own.
 */
#include "tavikserver.h"

#include "frameprotocol.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>

TavikServer::TavikServer(const QString &executable, const QString &home)
    : executable(executable), home(home)
{
}

TavikServer::~TavikServer()
{
    stop();
}

QString TavikServer::dataDirectory() const
{
    return home + QStringLiteral("/tavikServerData");
}

bool TavikServer::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(executable, {QStringLiteral("-s")});
    if (!process.waitForStarted(10000))
        return false;
    const QRegularExpression portLine(QStringLiteral("port: (\\d+)\\n"));
    QString printed;
    // A store of many pages or accounts takes a while to load.
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        // Output can arrive in pieces, so it is gathered. The newline in the pattern keeps "port:
        // 80" from matching while "80" and the line end are still on their way.
        printed += QString::fromLocal8Bit(process.readAllStandardOutput());
        const QRegularExpressionMatch match = portLine.match(printed);
        if (match.hasMatch()) {
            listeningPort = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    return false;
}

void TavikServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

Message TavikServer::ask(const Message &request, int timeoutMs) const
{
    Message failed(-1);
    // Cleared before connecting, so that a failed connection does not leave the size of an earlier
    // answer.
    frameSize = 0;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listeningPort);
    if (!socket.waitForConnected(timeoutMs))
        return failed;
    socket.write(FrameProtocol::frame(request));
    QByteArray received;
    QDeadlineTimer deadline(timeoutMs);
    Message answer;
    while (!FrameProtocol::readFrame(received, &answer, &frameSize)) {
        // Looked at only when no whole frame is there: an answer that arrived just before the peer
        // closed still counts.
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return failed;
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        received += socket.readAll();
    }
    return answer;
}
