#include "client/clientobject.h"

#include "client/serveraddress.h"
#include "net/connection.h"
#include "store/creationtemplate.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/rights.h"

#include <QFile>
#include <QVariant>

namespace {

QString withoutSpaces(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1Char(' '));
}

const char *const commitProperty = "tavikCarriesCommit";

} // namespace

ClientObject::ClientObject(LocalStore &cache, QObject *parent) : QObject(parent), cache(cache) {}

bool ClientObject::isFromTemplate(const QString &name) const
{
    return cache.isTemplateCopy(name);
}

void ClientObject::download(const QString &fileName, const QString &serverName)
{
    download(QStringList{fileName}, serverName);
}

void ClientObject::download(const QStringList &fileNames, const QString &serverName)
{
    missingNames.clear();
    namesToCheck.clear();
    for (const QString &name : fileNames)
        namesToCheck << storedPageName(name);
    connectToServer(newConnection(), withoutSpaces(serverName));
}

void ClientObject::addMessageAndConnect(const Message &message, const QString &serverName)
{
    Connection *connection = newConnection();
    unsentMessages.insert(connection, message);
    connectToServer(connection, withoutSpaces(serverName));
}

void ClientObject::setUser(const QString &name, const QString &password)
{
    user = name;
    userPassword = password;
    userSet = true;
}

void ClientObject::userLogout()
{
    user.clear();
    userPassword.clear();
    userSet = false;
}

Connection *ClientObject::newConnection()
{
    auto *connection = new Connection(this);
    connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
    connect(connection, &Connection::messageReceived, this, &ClientObject::processMessage);
    connect(connection, &Connection::error, this,
            [this, connection](QAbstractSocket::SocketError socketError) { processError(connection, socketError); });
    connect(connection, &Connection::frameReceiving, this, &ClientObject::transferProgress);
    connect(connection, &Connection::frameSending, this, &ClientObject::transferProgress);
    connect(connection, &Connection::disconnected, this, &ClientObject::transferEnded);
    return connection;
}

void ClientObject::connectToServer(Connection *connection, const QString &serverName)
{
    const ServerAddress address = ServerAddress::fromName(serverName);
    connection->connectToHost(address.host, address.port);
}

void ClientObject::dropConversations()
{
    const QList<Connection *> connections = findChildren<Connection *>(QString(), Qt::FindDirectChildrenOnly);
    for (Connection *connection : connections) {
        QObject::disconnect(connection, nullptr, this, nullptr);
        connection->dropConnection();
        unsentMessages.remove(connection);
    }
    if (!connections.isEmpty())
        Q_EMIT transferEnded();
}

void ClientObject::processMessage(Message message, Connection *connection)
{
    switch (message.type) {
    case Message::connectionOpened:
        if (unsentMessages.contains(connection))
            sendQueuedMessage(connection);
        else
            downloadNextFileWith(connection);
        break;
    case Message::fileHashList:
        compareHashes(message);
        downloadNextFileWith(connection);
        break;
    case Message::fileData:
        storeInCache(message);
        fileDelivered(message.fileName);
        Q_EMIT temporaryStatusMessage(message.statusText());
        downloadNextFileWith(connection);
        break;
    case Message::fileNotFound:
    case Message::writingFailed:
        // A download the server could not serve (it failed to read the page) ends like a
        // missing one, so that the pages after it still come.
        if (carriesCommit(connection)) {
            answerQueuedMessage(message, connection);
            break;
        }
        fileNotDelivered(message.fileName);
        if (message.type == Message::fileNotFound)
            forgetCachedCopy(message.fileName);
        Q_EMIT temporaryStatusMessage(message.statusText());
        missingNames << message.fileName;
        downloadNextFileWith(connection);
        break;
    default:
        if (isAnswerToQueuedMessage(message))
            answerQueuedMessage(message, connection);
        break;
    }
}

void ClientObject::answerQueuedMessage(const Message &answer, Connection *connection)
{
    connection->disconnect();
    Q_EMIT temporaryStatusMessage(answer.statusText());
    Q_EMIT networkMessage(answer);
}

// A conversation carries either downloads or one queued message. A delete, rename or
// revert of a page the server does not have is answered "not found": that answer
// belongs to the dialog that sent it, not to a download.
bool ClientObject::carriesCommit(const Connection *connection)
{
    return connection->property(commitProperty).toBool();
}

bool ClientObject::isAnswerToQueuedMessage(const Message &message)
{
    return message.status == Message::done || message.status == Message::failed
           || message.status == Message::alreadyExists || message.type == Message::fileReceived
           || message.type == Message::writingForbidden || message.type == Message::writingFailed;
}

