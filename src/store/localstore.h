#ifndef TAVIK_LOCALSTORE_H
#define TAVIK_LOCALSTORE_H

#include "store/pagename.h"

#include <QString>

// The process-wide store of pages: a data directory in the home directory with one
// sub-directory per page (named by the SHA-1 of the page name) holding the page and
// its companions. The client's store is a cache with one folder per server; the
// server's store keeps every revision with its logs.

enum class StoreRole { Client, Server };

// How localPath treats a name.
enum LocalPathMode {
    PathOnly = 0,         // the file's path, nothing created
    CreatePath = 1,       // the file's path; missing directories (and, in a server, logs) created
    DirectoryPath = 2     // the page directory, ending in "/"
};

enum StoreResult { StoreDone = 1, StoreFailed = 2 };

// Sets the role and the data directory (under the current HOME). Called once at start;
// calling it again (tests) starts over with the HOME then in force.
void initStore(StoreRole role);
StoreRole storeRole();
bool isServerStore();
QString dataDirectory();

// Each operation on a page also takes the raw name, which it parses into a PageName
// (and so cleans) first.
QString localPath(const PageName &name, int mode = PathOnly);
QString localPath(const QString &name, int mode = PathOnly);
QString storedFileHash(const PageName &name);
QString storedFileHash(const QString &name);
QString sha1Hex(const QString &text);
QString md5Hex(const QString &text);
QString sha1HexOfBytes(const QByteArray &bytes);
// The SHA-1 of a file's bytes, or an empty text when it cannot be read.
QString sha1HexOfFile(const QString &filePath);

void setCurrentServer(const QString &host);
QString currentServerHost();
QString currentServerFolder();
bool hasLocalCopy(const QString &name);
QString temporaryFilePath();

// Revision files. addRevision returns false when nothing was recorded.
inline constexpr int recentChangesLimit = 20000;
void createRevisionFile(const QString &filePath, const QString &nameLine);
bool addRevision(const PageName &name, const QString &comment, const QString &user);
bool addRevision(const QString &name, const QString &comment, const QString &user);
void setLogPageName(const PageName &name);
void setLogPageName(const QString &name);
int revertPage(const PageName &name, int revision, const QString &comment, const QString &user);
int revertPage(const QString &name, int revision, const QString &comment, const QString &user);
int renamePage(const PageName &oldName, const PageName &newName, const QString &comment,
               const QString &user);
int renamePage(const QString &oldName, const QString &newName, const QString &comment,
               const QString &user);
int deletePage(const PageName &name, const QString &comment, const QString &user);
int deletePage(const QString &name, const QString &comment, const QString &user);

// Replaces the whole file at once: a reader sees the old or the new content, never a mix.
bool writeFileAtomically(const QString &filePath, const QByteArray &content);
bool copyFileAtomically(const QString &sourcePath, const QString &targetPath);

#endif
