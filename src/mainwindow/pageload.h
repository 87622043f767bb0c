#ifndef TAVIK_PAGELOAD_H
#define TAVIK_PAGELOAD_H

#include "net/message.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ClientObject;
class LocalStore;

// One download of the files a page needs, on a conversation of its own: the names it
// asks for, the client that fetches them and what came of it belong to this load alone,
// so that a load started meanwhile never mixes with it. It ends with finished(), once;
// a cancelled load ends with nothing and leaves no file in the cache.
class PageLoad : public QObject
{
    Q_OBJECT

public:
    PageLoad(LocalStore &cache, const QStringList &names, const QString &serverName,
             QObject *parent = nullptr);

    // The user whose name the requests carry; none unless set before start().
    void setUser(const QString &name, const QString &password);
    void start();
    // Closes the conversation at once; nothing of it arrives after this.
    void cancel();

    QStringList names() const { return requestedNames; }
    QString serverName() const { return server; }
    bool isFinished() const { return done; }
    bool isCancelled() const { return cancelled; }
    // The result, once finished: whether the server could be reached, and if it was,
    // the names it does not have.
    bool reachedServer() const { return reached; }
    Message::errors error() const { return errorCode; }
    QStringList missingNames() const { return missing; }

Q_SIGNALS:
    void finished();
    void permanentStatusMessage(const QString &status);
    void temporaryStatusMessage(const QString &status);
    // Bytes done of the frame coming or going; see ClientObject.
    void transferProgress(qint64 done, qint64 total);
    void transferEnded();

private Q_SLOTS:
    void downloadEnded(const QStringList &missingNames);
    void connectionFailed(Message::errors code);

private:
    void finish();

    ClientObject *const client;
    const QStringList requestedNames;
    const QString server;
    QStringList missing;
    Message::errors errorCode = Message::unknownError;
    bool reached = true;
    bool done = false;
    bool cancelled = false;
};

#endif
