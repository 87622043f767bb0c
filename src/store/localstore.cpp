#include "store/localstore.h"

#include "store/logformat.h"
#include "store/pagenames.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Past this size the journal is emptied by a checkpoint: it bounds the work of a replay.
constexpr qint64 journalLimit = 32 * 1024 * 1024;

QString withoutTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

// A last line without its line feed is what a write cut short leaves: it goes, so that the
// next entry starts a line of its own.
bool cutToWholeLines(QFile *file)
{
    const qint64 size = file->size();
    if (size == 0 || !file->seek(size - 1))
        return size == 0;
    if (file->read(1) == "\n")
        return true;
    if (!file->seek(0))
        return false;
    const qint64 lastLineFeed = file->readAll().lastIndexOf('\n');
    return lastLineFeed >= 0 && file->resize(lastLineFeed + 1);
}

bool endsWithEntry(QFile *file, const QByteArray &entry)
{
    const qint64 start = file->size() - entry.size();
    if (start < 1 || !file->seek(start - 1))
        return false;
    return file->read(entry.size() + 1) == '\n' + entry;
}

// Appends a whole entry line to an existing revision file, in one write, unless it is the
// file's last line already: an interrupted operation that is finished again does not log
// twice.
bool appendEntryOnce(const QString &filePath, const QByteArray &entry)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)
        || !cutToWholeLines(&file))
        return false;
    if (endsWithEntry(&file, entry))
        return true;
    return file.seek(file.size()) && file.write(entry) == entry.size();
}

// The last line of a file that ends in a line feed, without it.
QByteArray lastLine(QFile *file)
{
    const qint64 size = file->size();
    for (qint64 chunk = 4096;; chunk *= 4) {
        const qint64 start = qMax<qint64>(0, size - chunk);
        if (!file->seek(start))
            return QByteArray();
        QByteArray tail = file->read(size - start);
        tail.chop(1);
        const qsizetype lineFeed = tail.lastIndexOf('\n');
        if (lineFeed >= 0 || start == 0)
            return tail.mid(lineFeed + 1);
    }
}

// Appends the entry of a revision to a page log unless the log's last entry is of that
// revision or a later one: a revision already logged is not logged again.
bool appendEntryIfNewer(const QString &filePath, const QByteArray &entry, int revision)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)
        || !cutToWholeLines(&file))
        return false;
    const qint64 headSize = [&] {
        file.seek(0);
        return file.readLine().size() + file.readLine().size() + file.readLine().size();
    }();
    if (file.size() > headSize) {
        bool logged = false;
        const int lastRevision = lastLine(&file).split(' ').value(0).toInt(&logged);
        if (logged && lastRevision >= revision)
            return true;
    }
    return file.seek(file.size()) && file.write(entry) == entry.size();
}

// The last bytes of a file, with the line feed before them when there is one.
QByteArray fileTail(const QString &filePath, qint64 bytes)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    file.seek(qMax<qint64>(0, file.size() - bytes - 1));
    return file.readAll();
}

void removeLastEntry(const QString &filePath, const QByteArray &entry)
{
    QFile file(filePath);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && endsWithEntry(&file, entry))
        file.resize(file.size() - entry.size());
}

// Rewrites the file where it is: far cheaper than replacing it with a new one, whose old
// blocks the file system would free (and, on some, flush the new ones) at once. A reader
// could see the old and the new content mixed, so readers hold the directory's lock, and a
// write cut short is put right from the store's journal.
bool writeInPlace(const QString &filePath, const QByteArray &content)
{
    const int descriptor = ::open(QFile::encodeName(filePath).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t step = ::pwrite(descriptor, content.constData() + written,
                                      size_t(content.size() - written), off_t(written));
        if (step <= 0)
            break;
        written += step;
    }
    const bool whole = written == content.size() && ::ftruncate(descriptor, off_t(written)) == 0;
    return ::close(descriptor) == 0 && whole;
}

