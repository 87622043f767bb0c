#include "search/searchindexer.h"

#include "search/searchindex.h"

#include <QtGlobal>

#include <chrono>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// How much lower than the serving threads the indexer runs: when the processors are
// busy, commits go first and the indexer takes more of them into each transaction.
constexpr int indexingNiceness = 10;

void yieldToServing()
{
#ifdef Q_OS_LINUX
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), indexingNiceness);
#endif
}

} // namespace

SearchIndexer::SearchIndexer(SearchIndex &index, const PageStore &pages)
    : index(index), pages(pages), thread([this] { run(); })
{
}

SearchIndexer::~SearchIndexer()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    handedChanges.notify_one();
    thread.join();
}

void SearchIndexer::hand(const QStringList &changedNames, const QByteArray &generation)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        queuedNames << changedNames;
        newestGeneration = generation;
        ++handedCount;
    }
    handedChanges.notify_one();
}

bool SearchIndexer::waitForHanded(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    const quint64 wanted = handedCount;
    if (indexedCount >= wanted)
        return true;
    ++waitingSearches;
    handedChanges.notify_one();
    const bool indexed = indexedChanges.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                 [this, wanted] { return indexedCount >= wanted; });
    --waitingSearches;
    return indexed;
}

// The work is marked indexed once nothing of it is left: whoever waits for it finds all
// it held freed.
void SearchIndexer::run()
{
    yieldToServing();
    for (;;) {
        quint64 indexed = 0;
        {
            const Work work = nextWork();
            if (work.sequence == 0)
                return;
            // A failed transaction is not tried again: the generation it would have
            // recorded stays behind, and the next start rebuilds.
            index.update(pages, work.names, work.generation);
            indexed = work.sequence;
        }
        markIndexed(indexed);
    }
}

// All that was handed since the last transaction; a sequence of 0 once stopped with
// nothing left.
SearchIndexer::Work SearchIndexer::nextWork()
{
    std::unique_lock<std::mutex> lock(mutex);
    handedChanges.wait(lock, [this] { return stopping || handedCount > indexedCount; });
    Work work;
    if (handedCount == indexedCount)
        return work;
    handedChanges.wait_for(lock, std::chrono::milliseconds(gatheringMs), [this] {
        return stopping || waitingSearches > 0 || queuedNames.size() >= enoughNames;
    });
    work.names.swap(queuedNames);
    work.names.removeDuplicates();
    work.generation = newestGeneration;
    work.sequence = handedCount;
    return work;
}

void SearchIndexer::markIndexed(quint64 sequence)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        indexedCount = sequence;
    }
    indexedChanges.notify_all();
}
