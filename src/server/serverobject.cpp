#include "server/serverobject.h"

#include "net/connection.h"
#include "search/searchindex.h"
#include "search/searchindexer.h"
#include "server/connectionlistener.h"
#include "server/connectionworker.h"
#include "server/pagewriter.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/postgresstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// After a failed accept (out of descriptors, say) the server tries again this much later.
constexpr int acceptRetryMs = 100;

// Every connection holds a descriptor, so the server takes as many as the system lets
// it; returns how many it may hold.
qint64 raiseOpenFilesLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::numeric_limits<int>::max();
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    constexpr rlim_t most = std::numeric_limits<int>::max();
    return qint64(qMin(limit.rlim_cur, most));
#else
    return std::numeric_limits<int>::max();
#endif
}

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

bool searchIndexWanted(const QString &settingsPath)
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    return settings.value(QStringLiteral("searchIndex"), true).toBool();
}

// The database the pages live in, or an empty text for the files of the data folder.
QString databaseUrl(const QString &settingsPath)
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    return settings.value(QStringLiteral("store")).toString().trimmed();
}

} // namespace

// The store and the user table are ready before the first request; the time is the
// server's start, shown on its status page.
ServerObject::ServerObject(bool masterServer, const QString &dataDirectory, QObject *parent)
    : QObject(parent),
      master(masterServer),
      started(QDateTime::currentSecsSinceEpoch()),
      files(dataDirectory, StoreRole::Server),
      store(storeFor(UserTable::settingsPathIn(dataDirectory), files, &storeError)),
      pages(*store),
      users(pages, UserTable::settingsPathIn(dataDirectory)),
      handler(pages, users, started),
      limits(ServerLimits::read(UserTable::settingsPathIn(dataDirectory))),
      maximumConnections(limits.connectionCap(raiseOpenFilesLimit()))
{
    Connection::receivedBytes = 0;
    Connection::sentBytes = 0;
    if (!isReady())
        return;
    const bool onDatabase = !databaseUrl(UserTable::settingsPathIn(dataDirectory)).isEmpty();
    users.setStoreShared(onDatabase);
    users.load();
    // The index would only know the changes made through this server.
    if (onDatabase)
        printLine(QStringLiteral("search index: off with a database store"));
    else if (searchIndexWanted(UserTable::settingsPathIn(dataDirectory)))
        openSearchIndex(dataDirectory);
    writer = std::make_unique<PageWriter>(pages, users, started, indexer.get(),
                                          files.localPath(PageNames::recentChangesLog, PathOnly));
    startWorkers();
}

// The writer finishes what is queued first; its answers to connections that are about
// to close are dropped with them. The indexer, which searches on the serving threads may
// wait for, indexes all it was handed once they are gone.
ServerObject::~ServerObject()
{
    delete listener;
    listener = nullptr;
    writer.reset();
    stopWorkers();
    indexer.reset();
}

// A database that cannot be opened is kept unused and the server serves nothing: the
// files of the data folder never stand in for it.
std::unique_ptr<PageStore> ServerObject::storeFor(const QString &settingsPath, LocalStore &files,
                                                  QString *error)
{
    const QString url = databaseUrl(settingsPath);
    if (url.isEmpty())
        return std::make_unique<FileStore>(files);
    auto database = std::make_unique<PostgresStore>(url);
    QString reason;
    if (database->open(&reason))
        return database;
    *error = tr("Unable to start the server: %1.").arg(reason);
    return database;
}

// An index that is missing, damaged or behind the store is made anew from the pages
// before the first request; from then on the indexer keeps it.
void ServerObject::openSearchIndex(const QString &dataDirectory)
{
    search = std::make_unique<SearchIndex>(searchIndexPathIn(dataDirectory),
                                           files.localPath(PageNames::recentChangesLog, PathOnly));
    if (!search->open()) {
        printLine(QStringLiteral("search index: cannot be opened; searches find nothing"));
        return;
    }
    if (!search->isCurrent())
        rebuildSearchIndex();
    indexer = std::make_unique<SearchIndexer>(*search, pages);
    handler.setSearchIndex(search.get(), indexer.get());
}

QString ServerObject::searchIndexPathIn(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("search.sqlite"));
}