bool readWholeFile(const QString &filePath, QByteArray *content)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// The revision of the last whole entry of a page log, or -1 when there is none or it
// holds no number. The file is read from its end, far enough back for one whole line; a
// last line without its line feed (a write cut short) does not count.
int lastLoggedRevision(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    for (int headerLine = 0; headerLine < 3; ++headerLine)
        log.readLine();
    const qint64 entriesStart = log.pos();
    const qint64 size = log.size();
    for (qint64 reach = 4096;; reach *= 2) {
        const qint64 from = qMax(entriesStart, size - reach);
        if (!log.seek(from))
            return -1;
        const QByteArray tail = log.read(size - from);
        const int end = tail.lastIndexOf('\n');
        const int start = end > 0 ? tail.lastIndexOf('\n', end - 1) + 1 : 0;
        if (from > entriesStart && start == 0)
            continue;
        if (end < 0)
            return -1;
        const QByteArray entry = tail.mid(start, end - start);
        bool isNumber = false;
        const int revision = entry.left(entry.indexOf(' ')).toInt(&isNumber);
        return isNumber && revision >= 0 ? revision : -1;
    }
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

void removeIfEmpty(const QString &directory)
{
    QDir().rmdir(directory);
}

// The files or folders to move for an article with every companion. The target directory
// may already hold pages moved there on their own (a talk page deleted before its article);
// the moved pages join them unless one of them is taken there.
bool planArticleMove(const QString &sourceDirectory, const QString &targetDirectory,
                     QList<FileMove> *moves, QString *emptiedDirectory)
{
    const QString source = withoutTrailingSlash(sourceDirectory);
    const QString target = withoutTrailingSlash(targetDirectory);
    if (!QFileInfo(source).isDir())
        return false;
    if (!QFileInfo::exists(target)) {
        moves->append({source, target});
        return true;
    }
    const QStringList files = QDir(source).entryList(QDir::Files);
    QSet<QString> movedKinds;
    for (const QString &file : files)
        movedKinds.insert(kindOfFile(file));
    const QStringList present = QDir(target).entryList(QDir::Files);
    for (const QString &file : present) {
        if (movedKinds.contains(kindOfFile(file)))
            return false;
    }
    for (const QString &file : files)
        moves->append({sourceDirectory + file, targetDirectory + file});
    *emptiedDirectory = source;
    return true;
}

// The files to move for a companion alone; its article and the other companions stay.
bool planCompanionMove(const QString &sourceDirectory, const QString &fromKind,
                       const QString &targetDirectory, const QString &toKind,
                       QList<FileMove> *moves, QString *emptiedDirectory)
{
    const QStringList files = filesOfKind(sourceDirectory, fromKind);
    if (files.isEmpty() || !filesOfKind(targetDirectory, toKind).isEmpty())
        return false;
    for (const QString &file : files)
        moves->append({sourceDirectory + file, targetDirectory + fileForKind(file, fromKind, toKind)});
    *emptiedDirectory = withoutTrailingSlash(sourceDirectory);
    return true;
}

// All or nothing. A move found done already is one a kill interrupted the operation after;
// a move that fails puts back the ones before it.
bool moveFiles(const QList<FileMove> &moves)
{
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const QString &from = moves.at(i).first;
        const QString &to = moves.at(i).second;
        if (!QFileInfo::exists(from) && QFileInfo::exists(to))
            continue;
        if (!QDir().rename(from, to)) {
            while (i-- > 0)
                QDir().rename(moves.at(i).second, moves.at(i).first);
            return false;
        }
    }
    return true;
}

QJsonArray movesToJson(const QList<FileMove> &moves)
{
    QJsonArray array;
    for (const FileMove &move : moves)
        array.append(QJsonArray{move.first, move.second});
    return array;
}

QList<FileMove> movesFromJson(const QJsonArray &array)
{
    QList<FileMove> moves;
    for (const QJsonValue &value : array) {
        const QJsonArray move = value.toArray();
        moves.append({move.at(0).toString(), move.at(1).toString()});
    }
    return moves;
}

// Rewrites the name line only: an operation finished again after a kill may rewrite it twice.
void rewriteNameLine(const StoreJournal &journal, const QString &logPath, const QString &nameLine)
{
    QByteArray content;
    if (!readWholeFile(logPath, &content))
        return;
    // One statement a line: the two operands of a "+" may be taken in either order.
    QByteArray header = LogFormat::takeLine(&content);
    header += LogFormat::takeLine(&content);
    LogFormat::takeLine(&content);
    journal.replaceFile(logPath, header + nameLine.toUtf8() + '\n' + content);
}

} // namespace

