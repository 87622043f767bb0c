#include "server/serverobject.h"

#include "net/connection.h"
#include "server/virtualpages.h"
#include "store/creationtemplate.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/rights.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

ServerObject::ServerObject(bool masterServer, QObject *parent)
    : QObject(parent), master(masterServer)
{
    initStore(StoreRole::Server);
    loadUserTable();
    loadPasswordSettings();
    started = QDateTime::currentSecsSinceEpoch();
    Connection::receivedBytes = 0;
    Connection::sentBytes = 0;
}

quint16 ServerObject::serverPort() const
{
    return tcpServer && tcpServer->isListening() ? tcpServer->serverPort() : 0;
}

void ServerObject::launchServer()
{
    tcpServer = new QTcpServer(this);
    connect(tcpServer, &QTcpServer::newConnection, this, &ServerObject::newConnection);
    if (!tcpServer->listen(QHostAddress::Any, Connection::defaultPort)
        && !tcpServer->listen(QHostAddress::Any, 0)) {
        Q_EMIT statusChanged(tr("Unable to start the server: %1.").arg(tcpServer->errorString()));
        return;
    }
    Q_EMIT statusChanged(tr("The server is running on\nIP: %1\nport: %2\n\n")
                             .arg(shownAddress())
                             .arg(tcpServer->serverPort()));
}

QString ServerObject::shownAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address != QHostAddress::LocalHost && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString() + QStringLiteral("(localHost)");
}

void ServerObject::activateCommandLineDisplay()
{
    connect(this, &ServerObject::statusChanged, this, &ServerObject::commandLineDisplay);
}

void ServerObject::commandLineDisplay(const QString &status)
{
    const QByteArray line = status.toLatin1() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void ServerObject::newConnection()
{
    while (QTcpSocket *socket = tcpServer->nextPendingConnection()) {
        auto *connection = new Connection(this, socket);
        connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QObject::destroyed, this, &ServerObject::endConnection);
        connect(connection, &Connection::messageReceived, this, &ServerObject::processMessage);
        ++connectionCount;
    }
}

void ServerObject::endConnection()
{
    --connectionCount;
}

void ServerObject::processMessage(Message message, Connection *connection)
{
    Message answer;
    switch (message.type) {
    case Message::askFileHash:
        answer = hashListAnswer(message);
        break;
    case Message::askFile:
        answer = fileAnswer(message);
        break;
    case Message::fileData:
        answer.type = message.writeResult;
        answer.fileName = message.fileName;
        break;
    case Message::deleteFile:
    case Message::renameFile:
    case Message::revertFile:
        answer = pageOperationAnswer(message);
        break;
    case Message::createUser:
        answer.type = Message::createUser;
        answer.comment = message.userName;
        answer.status = qint16(createUserAccount(message.userName, message.passwordHash));
        break;
    case Message::authenticateUser:
        answer.type = Message::authenticateUser;
        answer.comment = message.userName;
        answer.status = qint16(checkPassword(message.userName, message.passwordHash));
        break;
    default:
        return;
    }
    connection->sendData(answer);
}

Message ServerObject::hashListAnswer(const Message &request) const
{
    Message answer(Message::fileHashList);
    for (const QString &asked : request.fileNames) {
        const QString name = withoutLeadingSlash(asked);
        QString hash = PageNames::notFoundHash;
        if (canRead(name, request.userName)) {
            const bool generated = name == PageNames::statusPage || name == PageNames::allPagesPage
                                   || name.startsWith(PageNames::valuePrefix);
            hash = generated ? PageNames::notFixedHash : storedFileHash(name);
        }
        answer.fileNames << asked;
        answer.fileHashes << hash;
    }
    return answer;
}

Message ServerObject::fileAnswer(const Message &request) const
{
    Message answer(Message::fileData);
    answer.fileName = request.fileName;
    answer.localFileName = localPath(request.fileName, PathOnly);
    const QString name = withoutLeadingSlash(request.fileName);
    if (name == PageNames::statusPage) {
        answer.fileContent = serverStatusPage(started, QDateTime::currentSecsSinceEpoch());
    } else if (name == PageNames::allPagesPage) {
        answer.fileContent = allPagesList();
    } else if (name.startsWith(PageNames::valuePrefix)) {
        answer.fileContent = valuePageText(name);
    } else if (!canRead(request.fileName, request.userName)) {
        answer.type = Message::fileNotFound;
    } else if (!QFile::exists(answer.localFileName)) {
        answer.localFileName = creationTemplatePath(name);
        if (answer.localFileName.isEmpty())
            answer.type = Message::fileNotFound;
    }
    return answer;
}

Message ServerObject::pageOperationAnswer(const Message &request) const
{
    Message answer(request.type);
    answer.fileName = request.fileName;
    answer.localFileName = localPath(request.fileName, PathOnly);
    const QString &user = request.userName;
    bool allowed = false;
    if (request.type == Message::deleteFile)
        allowed = canDelete(request.fileName, user);
    else if (request.type == Message::renameFile)
        allowed = canRename(request.fileName, request.newFileName, user);
    else
        allowed = canWrite(request.fileName, user);

    if (!allowed) {
        answer.status = Message::failed;
    } else if (!QFile::exists(answer.localFileName)) {
        answer.type = Message::fileNotFound;
        answer.status = Message::asked;
    } else if (request.type == Message::deleteFile) {
        answer.status = qint16(deletePage(request.fileName, request.comment, user));
    } else if (request.type == Message::renameFile) {
        answer.status = qint16(renamePage(request.fileName, request.newFileName, request.comment, user));
    } else {
        answer.status = qint16(revertPage(request.fileName, request.revision, request.comment, user));
    }
    return answer;
}
