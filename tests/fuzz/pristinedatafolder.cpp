/*
 * Keeps an in-memory copy of a folder that a server has just set up, and makes the folder on disk
 * match it again on request. The constructor builds the folder and reads it once; after that the
 * maps of files and folders stay fixed, and restore works from them alone. It first walks the
 * disk, removing strays and rewriting changed files while noting which known entries it met, then
 * recreates those it did not meet. Entries of the search index are passed over both when reading
 * and when restoring.
 */
#include "pristinedatafolder.h"

#include "server/serverobject.h"
#include "store/usertable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's file classes cost many times these calls under the sanitizers, and the folder is
// looked at after every input.
namespace {

constexpr int openDescriptorsForWalk = 16;

QList<QByteArray> entriesOf(const QByteArray &folderPath)
{
    // The names are gathered and the listing closed before the caller acts on them, so removing
    // entries cannot disturb the listing and recursion into subfolders holds no descriptors open.
    QList<QByteArray> names;
    DIR *listing = ::opendir(folderPath.constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    return names;
}

int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    return ::remove(path);
}

bool removeTree(const QByteArray &path)
{
    // FTW_DEPTH visits a folder's contents before the folder, since remove fails on one that is
    // not empty. FTW_PHYS removes a symbolic link itself instead of following it out of the tree.
    // A nonzero result from removeEntry ends the walk and makes this false.
    return ::nftw(path.constData(), removeEntry, openDescriptorsForWalk, FTW_DEPTH | FTW_PHYS) == 0;
}

bool hasContent(const QByteArray &filePath, const QByteArray &content)
{
    const int descriptor = ::open(filePath.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The spare byte exposes a longer file: with 3 bytes expected and 5 on disk, the read returns
    // 4 and the comparison fails. Empty content matches only a read of 0.
    QByteArray found(content.size() + 1, Qt::Uninitialized);
    const ssize_t read = ::read(descriptor, found.data(), size_t(found.size()));
    ::close(descriptor);
    return read == content.size() && found.left(content.size()) == content;
}

bool writeContent(const QByteArray &filePath, const QByteArray &content)
{
    const int descriptor = ::open(filePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    const ssize_t written = ::write(descriptor, content.constData(), size_t(content.size()));
    return ::close(descriptor) == 0 && written == content.size();
}

QByteArray joined(const QByteArray &folderPath, const QByteArray &name)
{
    // Top-level entries get no leading slash, so the paths match the keys that readFiles stores.
    return folderPath.isEmpty() ? name : folderPath + '/' + name;
}

} // namespace

PristineDataFolder::PristineDataFolder(const QString &path, const QVariantMap &settings)
    : folder(path),
      nativeFolder(QFile::encodeName(path)),
      searchIndexName(QFile::encodeName(QFileInfo(ServerObject::searchIndexPathIn(path)).fileName()))
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        // The inner scope destroys the settings object, which writes its values out, before the
        // server below starts on the folder.
        QSettings file(UserTable::settingsPathIn(folder), QSettings::IniFormat);
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            file.setValue(setting.key(), setting.value());
    }
    {
        const ServerObject setUp(false, folder);
        // Returning here leaves files empty, which isValid reports as a failure.
        if (!setUp.isReady())
            return;
    }
    readFiles();
}

void PristineDataFolder::readFiles()
{
    const QDir root(folder);
    // restoreFolder also records the root under the empty path, so the counts compared in
    // restoreMissing agree.
    folders.insert(QByteArray());
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QByteArray relative = QFile::encodeName(root.relativeFilePath(entries.next()));
        if (isSearchIndex(relative))
            continue;
        if (entries.fileInfo().isDir()) {
            folders.insert(relative);
            continue;
        }
        QFile file(entries.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            // A partial copy would make restore delete the files it lacks, so one unreadable file
            // empties the map and the object is invalid.
            files.clear();
            return;
        }
        files.insert(relative, file.readAll());
    }
}

// SQLite keeps the index's journal and shared memory in files named after it.
bool PristineDataFolder::isSearchIndex(const QByteArray &relativePath) const
{
    return relativePath.startsWith(searchIndexName);
}

QByteArray PristineDataFolder::pathOf(const QByteArray &relativePath) const
{
    return joined(nativeFolder, relativePath);
}

PristineDataFolder::Outcome PristineDataFolder::restore() const
{
    bool changed = false;
    QSet<QByteArray> found;
    if (!restoreFolder(QByteArray(), &changed, &found) || !restoreMissing(found, &changed))
        return failed;
    return changed ? putBack : alreadyPristine;
}

bool PristineDataFolder::restoreFolder(const QByteArray &relativePath, bool *changed,
                                       QSet<QByteArray> *found) const
{
    found->insert(relativePath);
    for (const QByteArray &name : entriesOf(pathOf(relativePath))) {
        const QByteArray entry = joined(relativePath, name);
        if (isSearchIndex(entry))
            continue;
        bool restored = true;
        if (folders.contains(entry)) {
            restored = restoreFolder(entry, changed, found);
        } else if (files.contains(entry)) {
            found->insert(entry);
            restored = restoreFile(entry, changed);
        } else {
            *changed = true;
            restored = removeTree(pathOf(entry));
        }
        if (!restored)
            return false;
    }
    return true;
}

bool PristineDataFolder::restoreFile(const QByteArray &relativePath, bool *changed) const
{
    const QByteArray filePath = pathOf(relativePath);
    const QByteArray &content = files[relativePath];
    if (hasContent(filePath, content))
        return true;
    *changed = true;
    return writeContent(filePath, content);
}

// Folders come before the files in them, as a set of paths sorted by name lists them.
bool PristineDataFolder::restoreMissing(const QSet<QByteArray> &found, bool *changed) const
{
    // found holds only known paths, so equal sizes mean nothing is missing: 3 folders with the
    // root and 5 files need 8 entries.
    if (found.size() == folders.size() + files.size())
        return true;
    *changed = true;
    QList<QByteArray> missingFolders;
    for (const QByteArray &relative : folders) {
        if (!found.contains(relative))
            missingFolders << relative;
    }
    // mkdir makes one level only, and "a" sorts before "a/b", so a parent exists before its child.
    std::sort(missingFolders.begin(), missingFolders.end());
    for (const QByteArray &relative : std::as_const(missingFolders)) {
        if (::mkdir(pathOf(relative).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (!found.contains(file.key()) && !writeContent(pathOf(file.key()), file.value()))
            return false;
    }
    return true;
}