LocalStore::LocalStore(const QString &dataDirectory, StoreRole role)
    : storeRole(role), directory(dataDirectory), journal(dataDirectory)
{
    QDir().mkpath(directory);
    if (isServer())
        openServerFiles();
}

void LocalStore::reopen()
{
    if (!isServer())
        return;
    const QMutexLocker lock(&writeLock);
    journal.close();
    QDir().mkpath(directory);
    openServerFiles();
}

void LocalStore::openServerFiles()
{
    journal.open();
    localPath(PageNames::recentChangesLog, CreatePath);
    replayJournal();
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
            createLog(pageDirectory + log, LogFormat::nameLine(name));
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
    writeFileAtomically(filePath, LogFormat::header() + nameLine.toUtf8() + '\n');
}

void LocalStore::createLog(const QString &filePath, const QString &nameLine) const
{
    if (!QFile::exists(filePath))
        journal.replaceFile(filePath, LogFormat::header() + nameLine.toUtf8() + '\n');
}

bool LocalStore::replaceFile(const QString &filePath, const QByteArray &content) const
{
    return journal.replaceFile(filePath, content);
}

QString LocalStore::absolutePath(const QString &relativePath) const
{
    return QDir(directory).filePath(relativePath);
}

QString LocalStore::relativePath(const QString &path) const
{
    return QDir(directory).relativeFilePath(path);
}

// A revision under way, as the journal keeps it: enough to finish it, or to take back what
// it made, after a kill. Its number and time are chosen once, so that a revision finished
// at the next start is the one begun.
struct LocalStore::RevisionStep
{
    QString page;
    int revision = 0;
    QString time;
    QString user;
    QString comment;
    QString source;          // the file holding the content, or empty: the content came with a commit
    bool newDirectory = false;
    bool newLog = false;

    QByteArray logEntry() const
    {
        return LogFormat::entryLine({QString::number(revision), time, user, comment});
    }
    QByteArray listEntry() const
    {
        return LogFormat::entryLine({page, QString::number(revision), time, user, comment});
    }
    QJsonObject toJson() const
    {
        return {{"operation", "revision"}, {"page", page},       {"revision", revision},
                {"time", time},            {"user", user},       {"comment", comment},
                {"source", source},        {"newDirectory", newDirectory}, {"newLog", newLog}};
    }
    static RevisionStep fromJson(const QJsonObject &object)
    {
        RevisionStep step;
        step.page = object.value("page").toString();
        step.revision = object.value("revision").toInt(-1);
        step.time = object.value("time").toString();
        step.user = object.value("user").toString();
        step.comment = object.value("comment").toString();
        step.source = object.value("source").toString();
        step.newDirectory = object.value("newDirectory").toBool();
        step.newLog = object.value("newLog").toBool();
        return step;
    }
};

// A rename or delete under way: the files to move, then the revision that records it.
struct LocalStore::MoveStep
{
    QList<FileMove> moves;        // relative to the data directory
    QString createdDirectory;     // made for a companion moved alone
    QString emptiedDirectory;     // left behind, removed once empty
    QString renamedLog;           // the moved log, which takes the name line of its new place
    QString nameLine;
    QString page;                 // the name the page moves to
    QString comment;
    QString user;

    QJsonObject toJson() const
    {
        return {{"operation", "move"},
                {"moves", movesToJson(moves)},
                {"createdDirectory", createdDirectory},
                {"emptiedDirectory", emptiedDirectory},
                {"renamedLog", renamedLog},
                {"nameLine", nameLine},
                {"page", page},
                {"comment", comment},
                {"user", user}};
    }
    static MoveStep fromJson(const QJsonObject &object)
    {
        MoveStep step;
        step.moves = movesFromJson(object.value("moves").toArray());
        step.createdDirectory = object.value("createdDirectory").toString();
        step.emptiedDirectory = object.value("emptiedDirectory").toString();
        step.renamedLog = object.value("renamedLog").toString();
        step.nameLine = object.value("nameLine").toString();
        step.page = object.value("page").toString();
        step.comment = object.value("comment").toString();
        step.user = object.value("user").toString();
        return step;
    }
};

bool LocalStore::commitPage(const PageName &name, const QByteArray &content, const QString &comment,
                            const QString &user)
{
    return commitPages({PageCommit{name, content, comment, user}}).value(0, false);
}

