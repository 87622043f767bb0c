#include "store/filestore.h"

#include "store/localstore.h"
#include "store/pagenames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <shared_mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The server's own files ("protected/", such as the user table) are read by the server
// alone and seldom, and may be put in place by hand: they are always read from disk.
bool isKeptInMemory(const PageName &name)
{
    return !name.isIn(PageNames::protectedPrefix);
}

bool syncPath(const QString &path, bool dataOnly)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = (dataOnly ? ::fdatasync(descriptor) : ::fsync(descriptor)) == 0;
    ::close(descriptor);
    return synced;
}

// The file's content, and its name in its folder and the folder's in the data directory,
// so that a file just renamed into place, perhaps in a new folder, survives a power cut.
bool syncWithFolders(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    return syncPath(filePath, true) && syncPath(folder, false)
           && syncPath(QFileInfo(folder).absolutePath(), false);
}

// A last line without its line feed is what a write cut short left; it goes, so that the
// next line starts a line of its own.
bool cutToWholeLines(QFile *file)
{
    const qint64 size = file->size();
    if (size == 0 || !file->seek(size - 1))
        return size == 0;
    if (file->read(1) == "\n")
        return true;
    if (!file->seek(0))
        return false;
    return file->resize(file->readAll().lastIndexOf('\n') + 1);
}

bool appendWholeLines(const QString &filePath, const QByteArray &lines)
{
    if (!lines.endsWith('\n'))
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)
        || !cutToWholeLines(&file))
        return false;
    const qint64 start = file.size();
    if (file.seek(start) && file.write(lines) == lines.size() && ::fdatasync(file.handle()) == 0)
        return true;
    file.resize(start);
    return false;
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
    const QString path = files.localPath(name, PathOnly);
    const std::shared_lock<std::shared_mutex> whileNotWritten(files.directoryLock(path));
    QFile file(path);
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
    const QString path = files.localPath(name, PathOnly);
    const std::shared_lock<std::shared_mutex> whileNotWritten(files.directoryLock(path));
    QFile file(path);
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

QList<bool> FileStore::commitAll(const QList<PageCommit> &commits)
{
    const QList<bool> kept = files.commitPages(commits);
    for (const PageCommit &commit : commits)
        revisionWritten(commit.name, commit.user);
    return kept;
}

bool FileStore::replace(const PageName &name, const QByteArray &content)
{
    const QString path = files.localPath(name, CreatePath);
    const bool replaced = files.replaceFile(path, content) && syncWithFolders(path);
    directoryWritten(name.page());
    return replaced;
}

bool FileStore::append(const PageName &name, const QByteArray &bytes)
{
    const bool appended = appendWholeLines(files.localPath(name, PathOnly), bytes);
    directoryWritten(name.page());
    return appended;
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

int FileStore::remove(const PageName &name, const QString &comment, const QString &user,
                      PageName *trashed)
{
    PageName target;
    const int result = files.deletePage(name, comment, user, &target);
    directoryWritten(name.page());
    if (result == StoreDone)
        revisionWritten(target, user);
    if (trashed)
        *trashed = target;
    return result;
}

// By the directories' names, the order the page list has always had.
QStringList FileStore::pageNames() const
{
    return index.names();
}

void FileStore::forgetCached()
{
    cache.dropAll();
    index.forget();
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
