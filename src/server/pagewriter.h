#ifndef TAVIK_PAGEWRITER_H
#define TAVIK_PAGEWRITER_H

#include "net/message.h"
#include "server/requesthandler.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class BatchPages;
class PageStore;
class SearchIndexer;
class UserTable;

// The one thread that changes pages. Requests that change them queue here from every
// serving thread; what queued while the last batch was written is taken as the next
// batch, judged in order and written with one durable sync, so that commits arriving
// together share it. Reads go on meanwhile on the serving threads. Each answer is handed
// to its job's callback, on the writer's thread, as soon as its part of the batch is
// written and its changes are handed to the search indexer (if any), which indexes them
// on its own thread.
class PageWriter
{
public:
    struct Job
    {
        Message request;
        QString user;               // the user check passed for this name
        std::function<void(const RequestHandler::Reply &)> answered;
    };

    // The indexer, if any, is handed every change; the generation it records is read from
    // the store's recent changes in recentChanges.
    PageWriter(PageStore &pages, UserTable &users, qint64 startTime, SearchIndexer *searchIndexer = nullptr,
               const QString &recentChanges = QString());
    // Writes what is queued, then stops.
    ~PageWriter();

    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    void submit(Job job);
    // Blocks until every job submitted before the call is written and handed to its
    // callback: what a server that stops, or one driven a request at a time, waits for.
    void waitForSubmitted();

private:
    struct Answer
    {
        Job job;
        RequestHandler::Reply reply;
        qsizetype heldCommit = -1;   // index among the batch's held commits
    };

    void run();
    QList<Job> nextBatch();
    void markWritten(qsizetype count);
    void writeBatch(const QList<Job> &jobs);
    void finishGroup(BatchPages &batch, QList<Answer> *answers);
    void writeHeldCommits(BatchPages &batch, QList<Answer> *answers);
    RequestHandler::Reply judgedAgain(const Job &job) const;
    void handToIndexer(const QList<Answer> &answers);
    static bool changedPages(const Answer &answer);
    static void deliver(const Answer &answer);

    PageStore &pages;
    UserTable &users;
    qint64 started = 0;
    SearchIndexer *indexer = nullptr;
    QString recentChangesPath;
    std::mutex queueMutex;
    std::condition_variable queued;
    std::condition_variable written;
    QList<Job> queue;
    quint64 submittedCount = 0;
    quint64 writtenCount = 0;
    bool stopping = false;
    std::thread thread;
};

#endif