// A commit whose files cannot be written is taken back and its record dropped; the ones
// after it are planned and journaled again, so that a page's revisions stay consecutive.
QList<bool> LocalStore::commitPages(const QList<PageCommit> &commits)
{
    QList<bool> kept(commits.size(), false);
    if (!isServer())
        return kept;
    QMutexLocker lock(&writeLock);
    qsizetype next = 0;
    while (next < commits.size()) {
        const QList<PageCommit> rest = commits.mid(next);
        const qsizetype applied = applyRevisions(planRevisions(rest, QString()), rest);
        if (applied < 0)
            break;
        for (qsizetype i = 0; i < applied; ++i)
            kept[next + i] = true;
        next += applied + 1;
    }
    checkpointWhenLarge();
    return kept;
}

bool LocalStore::addRevision(const PageName &name, const QString &comment, const QString &user)
{
    if (!isServer())
        return false;
    QMutexLocker lock(&writeLock);
    const QString mainPath = localPath(name, PathOnly);
    QByteArray content;
    if (!readWholeFile(mainPath, &content))
        return false;
    return recordRevision(name, content, mainPath, comment, user);
}

bool LocalStore::addRevision(const QString &name, const QString &comment, const QString &user)
{
    return addRevision(PageName(name), comment, user);
}

int LocalStore::nextRevisionNumber(const PageName &name) const
{
    const QString directory = localPath(PageName(oldRevisionName(name.name(), 0)), DirectoryPath);
    int revision = lastLoggedRevision(localPath(logName(name.name()), PathOnly)) + 1;
    while (QFile::exists(directory + PageName(oldRevisionName(name.name(), revision)).fileName()))
        ++revision;
    return revision;
}
bool LocalStore::recordRevision(const PageName &name, const QByteArray &content,
                                const QString &sourcePath, const QString &comment,
                                const QString &user)
{
    const QList<PageCommit> commits{PageCommit{name, content, comment, user}};
    const bool kept = applyRevisions(planRevisions(commits, sourcePath), commits) == 1;
    checkpointWhenLarge();
    return kept;
}

// Every number and time is chosen before the first record is written, so that a revision
// applied again at the next start is the one begun. Commits to one page follow each other.
QList<LocalStore::RevisionStep> LocalStore::planRevisions(const QList<PageCommit> &commits,
                                                          const QString &sourcePath) const
{
    QList<RevisionStep> steps;
    QHash<QString, int> nextRevisions;   // pages committed to earlier in the batch
    for (const PageCommit &commit : commits) {
        RevisionStep step;
        step.page = commit.name.name();
        const auto planned = nextRevisions.constFind(step.page);
        if (planned == nextRevisions.cend()) {
            step.revision = nextRevisionNumber(commit.name);
            step.newDirectory = !QFileInfo::exists(localPath(commit.name, DirectoryPath));
            step.newLog = !QFile::exists(localPath(logName(step.page), PathOnly));
        } else {
            step.revision = planned.value();
        }
        nextRevisions.insert(step.page, step.revision + 1);
        step.time = currentTime();
        step.user = commit.user;
        step.comment = commit.comment;
        step.source = sourcePath.isEmpty() ? QString() : relativePath(sourcePath);
        steps << step;
    }
    return steps;
}


// The records of all the steps, with their content, are made durable with one sync before
// any page file is touched; then the steps are applied in order. Answers how many were
// applied before the first that failed, whose record and those after it are dropped, or -1
// when the records could not be written.
qsizetype LocalStore::applyRevisions(const QList<RevisionStep> &steps, const QList<PageCommit> &commits)
{
    QList<JournalRecord> records;
    for (qsizetype i = 0; i < steps.size(); ++i)
        records << JournalRecord{steps.at(i).toJson(), commits.at(i).content};
    QList<qint64> offsets;
    if (!journal.append(records, &offsets))
        return -1;
    QList<QByteArray> recentEntries;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (!keepRevision(steps.at(i), commits.at(i).content)) {
            takeBackRevision(steps.at(i));
            journal.truncate(offsets.at(i));
            addRecentChanges(recentEntries);
            return i;
        }
        addContribution(steps.at(i));
        recentEntries << steps.at(i).listEntry();
    }
    addRecentChanges(recentEntries);
    return steps.size();
}

