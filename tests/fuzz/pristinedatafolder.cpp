#include "pristinedatafolder.h"

#include "server/serverobject.h"
#include "store/usertable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's file classes cost many times these calls under the sanitizers, and the folder is
// looked at after every input.
namespace {

constexpr int openDescriptorsForWalk = 16;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QStringList entriesOf(const QString &folderPath)
{
    QStringList names;
    DIR *listing = ::opendir(nativePath(folderPath).constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(listing);
    return names;
}

int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    return ::remove(path);
}

bool removeTree(const QString &path)
{
    return ::nftw(nativePath(path).constData(), removeEntry, openDescriptorsForWalk, FTW_DEPTH | FTW_PHYS) == 0;
}

bool hasContent(const QString &filePath, const QByteArray &content)
{
    const int descriptor = ::open(nativePath(filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    QByteArray found(content.size() + 1, Qt::Uninitialized);
    const ssize_t read = ::read(descriptor, found.data(), size_t(found.size()));
    ::close(descriptor);
    return read == content.size() && found.left(content.size()) == content;
}

bool writeContent(const QString &filePath, const QByteArray &content)
{
    const int descriptor = ::open(nativePath(filePath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    const ssize_t written = ::write(descriptor, content.constData(), size_t(content.size()));
    return ::close(descriptor) == 0 && written == content.size();
}

QString joined(const QString &folderPath, const QString &name)
{
    return folderPath.isEmpty() ? name : folderPath + QLatin1Char('/') + name;
}

} // namespace

PristineDataFolder::PristineDataFolder(const QString &path, const QVariantMap &settings)
    : folder(path), searchIndexName(QFileInfo(ServerObject::searchIndexPathIn(path)).fileName())
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        QSettings file(UserTable::settingsPathIn(folder), QSettings::IniFormat);
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            file.setValue(setting.key(), setting.value());
    }
    {
        const ServerObject setUp(false, folder);
        if (!setUp.isReady())
            return;
    }
    readFiles();
}

void PristineDataFolder::readFiles()
{
    const QDir root(folder);
    folders.insert(QString());
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString relative = root.relativeFilePath(entries.next());
        if (isSearchIndex(relative))
            continue;
        if (entries.fileInfo().isDir()) {
            folders.insert(relative);
            continue;
        }
        QFile file(entries.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            files.clear();
            return;
        }
        files.insert(relative, file.readAll());
    }
}

// SQLite keeps the index's journal and shared memory in files named after it.
bool PristineDataFolder::isSearchIndex(const QString &relativePath) const
{
    return relativePath.startsWith(searchIndexName);
}

PristineDataFolder::Outcome PristineDataFolder::restore() const
{
    bool changed = false;
    if (!restoreFolder(QString(), &changed) || !restoreMissing(&changed))
        return failed;
    return changed ? putBack : alreadyPristine;
}

bool PristineDataFolder::restoreFolder(const QString &relativePath, bool *changed) const
{
    for (const QString &name : entriesOf(joined(folder, relativePath))) {
        const QString entry = joined(relativePath, name);
        if (isSearchIndex(entry))
            continue;
        bool restored = true;
        if (folders.contains(entry))
            restored = restoreFolder(entry, changed);
        else if (files.contains(entry))
            restored = restoreFile(entry, changed);
        else {
            *changed = true;
            restored = removeTree(joined(folder, entry));
        }
        if (!restored)
            return false;
    }
    return true;
}

bool PristineDataFolder::restoreFile(const QString &relativePath, bool *changed) const
{
    const QString filePath = joined(folder, relativePath);
    const QByteArray &content = files[relativePath];
    if (hasContent(filePath, content))
        return true;
    *changed = true;
    return writeContent(filePath, content);
}

bool PristineDataFolder::restoreMissing(bool *changed) const
{
    for (const QString &relative : folders) {
        const QString folderPath = joined(folder, relative);
        if (::access(nativePath(folderPath).constData(), F_OK) == 0)
            continue;
        *changed = true;
        if (!QDir().mkpath(folderPath))
            return false;
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString filePath = joined(folder, file.key());
        if (::access(nativePath(filePath).constData(), F_OK) == 0)
            continue;
        *changed = true;
        if (!writeContent(filePath, file.value()))
            return false;
    }
    return true;
}
