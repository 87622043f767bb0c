#include "storetool/storetransfer.h"

#include "store/localstore.h"
#include "store/postgresstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString journalName = QStringLiteral("store.journal");

// The server's settings and the search index live in the data folder but are no part of
// the store: each server keeps its own.
bool isStoreFile(const QString &relativePath)
{
    return relativePath != QLatin1String("serverSettings.ini") && relativePath != journalName
           && !relativePath.startsWith(QLatin1String("search.sqlite"));
}

bool readFolder(const QString &dataFolder, QList<PostgresStore::File> *files, QString *error)
{
    const QDir data(dataFolder);
    QDirIterator it(dataFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = data.relativeFilePath(path);
        if (!isStoreFile(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        files->append(PostgresStore::File{slash < 0 ? QString() : relative.left(slash),
                                          relative.mid(slash + 1), file.readAll()});
    }
    return true;
}

bool isEmptyFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return true;
    return info.isDir() && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool writeFolder(const QString &dataFolder, const QList<PostgresStore::File> &files, QString *error)
{
    const QDir data(dataFolder);
    for (const PostgresStore::File &file : files) {
        const QString relative = file.folder.isEmpty() ? file.fileName : file.folder + QLatin1Char('/') + file.fileName;
        const QString path = data.filePath(relative);
        // A row's name never takes a file outside the folder.
        if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(dataFolder) + QLatin1Char('/'))
            || !QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, file.content)) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace

bool StoreTransfer::exportStore(const QString &dataFolder, const QString &url, QString *error)
{
    if (!QFileInfo(dataFolder).isDir()) {
        *error = QStringLiteral("no data folder at %1").arg(dataFolder);
        return false;
    }
    PostgresStore store(url);
    bool nothing = false;
    if (!store.open(error) || !store.holdsNothing(&nothing, error))
        return false;
    if (!nothing) {
        *error = QStringLiteral("the database at %1 holds pages already").arg(PostgresStore::shownUrl(url));
        return false;
    }
    {
        // Finishes what a kill interrupted, and leaves the journal empty.
        LocalStore files(dataFolder, StoreRole::Server);
    }
    if (QFileInfo(QDir(dataFolder).filePath(journalName)).size() > 0) {
        *error = QStringLiteral("the store at %1 could not be brought to rest").arg(dataFolder);
        return false;
    }
    QList<PostgresStore::File> files;
    return readFolder(dataFolder, &files, error) && store.writeFiles(files, error);
}

bool StoreTransfer::importStore(const QString &url, const QString &dataFolder, QString *error)
{
    if (!isEmptyFolder(dataFolder)) {
        *error = QStringLiteral("%1 is not an empty folder").arg(dataFolder);
        return false;
    }
    PostgresStore store(url);
    QList<PostgresStore::File> files;
    if (!store.open(error) || !store.readFiles(&files, error))
        return false;
    if (!QDir().mkpath(dataFolder) || !writeFolder(dataFolder, files, error))
        return false;
    // The journal a server store keeps beside its pages, empty.
    LocalStore opened(dataFolder, StoreRole::Server);
    return true;
}