// The old copy, the page log's entry and the content, in that order; what fails takes back
// the parts before it, so that a revision is kept whole or not at all. Each file is written
// where it is, not replaced through a new file: the journal's record, synced already, puts
// right whatever a kill or a power cut cuts short, and readers of the page wait meanwhile.
bool LocalStore::keepRevision(const RevisionStep &step, const QByteArray &content)
{
    const PageName name(step.page);
    const QString logPath = localPath(logName(step.page), CreatePath);
    const QString revisionPath = localPath(oldRevisionName(step.page, step.revision), PathOnly);
    const std::lock_guard<std::shared_mutex> readersWait(directoryLock(logPath));
    if (!QFile::exists(logPath) || !writeInPlace(revisionPath, content))
        return false;
    const QByteArray entry = step.logEntry();
    if (!appendEntryOnce(logPath, entry)) {
        QFile::remove(revisionPath);
        return false;
    }
    const QString mainPath = localPath(name, PathOnly);
    const bool fromMain = !step.source.isEmpty()
                          && QDir::cleanPath(absolutePath(step.source)) == QDir::cleanPath(mainPath);
    if (!fromMain && !writeInPlace(mainPath, content)) {
        removeLastEntry(logPath, entry);
        QFile::remove(revisionPath);
        return false;
    }
    return true;
}

// The contributions and the recent changes list a kept revision; a failure there loses
// only that listing, never the revision.
void LocalStore::addContribution(const RevisionStep &step)
{
    const QString path = localPath(contributionsLogName(step.user), CreatePath);
    const std::lock_guard<std::shared_mutex> readersWait(directoryLock(path));
    appendEntryOnce(path, step.listEntry());
}

void LocalStore::takeBackRevision(const RevisionStep &step)
{
    const PageName name(step.page);
    if (step.newLog)
        QFile::remove(localPath(logName(step.page), PathOnly));
    if (step.newDirectory)
        removeIfEmpty(localPath(name, DirectoryPath));
}

void LocalStore::checkpointWhenLarge()
{
    if (journal.size() > journalLimit)
        journal.checkpoint();
}

// Runs at a server's start, before any request: every whole record of the journal is
// applied again, in order. Each step is right whether its files were written fully, in part
// or not at all, also after a power cut lost any of the writes since the last checkpoint.
void LocalStore::replayJournal()
{
    journal.removeStagingFiles();
    qint64 wholeSize = 0;
    const QList<JournalRecord> records = journal.records(&wholeSize);
    // A torn record goes before anything is appended behind it.
    if (wholeSize < journal.size())
        journal.truncate(wholeSize);
    QList<RevisionStep> revisions;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject &header = records.at(i).header;
        const QString operation = header.value("operation").toString();
        if (operation == QLatin1String("revision")) {
            revisions << RevisionStep::fromJson(header);
            replayRevisionFiles(revisions.last(), records.at(i).content);
        } else if (operation == QLatin1String("move")) {
            // A move is the last record but for the revision that records it, once made.
            const bool revisionFollows = i + 1 < records.size();
            const MoveStep step = MoveStep::fromJson(header);
            if (revisionFollows)
                runMove(step);
            else
                recordMove(step);
        }
    }
    replayContributions(revisions);
    replayRecentChanges(revisions);
    journal.checkpoint();
}

// The old copy and the content are written again; the log gets the entry unless it logs
// this revision or a later one already.
void LocalStore::replayRevisionFiles(const RevisionStep &step, const QByteArray &content)
{
    if (step.page.isEmpty() || step.revision < 0)
        return;
    const PageName name(step.page);
    const QString logPath = localPath(logName(step.page), CreatePath);
    mendLog(logPath, LogFormat::nameLine(name));
    journal.replaceFile(localPath(oldRevisionName(step.page, step.revision), PathOnly), content);
    appendEntryIfNewer(logPath, step.logEntry(), step.revision);
    journal.replaceFile(localPath(name, PathOnly), content);
}

