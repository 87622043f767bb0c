#include "store/filestore.h"

#include "store/localstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The name line of a page directory's revision log, or an empty text.
QString loggedPageName(const QString &directory)
{
    QFile log(directory + QStringLiteral("/log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    log.readLine();
    log.readLine();
    QByteArray name = log.readLine();
    if (name.endsWith('\n'))
        name.chop(1);
    return QString::fromUtf8(name);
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

FileStore::FileStore(LocalStore &files) : files(files)
{
}

// Whether the page's content is served from this directory under the logged name. A log
// can outlive its page there: stores written before companions were moved on their own
// hold trashed directories whose log still names the page as it was before the delete.
bool FileStore::isServedFrom(const QString &directory, const QString &name) const
{
    const QString mainPath = files.localPath(name, PathOnly);
    return QDir::cleanPath(mainPath) == QDir::cleanPath(directory + QStringLiteral("/main"))
           && QFile::exists(mainPath);
}

bool FileStore::exists(const PageName &name) const
{
    return QFile::exists(files.localPath(name, PathOnly));
}

bool FileStore::read(const PageName &name, QByteArray *content) const
{
    QFile file(files.localPath(name, PathOnly));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

QString FileStore::hash(const PageName &name) const
{
    return files.storedFileHash(name);
}

// Replaced as a whole, so an interrupted transfer never leaves a torn page, and recorded
// whole or not at all: a refused commit leaves nothing behind.
bool FileStore::commit(const PageName &name, const QByteArray &content, const QString &comment,
                       const QString &user)
{
    return files.commitPage(name, content, comment, user);
}

QList<bool> FileStore::commitAll(const QList<PageCommit> &commits)
{
    return files.commitPages(commits);
}

bool FileStore::replace(const PageName &name, const QByteArray &content)
{
    const QString path = files.localPath(name, CreatePath);
    return files.replaceFile(path, content) && syncWithFolders(path);
}

bool FileStore::append(const PageName &name, const QByteArray &bytes)
{
    return appendWholeLines(files.localPath(name, PathOnly), bytes);
}

int FileStore::revert(const PageName &name, int revision, const QString &comment, const QString &user)
{
    return files.revertPage(name, revision, comment, user);
}

int FileStore::rename(const PageName &from, const PageName &to, const QString &comment,
                      const QString &user)
{
    return files.renamePage(from, to, comment, user);
}

int FileStore::remove(const PageName &name, const QString &comment, const QString &user)
{
    return files.deletePage(name, comment, user);
}

// By the directories' names, the order the page list has always had.
QStringList FileStore::pageNames() const
{
    QStringList names;
    const QDir data(files.dataDirectory());
    const QStringList directories = data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &directory : directories) {
        const QString path = data.filePath(directory);
        const QString name = loggedPageName(path);
        if (!name.isEmpty() && isServedFrom(path, name))
            names << name;
    }
    return names;
}
