#ifndef TAVIK_CLIENTOBJECT_H
#define TAVIK_CLIENTOBJECT_H

#include "net/message.h"

#include <QAbstractSocket>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class Connection;
class LocalStore;

// The client's only way to talk to servers. Each download or queued message opens a
// connection for one short conversation of alternating requests and answers; pages
// already cached are only fetched again when the server reports another hash. A queued
// message waits for its own connection alone, and goes when that connection fails.
// The names to fetch belong to one download at a time: a download started while another
// runs takes them over, so downloads that may overlap each need a client of their own.
class ClientObject : public QObject
{
    Q_OBJECT

public:
    // Received pages go into cache, on its current server.
    explicit ClientObject(LocalStore &cache, QObject *parent = nullptr);

    LocalStore &pageCache() const { return cache; }
    // Whether the cached copy of the page, on the current server, is the creation
    // template the server sent because it does not have the page yet. Like the cache,
    // this is shared by every transfer object on it; it holds until the page is
    // downloaded again.
    bool isFromTemplate(const QString &name) const;
    // Writes a received page into the cache of the current server.
    void storeInCache(const Message &answer);

    // The user whose name every request carries, once set.
    bool isUserSet() const { return userSet; }
    QString userName() const { return user; }
    QString password() const { return userPassword; }

Q_SIGNALS:
    void downloadEnd(QStringList missing);
    void connectionError(Message::errors error);
    void networkMessage(Message message);
    void permanentStatusMessage(QString status);
    void temporaryStatusMessage(QString status);
    // Bytes done of the frame coming or going, as they arrive or leave; a frame ends
    // with done == total. transferEnded() follows a conversation that closed, also one
    // closed before its frame was whole.
    void transferProgress(qint64 done, qint64 total);
    void transferEnded();

public Q_SLOTS:
    void download(const QString &fileName, const QString &serverName);
    void download(const QStringList &fileNames, const QString &serverName);
    // A commit carries its content (see CommitJob, which takes it from its file).
    void addMessageAndConnect(const Message &message, const QString &serverName);
    void setUser(const QString &name, const QString &password);
    void userLogout();
    // Closes every conversation under way at once; nothing they still carry arrives.
    void dropConversations();

private Q_SLOTS:
    void processMessage(Message message, Connection *connection);

private:
    Connection *newConnection();
    void connectToServer(Connection *connection, const QString &serverName);
    void processError(Connection *connection, QAbstractSocket::SocketError socketError);
    void askFileToServer(const QString &fileName, Connection *connection);
    void askFileHashToServer(const QStringList &fileNames, Connection *connection);
    void downloadNextFileWith(Connection *connection);
    void sendQueuedMessage(Connection *connection);
    void compareHashes(const Message &answer);
    void rememberServerHash(const QString &name, const QString &serverHash);
    void fileDelivered(const QString &name);
    void fileNotDelivered(const QString &name);
    void forgetCachedCopy(const QString &name);
    void send(Message message, Connection *connection);
    static bool isAnswerToQueuedMessage(const Message &message);
    static bool carriesCommit(const Connection *connection);
    void answerQueuedMessage(const Message &answer, Connection *connection);

    // Local paths of names whose hash the server answered as empty (it does not store
    // them), until their content or their absence arrives.
    QSet<QString> unstoredNames;
    QStringList namesToCheck;
    QStringList namesToDownload;
    QHash<Connection *, Message> unsentMessages;
    QStringList missingNames;
    bool userSet = false;
    QString user;
    QString userPassword;
    LocalStore &cache;
};

#endif