// An entry is missing unless it is among the last lines of its contributions, as many as
// the journal's revisions could have appended since the last checkpoint.
void LocalStore::replayContributions(const QList<RevisionStep> &steps)
{
    QStringList paths;
    QHash<QString, QList<QByteArray>> entries;
    for (const RevisionStep &step : steps) {
        const QString path = localPath(contributionsLogName(step.user), PathOnly);
        if (!entries.contains(path)) {
            paths << path;
            localPath(contributionsLogName(step.user), CreatePath);
            mendLog(path, LogFormat::nameLine(PageName(contributionsLogName(step.user))));
        }
        entries[path] << step.listEntry();
    }
    for (const QString &path : paths) {
        qint64 appendedBytes = 0;
        for (const QByteArray &entry : entries.value(path))
            appendedBytes += entry.size();
        const QByteArray tail = fileTail(path, appendedBytes);
        for (const QByteArray &entry : entries.value(path)) {
            if (!tail.contains('\n' + entry))
                appendEntryOnce(path, entry);
        }
    }
}

// The recent changes are rewritten whole each time, so the last revision they list tells
// that every one before it was listed too (though the oldest may have been dropped since).
void LocalStore::replayRecentChanges(const QList<RevisionStep> &steps)
{
    // The log holds up to recentChangesLimit entries, which a start with nothing to
    // replay need not read.
    if (steps.isEmpty())
        return;
    QByteArray recent;
    readWholeFile(localPath(PageNames::recentChangesLog, PathOnly), &recent);
    qsizetype firstMissing = steps.size();
    while (firstMissing > 0 && !recent.contains('\n' + steps.at(firstMissing - 1).listEntry()))
        --firstMissing;
    QList<QByteArray> missing;
    for (qsizetype i = firstMissing; i < steps.size(); ++i)
        missing << steps.at(i).listEntry();
    if (!missing.isEmpty())
        addRecentChanges(missing);
}

// A log made since the last checkpoint may have lost its head in a power cut.
void LocalStore::mendLog(const QString &filePath, const QString &nameLine) const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // One read a statement: the two operands of a "+" may be taken in either order.
    QByteArray head = file.readLine();
    head += file.readLine();
    const QByteArray name = file.readLine();
    file.close();
    if (head != LogFormat::header() || name.size() < 2 || !name.endsWith('\n'))
        journal.replaceFile(filePath, LogFormat::header() + nameLine.toUtf8() + '\n');
}

void LocalStore::setLogPageName(const PageName &name)
{
    if (!isServer())
        return;
    rewriteNameLine(journal, localPath(logName(name.name()), PathOnly), name.name());
}

void LocalStore::setLogPageName(const QString &name)
{
    setLogPageName(PageName(name));
}

int LocalStore::revertPage(const PageName &name, int revision, const QString &comment, const QString &user)
{
    if (!isServer())
        return StoreFailed;
    QMutexLocker lock(&writeLock);
    const QString oldPath = localPath(oldRevisionName(name.name(), revision), PathOnly);
    QByteArray content;
    if (!QFile::exists(oldPath) || !readWholeFile(oldPath, &content) || !journal.checkpoint())
        return StoreFailed;
    const QString revised = QStringLiteral("Reverted to revision %1. ").arg(revision) + comment;
    const bool kept = recordRevision(name, content, oldPath, revised, user);
    journal.checkpoint();
    return kept ? StoreDone : StoreFailed;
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
    return movePage(oldName, newName,
                    QStringLiteral("Renamed %1 to %2. ").arg(oldName.name(), newName.name()) + comment,
                    user);
}

int LocalStore::renamePage(const QString &oldName, const QString &newName, const QString &comment,
               const QString &user)
{
    return renamePage(PageName(oldName), PageName(newName), comment, user);
}

int LocalStore::deletePage(const PageName &name, const QString &comment, const QString &user,
                           PageName *trashed)
{
    if (!isServer())
        return StoreFailed;
    QMutexLocker lock(&writeLock);
    const PageName target = freeTrashName(name);
    const int result = movePage(name, target, QStringLiteral("Deleted %1. ").arg(name.name()) + comment, user);
    if (result == StoreDone && trashed)
        *trashed = target;
    return result;
}

int LocalStore::deletePage(const QString &name, const QString &comment, const QString &user,
                           PageName *trashed)
{
    return deletePage(PageName(name), comment, user, trashed);
}

// The first trash name the page can move to. A name whose directory does not exist has
// room for any page, so the search ends; a page that cannot move at all gets that one.
PageName LocalStore::freeTrashName(const PageName &name) const
{
    for (int copy = 1;; ++copy) {
        const PageName target(trashName(name.name(), copy));
        MoveStep step;
        if (planMove(name, target, &step) || !QFileInfo::exists(localPath(target, DirectoryPath)))
            return target;
    }
}

