#ifndef TAVIK_PAGECACHE_H
#define TAVIK_PAGECACHE_H

#include "store/pagename.h"

#include <QByteArray>
#include <QHash>
#include <shared_mutex>
#include <QString>

#include <atomic>

// Page hashes and small page contents kept in memory, grouped by the page directory they
// live in (named by the article, name.page()), so that a write drops everything of the
// directories it touched. Readers on any thread may look up and keep values beside one
// writer that drops them.
//
// A reader takes a ticket before it reads a file and hands it in with the value: a value
// read before a drop of its directory could be the old content, so it is only kept when
// no drop of that directory came after the ticket.
class PageCache
{
public:
    static constexpr qsizetype largestKeptContent = 64 * 1024;

    explicit PageCache(qsizetype capacityBytes = 64 * 1024 * 1024);

    quint64 ticket() const { return writes.load(); }
    bool findHash(const PageName &name, QString *hash) const;
    bool findContent(const PageName &name, QByteArray *content) const;
    void keepHash(const PageName &name, const QString &hash, quint64 ticket);
    // Contents larger than largestKeptContent are not kept.
    void keepContent(const PageName &name, const QByteArray &content, quint64 ticket);
    // Forgets every page of the directory of the article `page`.
    void dropDirectory(const QString &page);
    // Forgets every page.
    void dropAll();

    qsizetype usedBytes() const;

private:
    struct Entry
    {
        QString hash;
        QByteArray content;
        bool hasContent = false;
    };
    using Directory = QHash<QString, Entry>;   // by file name within the directory

    static qsizetype costOf(const QString &file, const Entry &entry);
    bool isCurrent(const QString &page, quint64 ticket) const;
    void keep(const PageName &name, quint64 ticket, const QString *hash, const QByteArray *content);
    void makeRoomFor(qsizetype cost);

    const qsizetype capacity;
    mutable std::shared_mutex lock;   // a standard lock, which thread checkers see
    std::atomic<quint64> writes{0};
    QHash<QString, Directory> directories;   // by article name
    qsizetype used = 0;
    // When each recently written directory was last dropped, in tickets. Only drops newer
    // than a reader's ticket matter; once the table is full it is cleared and every ticket
    // up to the last drop counts as stale.
    QHash<QString, quint64> droppedAt;
    quint64 staleBefore = 0;
};

#endif
