#include "server/pagewriter.h"

#include "search/searchdocument.h"
#include "search/searchindex.h"
#include "search/searchindexer.h"
#include "server/batchpages.h"
#include "store/pagenames.h"

PageWriter::PageWriter(PageStore &pages, UserTable &users, qint64 startTime, SearchIndexer *searchIndexer,
                       const QString &recentChanges)
    : pages(pages),
      users(users),
      started(startTime),
      indexer(searchIndexer),
      recentChangesPath(recentChanges),
      thread([this] { run(); })
{
}

PageWriter::~PageWriter()
{
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        stopping = true;
    }
    queued.notify_one();
    thread.join();
}

void PageWriter::submit(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        queue.append(std::move(job));
        ++submittedCount;
    }
    queued.notify_one();
}

void PageWriter::waitForSubmitted()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    const quint64 wanted = submittedCount;
    written.wait(lock, [this, wanted] { return writtenCount >= wanted; });
}

// A batch is marked written once nothing of its jobs is left: whoever waits for them
// finds all they held freed.
void PageWriter::run()
{
    for (;;) {
        qsizetype written = 0;
        {
            const QList<Job> jobs = nextBatch();
            if (jobs.isEmpty())
                return;
            writeBatch(jobs);
            written = jobs.size();
        }
        markWritten(written);
    }
}

// Everything queued, once there is something; empty once stopped with nothing left.
QList<PageWriter::Job> PageWriter::nextBatch()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    queued.wait(lock, [this] { return stopping || !queue.isEmpty(); });
    QList<Job> jobs;
    jobs.swap(queue);
    return jobs;
}

void PageWriter::markWritten(qsizetype count)
{
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        writtenCount += quint64(count);
    }
    written.notify_all();
}

// Commits are held and written together; a rename, delete or revert works on the files
// themselves, so the commits before it are written, and answered, first.
void PageWriter::writeBatch(const QList<Job> &jobs)
{
    BatchPages batch(pages);
    const RequestHandler rules(batch, users, started);
    QList<Answer> answers;
    for (const Job &job : jobs) {
        if (job.request.type != Message::fileData)
            finishGroup(batch, &answers);
        const qsizetype heldBefore = batch.heldCount();
        Answer answer{job, rules.answerFor(job.request, job.user), -1};
        if (batch.heldCount() > heldBefore)
            answer.heldCommit = heldBefore;
        answers.append(answer);
    }
    finishGroup(batch, &answers);
}

// The indexer is handed the group's changes before any of it is answered, so that a
// search asked after an answer waits for them.
void PageWriter::finishGroup(BatchPages &batch, QList<Answer> *answers)
{
    writeHeldCommits(batch, answers);
    handToIndexer(*answers);
    for (const Answer &answer : std::as_const(*answers))
        deliver(answer);
    answers->clear();
}

// A held commit was answered as received. One the store did not keep because another
// server changed the page after it was judged is judged again on the page as it is now,
// so that a base that really is outdated gets its usual answer; any other commit that
// could not be written turns to a failure.
void PageWriter::writeHeldCommits(BatchPages &batch, QList<Answer> *answers)
{
    const QList<PageCommit> commits = batch.heldCommits();
    const QList<bool> kept = batch.writeHeld();
    for (Answer &answer : *answers) {
        if (answer.heldCommit < 0 || kept.value(answer.heldCommit))
            continue;
        const PageCommit &refused = commits.at(answer.heldCommit);
        if (pages.hash(refused.name) != refused.judgedHash)
            answer.reply = judgedAgain(answer.job);
        else
            answer.reply.answer.type = Message::writingFailed;
    }
}

// Judged and written on its own; writing failed when the store refuses it again.
RequestHandler::Reply PageWriter::judgedAgain(const Job &job) const
{
    BatchPages batch(pages);
    RequestHandler::Reply reply = RequestHandler(batch, users, started).answerFor(job.request, job.user);
    const bool held = batch.heldCount() > 0;
    if (held && !batch.writeHeld().value(0))
        reply.answer.type = Message::writingFailed;
    return reply;
}

// Only the names of the requests that changed pages are looked at again.
void PageWriter::handToIndexer(const QList<Answer> &answers)
{
    if (!indexer)
        return;
    QStringList changed;
    for (const Answer &answer : answers) {
        const Message &request = answer.job.request;
        if (!changedPages(answer) || PageName(request.fileName).isIn(PageNames::valuePrefix))
            continue;
        if (request.type == Message::fileData || request.type == Message::revertFile) {
            changed << request.fileName;
            continue;
        }
        // A rename or delete moves the article with its talk and meta pages, a delete
        // into the trash name its answer tells.
        changed << SearchDocument::entriesOf(PageName(request.fileName));
        if (request.type == Message::renameFile)
            changed << SearchDocument::entriesOf(PageName(request.newFileName));
        if (request.type == Message::deleteFile)
            changed << SearchDocument::entriesOf(PageName(answer.reply.answer.newFileName));
    }
    if (!changed.isEmpty())
        indexer->hand(changed, SearchIndex::generationOf(recentChangesPath));
}

bool PageWriter::changedPages(const Answer &answer)
{
    const Message &reply = answer.reply.answer;
    switch (answer.job.request.type) {
    case Message::fileData:
        return reply.type == Message::fileReceived;
    case Message::deleteFile:
    case Message::renameFile:
    case Message::revertFile:
        return reply.type == answer.job.request.type && reply.status == Message::done;
    default:
        return false;
    }
}

void PageWriter::deliver(const Answer &answer)
{
    if (answer.job.answered)
        answer.job.answered(answer.reply);
}