void LocalStore::addRecentChange(const QByteArray &entry)
{
    addRecentChanges({entry});
}

// The file is rewritten once for all the entries.
void LocalStore::addRecentChanges(const QList<QByteArray> &entries)
{
    if (entries.isEmpty())
        return;
    const QString path = localPath(PageNames::recentChangesLog, CreatePath);
    const std::lock_guard<std::shared_mutex> readersWait(directoryLock(path));
    QByteArray content;
    if (!readWholeFile(path, &content))
        return;
    // Replaced whole, not written in place: its older entries are in no journal record, so
    // a write that a kill cut short could not be put right.
    journal.replaceFile(path, LogFormat::withRecentChanges(content, entries));
}

// Moves the page `from` (an article with its companions, or one companion alone) with its
// revisions and log to the name `to`, gives the moved log the name line of its new place
// and records the move as a revision of the moved page. The journal holds nothing else
// meanwhile: the checkpoints before and after keep a replay from moving files that
// commits made later, or from writing to a page that has moved.
int LocalStore::movePage(const PageName &from, const PageName &to, const QString &comment,
                         const QString &user)
{
    QMutexLocker lock(&writeLock);
    MoveStep step;
    if (!planMove(from, to, &step))
        return StoreFailed;
    step.page = to.name();
    step.comment = comment;
    step.user = user;
    if (!journal.checkpoint() || !journal.append({JournalRecord{step.toJson(), QByteArray()}}))
        return StoreFailed;
    const bool moved = recordMove(step);
    journal.checkpoint();
    return moved ? StoreDone : StoreFailed;
}

bool LocalStore::planMove(const PageName &from, const PageName &to, MoveStep *step) const
{
    // A log or a revision never moves alone, and an article cannot become a companion:
    // its own companions would have no place there.
    if (from.companion() != from.kind() || to.companion() != to.kind()
        || (from.kind().isEmpty() && !to.kind().isEmpty()))
        return false;
    const QString sourceDirectory = localPath(from, DirectoryPath);
    const QString targetDirectory = localPath(to, DirectoryPath);
    QList<FileMove> moves;
    QString emptied;
    if (from.kind().isEmpty()) {
        if (!planArticleMove(sourceDirectory, targetDirectory, &moves, &emptied))
            return false;
    } else {
        if (!planCompanionMove(sourceDirectory, from.kind(), targetDirectory, to.kind(), &moves,
                               &emptied))
            return false;
        step->createdDirectory = relativePath(withoutTrailingSlash(targetDirectory));
    }
    for (const FileMove &move : moves)
        step->moves.append({relativePath(move.first), relativePath(move.second)});
    if (!emptied.isEmpty())
        step->emptiedDirectory = relativePath(emptied);
    if (to.kind().isEmpty()) {
        step->renamedLog = relativePath(localPath(logName(to.name()), PathOnly));
        step->nameLine = to.name();
    } else if (to.kind() != from.kind()) {
        step->renamedLog = relativePath(localPath(logName(to.name()), PathOnly));
        step->nameLine = to.kind();
    }
    return true;
}

// The files move first, all or none; then the moved page gets its revision. A replay runs
// it again: moves already made are passed over.
bool LocalStore::recordMove(const MoveStep &step)
{
    if (step.page.isEmpty() || !runMove(step))
        return false;
    const PageName moved(step.page);
    addRevision(moved, step.comment, step.user);
    return true;
}

bool LocalStore::runMove(const MoveStep &step)
{
    if (!step.createdDirectory.isEmpty())
        QDir().mkpath(absolutePath(step.createdDirectory));
    QList<FileMove> moves;
    for (const FileMove &move : step.moves)
        moves.append({absolutePath(move.first), absolutePath(move.second)});
    if (moves.isEmpty() || !moveFiles(moves)) {
        if (!step.createdDirectory.isEmpty())
            removeIfEmpty(absolutePath(step.createdDirectory));
        return false;
    }
    if (!step.emptiedDirectory.isEmpty())
        removeIfEmpty(absolutePath(step.emptiedDirectory));
    if (!step.renamedLog.isEmpty())
        rewriteNameLine(journal, absolutePath(step.renamedLog), step.nameLine);
    return true;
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
