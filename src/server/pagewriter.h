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
class SearchIndex;
class UserTable;

// The one thread that changes pages. Requests that change them queue here from every
// serving thread; what queued while the last batch was written is taken as the next
// batch, judged in order and written with one durable sync, so that commits arriving
// together share it. Reads go on meanwhile on the serving threads. Each answer is handed
// to its job's callback, on the writer's thread, once the batch is written and the
// search index (if any) brought up to it in one transaction: an acknowledged commit is
// found at once.
class PageWriter
{
public:
    struct Job
    {
        Message request;
        QString user;               // the user check passed for this name
        std::function<void(const RequestHandler::Reply &)> answered;
    };

    PageWriter(PageStore &pages, UserTable &users, qint64 startTime, SearchIndex *searchIndex = nullptr);
    // Writes what is queued, then stops.
    ~PageWriter();

    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    void submit(Job job);

private:
    struct Answer
    {
        Job job;
        RequestHandler::Reply reply;
        qsizetype heldCommit = -1;   // index among the batch's held commits
    };

    void run();
    QList<Job> nextBatch();
    void writeBatch(const QList<Job> &jobs);
    static void writeHeldCommits(BatchPages &batch, QList<Answer> *answers, qsizetype firstUnwritten);
    void updateSearchIndex(const QList<Answer> &answers);
    static bool changedPages(const Answer &answer);
    static void deliver(const Answer &answer);

    PageStore &pages;
    UserTable &users;
    qint64 started = 0;
    SearchIndex *search = nullptr;
    std::mutex queueMutex;
    std::condition_variable queued;
    QList<Job> queue;
    bool stopping = false;
    std::thread thread;
};

#endif
