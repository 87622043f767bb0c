#include "server/pagewriter.h"

#include "server/batchpages.h"

PageWriter::PageWriter(PageStore &pages, UserTable &users, qint64 startTime)
    : pages(pages), users(users), started(startTime), thread([this] { run(); })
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
    }
    queued.notify_one();
}

void PageWriter::run()
{
    for (;;) {
        const QList<Job> jobs = nextBatch();
        if (jobs.isEmpty())
            return;
        writeBatch(jobs);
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

// Commits are held and written together; a rename, delete or revert works on the files
// themselves, so the commits before it are written first.
void PageWriter::writeBatch(const QList<Job> &jobs)
{
    BatchPages batch(pages);
    const RequestHandler rules(batch, users, started);
    QList<Answer> answers;
    for (const Job &job : jobs) {
        if (job.request.type != Message::fileData)
            writeHeldCommits(batch, &answers);
        const qsizetype heldBefore = batch.heldCount();
        Answer answer{job, rules.answerFor(job.request, job.user), -1};
        if (batch.heldCount() > heldBefore)
            answer.heldCommit = heldBefore;
        answers.append(answer);
    }
    writeHeldCommits(batch, &answers);
}

// A held commit was answered as received; the answer turns to a failure if it could not
// be written after all.
void PageWriter::writeHeldCommits(BatchPages &batch, QList<Answer> *answers)
{
    const QList<bool> kept = batch.writeHeld();
    for (Answer &answer : *answers) {
        if (answer.heldCommit >= 0 && !kept.value(answer.heldCommit))
            answer.reply.answer.type = Message::writingFailed;
        deliver(answer);
    }
    answers->clear();
}

void PageWriter::deliver(const Answer &answer)
{
    if (answer.job.answered)
        answer.job.answered(answer.reply);
}
