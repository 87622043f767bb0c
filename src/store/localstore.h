#ifndef TAVIK_LOCALSTORE_H
#define TAVIK_LOCALSTORE_H

#include "store/directorylocks.h"
#include "store/pagename.h"
#include "store/pagestore.h"
#include "store/storejournal.h"

#include <QByteArray>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>

// A store of pages in a data directory with one sub-directory per page (named by the
// SHA-1 of the page name) holding the page and its companions. The client's store is a
// cache with one folder per server; the server's store keeps every revision with its logs.

enum class StoreRole { Client, Server };

// How localPath treats a name.
enum LocalPathMode {
    PathOnly = 0,         // the file's path, nothing created
    CreatePath = 1,       // the file's path; missing directories (and, in a server, logs) created
    DirectoryPath = 2     // the page directory, ending in "/"
};

enum StoreResult { StoreDone = 1, StoreFailed = 2 };

inline constexpr int recentChangesLimit = 20000;

class LocalStore
{
public:
    // Creates the data directory when it is missing, and a server's recent changes. A
    // server's store first finishes or takes back the operation a kill interrupted.
    LocalStore(const QString &dataDirectory, StoreRole role);

    // The data directory a program started by this user keeps: "tavikServerData" or
    // ".tavikData" in the home directory.
    static QString homeDataDirectory(StoreRole role);

    bool isServer() const { return storeRole == StoreRole::Server; }
    // A server's store opens its files anew, as at its start: for a data directory whose
    // files were put back while it was open.
    void reopen();
    QString dataDirectory() const { return directory; }

    // Each operation on a page also takes the raw name, which it parses into a PageName
    // (and so cleans) first.
    QString localPath(const PageName &name, int mode = PathOnly) const;
    QString localPath(const QString &name, int mode = PathOnly) const;
    QString storedFileHash(const PageName &name) const;
    QString storedFileHash(const QString &name) const;
    bool hasLocalCopy(const QString &name) const;
    QString temporaryFilePath() const;

    // The client keeps the pages of each server in a folder of their own.
    void setCurrentServer(const QString &host);
    QString currentServerHost() const { return host; }
    QString currentServerFolder() const;
    // Whether the cached copy of the page is the creation template a server sent because
    // it does not have the page yet; it holds until the page is downloaded again.
    bool isTemplateCopy(const QString &name) const;
    void setTemplateCopy(const QString &name, bool fromTemplate);

    // Revisions, in a server store only. A commit makes the content the page's newest
    // revision; addRevision records the page's present content as one. Both return false
    // when nothing was recorded, and then nothing of them is left. The page operations
    // answer StoreDone or StoreFailed. A kill at any moment of one of them leaves it, at
    // the next start, wholly done or wholly undone; once one returns, it survives a power
    // cut too.
    bool commitPage(const PageName &name, const QByteArray &content, const QString &comment,
                    const QString &user);
    // The commits in order, with one durable sync for all of them; true for each one kept.
    QList<bool> commitPages(const QList<PageCommit> &commits);
    bool addRevision(const PageName &name, const QString &comment, const QString &user);
    bool addRevision(const QString &name, const QString &comment, const QString &user);
    // The number the page's next revision takes: one past its log's last entry, or past
    // the old copies found beyond that, so that no number is taken twice. Only the end of
    // the log is read, whatever the number of revisions.
    int nextRevisionNumber(const PageName &name) const;
    void setLogPageName(const PageName &name);
    void setLogPageName(const QString &name);
    int revertPage(const PageName &name, int revision, const QString &comment, const QString &user);
    int revertPage(const QString &name, int revision, const QString &comment, const QString &user);
    int renamePage(const PageName &oldName, const PageName &newName, const QString &comment,
                   const QString &user);
    int renamePage(const QString &oldName, const QString &newName, const QString &comment,
                   const QString &user);
    // Moves the page to the first trash name with room for it (trashName), which *trashed
    // is once the page is there.
    int deletePage(const PageName &name, const QString &comment, const QString &user,
                   PageName *trashed = nullptr);
    int deletePage(const QString &name, const QString &comment, const QString &user,
                   PageName *trashed = nullptr);

    // The lock a reader of the file holds shared while it reads it: the writer rewrites
    // a page's content and its old copy in place, holding it alone.
    std::shared_mutex &directoryLock(const QString &filePath) const { return locks.lockFor(filePath); }

    // Replaces a file as a whole; after a kill it holds its old or its new content.
    bool replaceFile(const QString &filePath, const QByteArray &content) const;

    // The durable syncs the server stores of this process have made.
    static int durableSyncCount() { return StoreJournal::durableSyncCount(); }

private:
    struct RevisionStep;
    struct MoveStep;

    void openServerFiles();
    int movePage(const PageName &from, const PageName &to, const QString &comment,
                 const QString &user);
    PageName freeTrashName(const PageName &name) const;
    bool planMove(const PageName &from, const PageName &to, MoveStep *step) const;
    bool runMove(const MoveStep &step);
    bool recordMove(const MoveStep &step);
    bool recordRevision(const PageName &name, const QByteArray &content, const QString &sourcePath,
                        const QString &comment, const QString &user);
    QList<RevisionStep> planRevisions(const QList<PageCommit> &commits, const QString &sourcePath) const;
    qsizetype applyRevisions(const QList<RevisionStep> &steps, const QList<PageCommit> &commits);
    bool keepRevision(const RevisionStep &step, const QByteArray &content);
    void addContribution(const RevisionStep &step);
    void takeBackRevision(const RevisionStep &step);
    void checkpointWhenLarge();
    void replayJournal();
    void replayRevisionFiles(const RevisionStep &step, const QByteArray &content);
    void replayContributions(const QList<RevisionStep> &steps);
    void replayRecentChanges(const QList<RevisionStep> &steps);
    void mendLog(const QString &filePath, const QString &nameLine) const;
    void addRecentChange(const QByteArray &entry);
    void addRecentChanges(const QList<QByteArray> &entries);
    void createLog(const QString &filePath, const QString &nameLine) const;
    QString absolutePath(const QString &relativePath) const;
    QString relativePath(const QString &path) const;

    StoreRole storeRole;
    QString directory;
    StoreJournal journal;
    QRecursiveMutex writeLock;      // one writer at a time: revision numbers and the journal
    DirectoryLocks locks;
    QString host;
    QString folderName;
    QSet<QString> templateCopies;   // local paths
};

QString sha1Hex(const QString &text);
QString md5Hex(const QString &text);
QString sha1HexOfBytes(const QByteArray &bytes);
// The SHA-1 of a file's bytes, or an empty text when it cannot be read.
QString sha1HexOfFile(const QString &filePath);

// A revision file (a log) with its header and name line, unless it exists already.
void createRevisionFile(const QString &filePath, const QString &nameLine);

// Replaces the whole file at once: a reader sees the old or the new content, never a mix.
bool writeFileAtomically(const QString &filePath, const QByteArray &content);
bool copyFileAtomically(const QString &sourcePath, const QString &targetPath);

#endif
