#ifndef TAVIK_SEARCHINDEXER_H
#define TAVIK_SEARCHINDEXER_H

#include <QByteArray>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

class PageStore;
class SearchIndex;

// The one thread that writes the search index, so that indexing is never in a commit's
// path. The page writer hands it the names each batch changed, once they are written;
// everything handed since its last transaction goes into the next one, so it batches
// more the more is committed. While no search waits, it gathers changes for a short
// while before a transaction: one transaction of many pages costs far less per page
// than one for each. Each transaction records the store's generation after the
// newest change it covers: a server ended in between leaves an index that its next start
// finds behind. A search waits, through waitForHanded, until what was handed before it
// is indexed, so an acknowledged change is found at once.
class SearchIndexer
{
public:
    // How long a search waits for the index to catch up at most before it answers with
    // what is indexed.
    static constexpr int longestWaitMs = 10000;
    // How long changes are gathered at most while no search waits, and how many are
    // enough to go at once.
    static constexpr int gatheringMs = 50;
    static constexpr int enoughNames = 256;

    SearchIndexer(SearchIndex &index, const PageStore &pages);
    // Indexes what is handed, then stops.
    ~SearchIndexer();
    SearchIndexer(const SearchIndexer &) = delete;
    SearchIndexer &operator=(const SearchIndexer &) = delete;

    // The names a batch changed, and the store's generation once it was written.
    void hand(const QStringList &changedNames, const QByteArray &generation);
    // Blocks until everything handed before the call is indexed, or timeoutMs passed;
    // false when the time ran out.
    bool waitForHanded(int timeoutMs = longestWaitMs);

private:
    struct Work
    {
        QStringList names;
        QByteArray generation;
        quint64 sequence = 0;
    };

    void run();
    Work nextWork();
    void markIndexed(quint64 sequence);

    SearchIndex &index;
    const PageStore &pages;
    std::mutex mutex;
    std::condition_variable handedChanges;
    std::condition_variable indexedChanges;
    QStringList queuedNames;
    QByteArray newestGeneration;
    quint64 handedCount = 0;    // the sequence number of the newest change handed
    quint64 indexedCount = 0;   // the newest one written to the index
    int waitingSearches = 0;
    bool stopping = false;
    std::thread thread;
};

#endif
