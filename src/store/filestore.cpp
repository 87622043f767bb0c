#include "store/filestore.h"

#include "store/localstore.h"

#include <QDir>
#include <QFile>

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
    return files.replaceFile(files.localPath(name, CreatePath), content);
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
