#ifndef TAVIK_STOREJOURNAL_H
#define TAVIK_STOREJOURNAL_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>

// One entry of the journal: what the operation is, and the bytes it writes (a page's
// content), kept apart so that content is never escaped.
struct JournalRecord
{
    QJsonObject header;
    QByteArray content;
};

// The server's write-ahead log: the operations of the store, appended to a file of the
// data directory before they touch a page. Once append returns true they are durable; a
// server that was killed or lost power finds them at its next start and applies them
// again, so that every acknowledged operation is whole. A checkpoint makes the files the
// operations wrote durable and empties the journal. Each record is framed with its length
// and a checksum: a record cut short by a kill or a power cut is recognised and dropped.
// No page listing sees the journal: it is a file of the data directory itself.
class StoreJournal
{
public:
    explicit StoreJournal(const QString &dataDirectory);
    ~StoreJournal();
    StoreJournal(const StoreJournal &) = delete;
    StoreJournal &operator=(const StoreJournal &) = delete;

    // Opens (and, the first time, durably creates) the journal; a server's store only.
    bool open();
    // Closes the file; open() opens it anew, for a journal that was put back.
    void close();
    // Appends the records with one durable sync. On failure none of them is left.
    // *offsets, if given, receives where each record starts.
    bool append(const QList<JournalRecord> &records, QList<qint64> *offsets = nullptr);
    // The whole records in order; a torn or damaged tail ends them. *wholeSize, if given,
    // receives the bytes they take.
    QList<JournalRecord> records(qint64 *wholeSize = nullptr) const;
    qint64 size() const { return journalSize; }
    // Drops the records from that offset on, durably: records already applied stay.
    bool truncate(qint64 offset);
    // Makes every file of the data directory durable, then empties the journal.
    bool checkpoint();

    // Replaces a file as a whole through a staging file of the data directory of its own:
    // a kill leaves the old content or the new one, and no stray file in a page's folder.
    bool replaceFile(const QString &filePath, const QByteArray &content) const;
    // What kills may have left of replacements.
    void removeStagingFiles() const;

    // The durable syncs made by every journal of this process.
    static int durableSyncCount() { return syncCount.load(); }

private:
    bool syncJournal();
    bool syncDataDirectory();

    QString directory;
    QString journalPath;
    int descriptor = -1;
    qint64 journalSize = 0;
    static std::atomic<int> syncCount;
};

#endif
