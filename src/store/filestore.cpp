#include "store/filestore.h"

#include "store/localstore.h"
#include "store/pagenames.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// The server's own files ("protected/", such as the user table) are read by the server
// alone and seldom, and may be put in place by hand: they are always read from disk.
bool isKeptInMemory(const PageName &name)
{
    return !name.isIn(PageNames::protectedPrefix);
}

} // namespace

FileStore::FileStore(LocalStore &files) : files(files), index(files)
{
}

bool FileStore::exists(const PageName &name) const
{
    QByteArray content;
    return cache.findContent(name, &content) || QFile::exists(files.localPath(name, PathOnly));
}

bool FileStore::read(const PageName &name, QByteArray *content) const
{
    const bool kept = isKeptInMemory(name);
    if (kept && cache.findContent(name, content))
        return true;
    const quint64 ticket = cache.ticket();
    QFile file(files.localPath(name, PathOnly));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    if (kept)
        cache.keepContent(name, *content, ticket);
    return true;
}

QString FileStore::hash(const PageName &name) const
{
    if (!isKeptInMemory(name))
        return files.storedFileHash(name);
    QString hash;
    if (cache.findHash(name, &hash))
        return hash;
    const quint64 ticket = cache.ticket();
    QByteArray content;
    if (cache.findContent(name, &content))
        hash = sha1HexOfBytes(content);
    else
        hash = hashOfFile(name);
    cache.keepHash(name, hash, ticket);
    return hash;
}

// A small page is kept whole on the way, as its content is likely asked for next.
QString FileStore::hashOfFile(const PageName &name) const
{
    const quint64 ticket = cache.ticket();
    QFile file(files.localPath(name, PathOnly));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    if (file.size() > PageCache::largestKeptContent) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(&file);
        return QString::fromLatin1(hash.result().toHex());
    }
    const QByteArray content = file.readAll();
    cache.keepContent(name, content, ticket);
    return sha1HexOfBytes(content);
}

// Replaced as a whole, so an interrupted transfer never leaves a torn page, and recorded
// whole or not at all: a refused commit leaves nothing behind.
bool FileStore::commit(const PageName &name, const QByteArray &content, const QString &comment,
                       const QString &user)
{
    const bool committed = files.commitPage(name, content, comment, user);
    revisionWritten(name, user);
    return committed;
}

bool FileStore::replace(const PageName &name, const QByteArray &content)
{
    const bool replaced = files.replaceFile(files.localPath(name, CreatePath), content);
    directoryWritten(name.page());
    return replaced;
}

int FileStore::revert(const PageName &name, int revision, const QString &comment, const QString &user)
{
    const int result = files.revertPage(name, revision, comment, user);
    revisionWritten(name, user);
    return result;
}

// The article moves with its companions, or a companion alone: both directories change.
int FileStore::rename(const PageName &from, const PageName &to, const QString &comment,
                      const QString &user)
{
    const int result = files.renamePage(from, to, comment, user);
    directoryWritten(from.page());
    revisionWritten(to, user);
    return result;
}

int FileStore::remove(const PageName &name, const QString &comment, const QString &user)
{
    const int result = files.deletePage(name, comment, user);
    directoryWritten(name.page());
    revisionWritten(PageName(PageNames::trashPrefix + name.name()), user);
    return result;
}

// By the directories' names, the order the page list has always had.
QStringList FileStore::pageNames() const
{
    return index.names();
}

// A revision also lands in the user's contributions and in the recent changes.
void FileStore::revisionWritten(const PageName &name, const QString &user)
{
    directoryWritten(name.page());
    directoryWritten(PageName(contributionsLogName(user)).page());
    directoryWritten(PageName(PageNames::recentChangesLog).page());
}

void FileStore::directoryWritten(const QString &page)
{
    cache.dropDirectory(page);
    index.refresh(sha1Hex(page));
}