void ServerObject::rebuildSearchIndex()
{
    // A new store has nothing to index, and its console shows the status text alone.
    bool told = false;
    QElapsedTimer timer;
    timer.start();
    const bool rebuilt = search->rebuild(pages, [&told](qsizetype count) {
        told = count > 0;
        if (told)
            printLine(QStringLiteral("search index: rebuilding from %1 pages...").arg(count));
    });
    if (told || !rebuilt)
        printLine(rebuilt ? QStringLiteral("search index: rebuilt, %1 entries in %2 ms")
                            .arg(search->entryCount())
                            .arg(timer.elapsed())
                      : QStringLiteral("search index: rebuilding failed; searches may miss pages"));
}

void ServerObject::startWorkers()
{
    const Connection::Limits connectionLimits = limits.connectionLimits();
    const int count = limits.servingThreadCount();
    for (int i = 0; i < count; ++i) {
        auto *worker = new ConnectionWorker(handler, *writer, connectionLimits, connectionCount);
        workers.append(worker);
        if (i == 0)
            continue;
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("serving %1").arg(i));
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        thread->start();
        threads.append(thread);
    }
}

void ServerObject::stopWorkers()
{
    for (QThread *thread : std::as_const(threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
    threads.clear();
    if (!workers.isEmpty())
        delete workers.first();
    workers.clear();
}

void ServerObject::waitForWrites()
{
    if (writer)
        writer->waitForSubmitted();
}

// Nothing may change the files while they are read again, and the indexer indexes the
// pages as they were until then.
void ServerObject::reopenStore()
{
    if (!isReady())
        return;
    waitForWrites();
    if (indexer)
        indexer->waitForHanded();
    files.reopen();
    pages.forgetCached();
    users.load();
    if (search && !search->isCurrent())
        rebuildSearchIndex();
}

quint16 ServerObject::serverPort() const
{
    return listener && listener->isListening() ? listener->serverPort() : 0;
}

void ServerObject::launchServer()
{
    if (!isReady()) {
        Q_EMIT statusChanged(storeError);
        return;
    }
    listener = new ConnectionListener(this);
    connect(listener, &ConnectionListener::accepted, this, &ServerObject::serveConnection);
    connect(listener, &QTcpServer::acceptError, this, &ServerObject::acceptFailed);
    if (!listener->listen(QHostAddress::Any, Connection::defaultPort)
        && !listener->listen(QHostAddress::Any, 0)) {
        Q_EMIT statusChanged(tr("Unable to start the server: %1.").arg(listener->errorString()));
        return;
    }
    Q_EMIT statusChanged(tr("The server is running on\nIP: %1\nport: %2\n\n")
                             .arg(shownAddress())
                             .arg(listener->serverPort()));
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

// A failed accept pauses accepting; without a new attempt the server would take no
// further connection.
void ServerObject::acceptFailed()
{
    QTimer::singleShot(acceptRetryMs, listener, &QTcpServer::resumeAccepting);
}

// This thread's worker serves the next connection while it has none: that wakes no other
// thread. Otherwise the worker with the fewest takes it, and this thread is left to accept.
ConnectionWorker *ServerObject::leastLoadedWorker() const
{
    ConnectionWorker *own = workers.first();
    if (own->load() == 0 || workers.size() == 1)
        return own;
    ConnectionWorker *chosen = workers.at(1);
    for (ConnectionWorker *worker : workers.mid(2)) {
        if (worker->load() < chosen->load())
            chosen = worker;
    }
    return chosen;
}

void ServerObject::serveConnection(qintptr socketDescriptor)
{
    if (!isReady() || connectionCount >= maximumConnections) {
#ifdef Q_OS_UNIX
        ::close(int(socketDescriptor));
#endif
        return;
    }
    ++connectionCount;
    ConnectionWorker *worker = leastLoadedWorker();
    worker->countHandedConnection();
    if (worker->thread() == thread()) {
        worker->addConnection(socketDescriptor);
        return;
    }
    QMetaObject::invokeMethod(
        worker, [worker, socketDescriptor] { worker->addConnection(socketDescriptor); },
        Qt::QueuedConnection);
}
