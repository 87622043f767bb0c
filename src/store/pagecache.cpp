#include "store/pagecache.h"

#include <mutex>
#include <shared_mutex>

namespace {

// Enough for the recently written directories that readers still hold tickets for.
constexpr qsizetype rememberedDrops = 4096;
// What a kept entry costs beyond its texts: the hash nodes and the strings' headers.
constexpr qsizetype entryOverhead = 128;

} // namespace

PageCache::PageCache(qsizetype capacityBytes) : capacity(capacityBytes)
{
}

bool PageCache::findHash(const PageName &name, QString *hash) const
{
    std::shared_lock<std::shared_mutex> locker(lock);
    const auto directory = directories.constFind(name.page());
    if (directory == directories.cend())
        return false;
    const auto entry = directory->constFind(name.fileName());
    if (entry == directory->cend() || entry->hash.isEmpty())
        return false;
    *hash = entry->hash;
    return true;
}

bool PageCache::findContent(const PageName &name, QByteArray *content) const
{
    std::shared_lock<std::shared_mutex> locker(lock);
    const auto directory = directories.constFind(name.page());
    if (directory == directories.cend())
        return false;
    const auto entry = directory->constFind(name.fileName());
    // An entry may hold only a hash. The flag tells that apart from a page whose content is known
    // to be empty.
    if (entry == directory->cend() || !entry->hasContent)
        return false;
    *content = entry->content;
    return true;
}

void PageCache::keepHash(const PageName &name, const QString &hash, quint64 ticket)
{
    if (!hash.isEmpty())
        keep(name, ticket, &hash, nullptr);
}

void PageCache::keepContent(const PageName &name, const QByteArray &content, quint64 ticket)
{
    if (content.size() <= largestKeptContent)
        keep(name, ticket, nullptr, &content);
}

void PageCache::dropDirectory(const QString &page)
{
    std::unique_lock<std::shared_mutex> locker(lock);
    const quint64 drop = ++writes;
    // Clearing loses which page was dropped when, so every ticket older than this drop is refused,
    // whatever its page. That costs some readers a kept value but never lets an old one in.
    if (droppedAt.size() >= rememberedDrops) {
        droppedAt.clear();
        staleBefore = drop;
    }
    droppedAt.insert(page, drop);
    const auto directory = directories.find(page);
    if (directory == directories.end())
        return;
    for (auto entry = directory->cbegin(); entry != directory->cend(); ++entry)
        used -= costOf(entry.key(), entry.value());
    directories.erase(directory);
}

// Every ticket taken so far is stale from now on, as after a drop of every directory.
void PageCache::dropAll()
{
    std::unique_lock<std::shared_mutex> locker(lock);
    staleBefore = ++writes;
    droppedAt.clear();
    directories.clear();
    used = 0;
}

qsizetype PageCache::usedBytes() const
{
    std::shared_lock<std::shared_mutex> locker(lock);
    return used;
}

qsizetype PageCache::costOf(const QString &file, const Entry &entry)
{
    // QString holds two bytes a character, QByteArray one: "main" with a 40-character hash and
    // 1000 bytes of content costs 128 + 1000 + 2 * 44 = 1216.
    return entryOverhead + entry.content.size() + 2 * (file.size() + entry.hash.size());
}

bool PageCache::isCurrent(const QString &page, quint64 ticket) const
{
    // With a drop at 8, a value read under ticket 7 is refused and one under ticket 8 is kept. A
    // page with no recorded drop counts as 0.
    return ticket >= staleBefore && droppedAt.value(page, 0) <= ticket;
}

void PageCache::keep(const PageName &name, quint64 ticket, const QString *hash,
                     const QByteArray *content)
{
    std::unique_lock<std::shared_mutex> locker(lock);
    if (!isCurrent(name.page(), ticket))
        return;
    const QString file = name.fileName();
    // Starts from the entry already there, so that keeping a hash does not lose the content kept
    // earlier, and the other way round.
    Entry updated = directories.value(name.page()).value(file);
    if (hash)
        updated.hash = *hash;
    if (content) {
        updated.content = *content;
        updated.hasContent = true;
    }
    const qsizetype cost = costOf(file, updated);
    if (cost > capacity)
        return;
    // The previous entry leaves the count first, or its bytes would be counted twice when room is
    // made.
    const auto directory = directories.find(name.page());
    if (directory != directories.end()) {
        const auto previous = directory->find(file);
        if (previous != directory->end()) {
            used -= costOf(file, previous.value());
            directory->erase(previous);
        }
    }
    makeRoomFor(cost);
    // Looked up afresh, since making room may have erased this very directory.
    directories[name.page()].insert(file, updated);
    used += cost;
}

// Simple eviction: whole directories go, in the table's order, until a quarter of the
// capacity is free, so that a full cache does not evict again on every insertion.
void PageCache::makeRoomFor(qsizetype cost)
{
    if (used + cost <= capacity)
        return;
    auto directory = directories.begin();
    while (directory != directories.end() && used + cost > capacity - capacity / 4) {
        for (auto entry = directory->cbegin(); entry != directory->cend(); ++entry)
            used -= costOf(entry.key(), entry.value());
        directory = directories.erase(directory);
    }
}
