#ifndef TAVIK_SERVEROBJECT_H
#define TAVIK_SERVEROBJECT_H

#include "server/requesthandler.h"
#include "server/serverlimits.h"
#include "store/localstore.h"
#include "store/usertable.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>

class ConnectionListener;
class ConnectionWorker;
class PageWriter;
class QThread;
class SearchIndex;
class SearchIndexer;

// The server: listens for clients and spreads the accepted connections over its serving
// threads (the setting servingThreads, one for each core by default, this thread being
// the first), where each request is answered; requests that change pages are written by
// one writer thread. Beyond its connection cap it closes new connections at once, so
// that the ones it has keep the descriptors their requests need.
class ServerObject : public QObject
{
    Q_OBJECT

public:
    // The server's pages live in dataDirectory.
    ServerObject(bool master, const QString &dataDirectory, QObject *parent = nullptr);
    ~ServerObject() override;

    // False when the store named in the settings could not be opened; the server then
    // serves nothing and launchServer() tells why.
    bool isReady() const { return storeError.isEmpty(); }
    bool isMaster() const { return master; }
    qint64 startTime() const { return started; }
    int servingThreadCount() const { return int(workers.size()); }
    // The port listened on, 0 before a successful launchServer.
    quint16 serverPort() const;
    // Blocks until every change asked for so far is written and its answer is queued to
    // the serving thread of its connection, whose event loop sends it.
    void waitForWrites();
    // Reads the data folder anew, as a start on it would: from then on the pages and the
    // users are what the folder holds, and the search index is caught up with them. For
    // files put back while the server served no connection; the search index's own
    // files, which the server keeps open, stay in place.
    void reopenStore();
    // The file of the search index in a data folder, beside which SQLite keeps its own.
    static QString searchIndexPathIn(const QString &dataDirectory);

Q_SIGNALS:
    void statusChanged(const QString &status);

public Q_SLOTS:
    void launchServer();
    void activateCommandLineDisplay();
    void commandLineDisplay(const QString &status);
    // Serves a connected socket as the listener serves each one it accepts: the server
    // owns the descriptor from then on, and closes it at once beyond its connection cap
    // or when it serves nothing.
    void serveConnection(qintptr socketDescriptor);

private:
    static QString shownAddress();
    static std::unique_ptr<PageStore> storeFor(const QString &settingsPath, LocalStore &files,
                                               QString *error);
    void openSearchIndex(const QString &dataDirectory);
    void rebuildSearchIndex();
    void startWorkers();
    void stopWorkers();
    ConnectionWorker *leastLoadedWorker() const;
    void acceptFailed();

    ConnectionListener *listener = nullptr;
    bool master = false;
    qint64 started = 0;
    LocalStore files;
    QString storeError;
    std::unique_ptr<PageStore> store;      // over files, or a database shared with other servers
    PageStore &pages;
    UserTable users;
    RequestHandler handler;
    ServerLimits limits;
    std::unique_ptr<SearchIndex> search;   // none when turned off
    std::unique_ptr<SearchIndexer> indexer;
    std::unique_ptr<PageWriter> writer;
    QList<ConnectionWorker *> workers;     // the first serves on this thread
    QList<QThread *> threads;
    int maximumConnections = 0;
    std::atomic<int> connectionCount{0};
};

#endif