void ClientObject::sendQueuedMessage(Connection *connection)
{
    Message message = unsentMessages.take(connection);
    connection->setProperty(commitProperty, true);
    if (userSet)
        message.setUser(user, userPassword);
    if (message.type == Message::fileData)
        Q_EMIT permanentStatusMessage(tr("Sending %1 ...").arg(message.localFileName));
    else
        Q_EMIT permanentStatusMessage(message.statusText());
    connection->sendData(message);
}

void ClientObject::compareHashes(const Message &answer)
{
    for (int i = 0; i < answer.fileNames.size(); ++i) {
        const QString &name = answer.fileNames.at(i);
        const bool hasHash = i < answer.fileHashes.size();
        if (hasHash)
            rememberServerHash(name, answer.fileHashes.at(i));
        const bool upToDate = hasHash && cache.hasLocalCopy(name)
                              && cache.storedFileHash(name) == answer.fileHashes.at(i);
        if (upToDate)
            Q_EMIT temporaryStatusMessage(tr("%1 is uptodate.").arg(name));
        else
            namesToDownload << name;
    }
}

// The server gives an empty hash for a page it does not store; if it then sends the
// page all the same, what it sends is the page's creation template.
void ClientObject::rememberServerHash(const QString &name, const QString &serverHash)
{
    const QString path = cache.localPath(name, PathOnly);
    if (serverHash.isEmpty()) {
        unstoredNames.insert(path);
    } else {
        unstoredNames.remove(path);
        cache.setTemplateCopy(name, false);
    }
}

void ClientObject::fileDelivered(const QString &name)
{
    cache.setTemplateCopy(name, unstoredNames.remove(cache.localPath(name, PathOnly)));
}

void ClientObject::fileNotDelivered(const QString &name)
{
    unstoredNames.remove(cache.localPath(name, PathOnly));
    cache.setTemplateCopy(name, false);
}

// A copy of a page the server no longer has (deleted or renamed meanwhile) is no base
// for a commit that makes it again, nor a page to read while the server is away.
void ClientObject::forgetCachedCopy(const QString &name)
{
    if (hasWritableName(name))
        QFile::remove(cache.localPath(name, PathOnly));
}

// Replaced as a whole, so an interrupted transfer never leaves a torn copy. A name the
// cache cannot hold (one that leaves it, or has spaces) is not stored.
void ClientObject::storeInCache(const Message &answer)
{
    if (!hasWritableName(answer.fileName))
        return;
    writeFileAtomically(cache.localPath(answer.fileName, CreatePath), answer.fileBytes);
}

void ClientObject::send(Message message, Connection *connection)
{
    if (userSet)
        message.setUser(user, userPassword);
    Q_EMIT permanentStatusMessage(message.statusText());
    connection->sendData(message);
}

void ClientObject::askFileToServer(const QString &fileName, Connection *connection)
{
    Message message(Message::askFile);
    message.fileName = fileName;
    send(message, connection);
}

void ClientObject::askFileHashToServer(const QStringList &fileNames, Connection *connection)
{
    Message message(Message::askFileHash);
    message.fileNames = fileNames;
    send(message, connection);
}

void ClientObject::downloadNextFileWith(Connection *connection)
{
    if (!namesToCheck.isEmpty()) {
        QStringList cached;
        for (const QString &name : std::as_const(namesToCheck)) {
            // The hash of a page that may come as a creation template is asked even when
            // it is not cached: an empty hash tells that the server does not have it.
            if (cache.hasLocalCopy(name) || getsCreationTemplate(name))
                cached << name;
            else
                namesToDownload << name;
        }
        namesToCheck.clear();
        if (!cached.isEmpty()) {
            askFileHashToServer(cached, connection);
            return;
        }
    }
    if (namesToDownload.isEmpty()) {
        connection->disconnect();
        Q_EMIT downloadEnd(missingNames);
        return;
    }
    askFileToServer(namesToDownload.takeFirst(), connection);
}

// A connection that never opened reports no disconnection: it is deleted here (a second
// deleteLater() of one that did is harmless), and the message that waited for it goes
// with it, so that no later connection sends it.
void ClientObject::processError(Connection *connection, QAbstractSocket::SocketError socketError)
{
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    unsentMessages.remove(connection);
    connection->deleteLater();
    switch (socketError) {
    case QAbstractSocket::ConnectionRefusedError:
        Q_EMIT connectionError(Message::connectionRefused);
        break;
    case QAbstractSocket::HostNotFoundError:
        Q_EMIT connectionError(Message::hostNotFound);
        break;
    case QAbstractSocket::SocketTimeoutError:
        Q_EMIT connectionError(Message::connectionTimedOut);
        break;
    default:
        Q_EMIT connectionError(Message::otherSocketError);
        break;
    }
}
