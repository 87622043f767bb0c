#include "store/localstore.h"
#include "store/pagenames.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <utility>

namespace {

const QByteArray revisionFileHeader = QByteArrayLiteral("[Tavik Revision File]\n0\n");

QString withoutTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

QString sanitizedField(const QString &text)
{
    // A line break inside a field would end the entry early and forge the next one.
    QString field = text;
    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return field;
}

QByteArray entryLine(const QStringList &fields)
{
    QStringList clean;
    for (const QString &field : fields)
        clean << sanitizedField(field);
    return (clean.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8();
}

void appendToFile(const QString &filePath, const QByteArray &bytes)
{
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

bool readWholeFile(const QString &filePath, QByteArray *content)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// Cuts the first line (with its line feed) off the front of text and returns it.
QByteArray takeLine(QByteArray *text)
{
    const int end = text->indexOf('\n');
    const int length = end < 0 ? text->size() : end + 1;
    const QByteArray line = text->left(length);
    text->remove(0, length);
    return line;
}

QString currentTime()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

bool isRevisionFilePart(const QString &part)
{
    if (!part.startsWith(QLatin1String("old")) || part.size() == 3)
        return false;
    for (qsizetype i = 3; i < part.size(); ++i) {
        if (!part.at(i).isDigit())
            return false;
    }
    return true;
}

// A page directory holds an article and its companions, each a page of its own. The page
// a file belongs to is named by its kind: empty for the article's "main", "log" and
// "old<n>", the kind for "<kind>", "<kind>.log" and "<kind>.old<n>".
QString kindOfFile(const QString &fileName)
{
    const QString head = fileName.section(QLatin1Char('.'), 0, 0);
    const bool articleFile = head == fileName
                             && (head == QLatin1String("main") || head == QLatin1String("log")
                                 || isRevisionFilePart(head));
    return articleFile ? QString() : head;
}

QStringList filesOfKind(const QString &directory, const QString &kind)
{
    QStringList files;
    const QStringList all = QDir(directory).entryList(QDir::Files);
    for (const QString &file : all) {
        if (kindOfFile(file) == kind)
            files << file;
    }
    return files;
}

// The name of a file of the page fromKind once it belongs to the page toKind: it stays
// the content, the log or the same revision.
QString fileForKind(const QString &fileName, const QString &fromKind, const QString &toKind)
{
    QString role;
    if (fromKind.isEmpty())
        role = fileName == QLatin1String("main") ? QString() : fileName;
    else
        role = fileName.mid(fromKind.size() + 1);
    if (toKind.isEmpty())
        return role.isEmpty() ? QStringLiteral("main") : role;
    return role.isEmpty() ? toKind : toKind + QLatin1Char('.') + role;
}

using FileMove = std::pair<QString, QString>;

// All or nothing: a move that fails puts back the files moved before it.
bool moveFiles(const QList<FileMove> &moves)
{
    for (qsizetype i = 0; i < moves.size(); ++i) {
        if (!QFile::rename(moves.at(i).first, moves.at(i).second)) {
            while (i-- > 0)
                QFile::rename(moves.at(i).second, moves.at(i).first);
            return false;
        }
    }
    return true;
}

void removeIfEmpty(const QString &directory)
{
    QDir().rmdir(directory);
}

// The article moves with every companion. The target directory may already hold pages
// moved there on their own (a talk page deleted before its article); the moved pages join
// them unless one of them is taken there.
int moveArticle(const QString &sourceDirectory, const QString &targetDirectory)
{
    const QString source = withoutTrailingSlash(sourceDirectory);
    const QString target = withoutTrailingSlash(targetDirectory);
    if (!QFileInfo(source).isDir())
        return StoreFailed;
    if (!QFileInfo::exists(target))
        return QDir().rename(source, target) ? StoreDone : StoreFailed;

    const QStringList files = QDir(source).entryList(QDir::Files);
    QSet<QString> movedKinds;
    for (const QString &file : files)
        movedKinds.insert(kindOfFile(file));
    const QStringList present = QDir(target).entryList(QDir::Files);
    for (const QString &file : present) {
        if (movedKinds.contains(kindOfFile(file)))
            return StoreFailed;
    }
    QList<FileMove> moves;
    for (const QString &file : files)
        moves.append({sourceDirectory + file, targetDirectory + file});
    if (!moveFiles(moves))
        return StoreFailed;
    removeIfEmpty(source);
    return StoreDone;
}

// A companion moves alone; its article and the other companions stay.
int moveCompanion(const QString &sourceDirectory, const QString &fromKind,
                  const QString &targetDirectory, const QString &toKind)
{
    const QStringList files = filesOfKind(sourceDirectory, fromKind);
    if (files.isEmpty() || !filesOfKind(targetDirectory, toKind).isEmpty())
        return StoreFailed;
    QDir().mkpath(targetDirectory);
    QList<FileMove> moves;
    for (const QString &file : files)
        moves.append({sourceDirectory + file, targetDirectory + fileForKind(file, fromKind, toKind)});
    if (!moveFiles(moves)) {
        removeIfEmpty(targetDirectory);
        return StoreFailed;
    }
    removeIfEmpty(sourceDirectory);
    return StoreDone;
}

void rewriteNameLine(const QString &logPath, const QString &nameLine)
{
    QByteArray content;
    if (!readWholeFile(logPath, &content))
        return;
    // One statement a line: the two operands of a "+" may be taken in either order.
    QByteArray header = takeLine(&content);
    header += takeLine(&content);
    takeLine(&content);
    writeFileAtomically(logPath, header + nameLine.toUtf8() + '\n' + content);
}

} // namespace

LocalStore::LocalStore(const QString &dataDirectory, StoreRole role)
    : storeRole(role), directory(dataDirectory)
{
    QDir().mkpath(directory);
    if (isServer())
        localPath(PageNames::recentChangesLog, CreatePath);
}

QString LocalStore::homeDataDirectory(StoreRole role)
{
    const QString folder = role == StoreRole::Server ? QStringLiteral("tavikServerData")
                                                     : QStringLiteral(".tavikData");
    return QDir::homePath() + QLatin1Char('/') + folder;
}

QString LocalStore::localPath(const PageName &name, int mode) const
{
    QString relative = sha1Hex(name.page()) + QLatin1Char('/');
    if (!folderName.isEmpty())
        relative = folderName + QLatin1Char('/') + relative;
    QString pageDirectory = QDir(directory).filePath(relative);
    if (!pageDirectory.endsWith(QLatin1Char('/')))
        pageDirectory += QLatin1Char('/');

    if (mode == CreatePath) {
        QDir().mkpath(pageDirectory);
        if (isServer()) {
            const QString &kind = name.kind();
            const QString log = kind.isEmpty() ? QStringLiteral("log") : kind + QLatin1String(".log");
            createRevisionFile(pageDirectory + log, kind.isEmpty() ? name.page() : kind);
        }
    }
    if (mode == DirectoryPath)
        return pageDirectory;
    return pageDirectory + name.fileName();
}

QString LocalStore::localPath(const QString &name, int mode) const
{
    return localPath(PageName(name), mode);
}

QString sha1HexOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString sha1HexOfFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QString LocalStore::storedFileHash(const PageName &name) const
{
    return sha1HexOfFile(localPath(name, PathOnly));
}

QString LocalStore::storedFileHash(const QString &name) const
{
    return storedFileHash(PageName(name));
}

QString sha1Hex(const QString &text)
{
    return sha1HexOfBytes(text.toUtf8());
}

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void LocalStore::setCurrentServer(const QString &serverHost)
{
    if (isServer())
        return;
    host = serverHost;
    folderName = serverHost.isEmpty() ? QString() : md5Hex(serverHost);
}

QString LocalStore::currentServerFolder() const
{
    if (!folderName.isEmpty()) {
        const QString folder = QDir(directory).filePath(folderName);
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return directory;
}

bool LocalStore::isTemplateCopy(const QString &name) const
{
    return templateCopies.contains(localPath(name, PathOnly));
}

void LocalStore::setTemplateCopy(const QString &name, bool fromTemplate)
{
    const QString path = localPath(name, PathOnly);
    if (fromTemplate)
        templateCopies.insert(path);
    else
        templateCopies.remove(path);
}

bool LocalStore::hasLocalCopy(const QString &name) const
{
    return QFile::exists(localPath(name, PathOnly));
}

QString LocalStore::temporaryFilePath() const
{
    return localPath(QStringLiteral("protected/temporaryFile.tvk"), CreatePath);
}

void createRevisionFile(const QString &filePath, const QString &nameLine)
{
    if (QFile::exists(filePath))
        return;
    writeFileAtomically(filePath, revisionFileHeader + nameLine.toUtf8() + '\n');
}

bool LocalStore::addRevision(const PageName &name, const QString &comment, const QString &user)
{
    if (!isServer())
        return false;
    const QString &page = name.name();
    const QString mainPath = localPath(name, CreatePath);
    int revision = 0;
    while (QFile::exists(localPath(oldRevisionName(page, revision), PathOnly)))
        ++revision;
    // A revision whose content could not be kept is not logged: the log would point
    // at a file that does not exist, and the next commit would reuse its number.
    if (!copyFileAtomically(mainPath, localPath(oldRevisionName(page, revision), PathOnly)))
        return false;

    const QString number = QString::number(revision);
    const QString time = currentTime();
    appendToFile(localPath(logName(page), CreatePath), entryLine({number, time, user, comment}));
    const QByteArray entry = entryLine({page, number, time, user, comment});
    appendToFile(localPath(contributionsLogName(user), CreatePath), entry);
    addRecentChange(entry);
    return true;
}

bool LocalStore::addRevision(const QString &name, const QString &comment, const QString &user)
{
    return addRevision(PageName(name), comment, user);
}

void LocalStore::setLogPageName(const PageName &name)
{
    if (!isServer())
        return;
    rewriteNameLine(localPath(logName(name.name()), PathOnly), name.name());
}

void LocalStore::setLogPageName(const QString &name)
{
    setLogPageName(PageName(name));
}

int LocalStore::revertPage(const PageName &name, int revision, const QString &comment, const QString &user)
{
    if (!isServer())
        return StoreFailed;
    const QString oldPath = localPath(oldRevisionName(name.name(), revision), PathOnly);
    if (!QFile::exists(oldPath) || !copyFileAtomically(oldPath, localPath(name, PathOnly)))
        return StoreFailed;
    addRevision(name, QStringLiteral("Reverted to revision %1. ").arg(revision) + comment, user);
    return StoreDone;
}

int LocalStore::revertPage(const QString &name, int revision, const QString &comment, const QString &user)
{
    return revertPage(PageName(name), revision, comment, user);
}

int LocalStore::renamePage(const PageName &oldName, const PageName &newName, const QString &comment,
               const QString &user)
{
    if (!isServer())
        return StoreFailed;
    if (movePage(oldName, newName) != StoreDone)
        return StoreFailed;
    addRevision(newName,
                QStringLiteral("Renamed %1 to %2. ").arg(oldName.name(), newName.name()) + comment,
                user);
    return StoreDone;
}

int LocalStore::renamePage(const QString &oldName, const QString &newName, const QString &comment,
               const QString &user)
{
    return renamePage(PageName(oldName), PageName(newName), comment, user);
}

int LocalStore::deletePage(const PageName &name, const QString &comment, const QString &user)
{
    if (!isServer())
        return StoreFailed;
    const PageName target(PageNames::trashPrefix + name.name());
    if (movePage(name, target) != StoreDone)
        return StoreFailed;
    addRevision(target, QStringLiteral("Deleted %1. ").arg(name.name()) + comment, user);
    return StoreDone;
}

int LocalStore::deletePage(const QString &name, const QString &comment, const QString &user)
{
    return deletePage(PageName(name), comment, user);
}

void LocalStore::addRecentChange(const QByteArray &entry)
{
    const QString path = localPath(PageNames::recentChangesLog, CreatePath);
    QByteArray content;
    if (!readWholeFile(path, &content))
        return;
    const bool overLimit = content.size() > recentChangesLimit;
    takeLine(&content);
    takeLine(&content);
    QByteArray nameLine = takeLine(&content);
    if (nameLine.isEmpty())
        nameLine = PageNames::recentChangesName.toUtf8();
    if (!nameLine.endsWith('\n'))
        nameLine += '\n';
    if (overLimit)
        takeLine(&content);
    writeFileAtomically(path, revisionFileHeader + nameLine + content + entry);
}

// Moves the page `from` (an article with its companions, or one companion alone) with its
// revisions and log to the name `to`, and gives the moved log the name line of its new place.
int LocalStore::movePage(const PageName &from, const PageName &to)
{
    // A log or a revision never moves alone, and an article cannot become a companion:
    // its own companions would have no place there.
    if (from.companion() != from.kind() || to.companion() != to.kind()
        || (from.kind().isEmpty() && !to.kind().isEmpty()))
        return StoreFailed;
    const QString sourceDirectory = localPath(from, DirectoryPath);
    const QString targetDirectory = localPath(to, DirectoryPath);
    const int result = from.kind().isEmpty()
                           ? moveArticle(sourceDirectory, targetDirectory)
                           : moveCompanion(sourceDirectory, from.kind(), targetDirectory, to.kind());
    if (result != StoreDone)
        return result;
    if (to.kind().isEmpty())
        setLogPageName(to);
    else if (to.kind() != from.kind())
        rewriteNameLine(localPath(logName(to.name()), PathOnly), to.kind());
    return StoreDone;
}

bool writeFileAtomically(const QString &filePath, const QByteArray &content)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool copyFileAtomically(const QString &sourcePath, const QString &targetPath)
{
    QByteArray content;
    return readWholeFile(sourcePath, &content) && writeFileAtomically(targetPath, content);
}
