#ifndef TAVIK_RIGHTS_H
#define TAVIK_RIGHTS_H

#include "store/pagename.h"

#include <QString>

class UserTable;

// Who may read, write, rename and delete which page, judged by the server from the
// user's level in its user table, the page name and the user's own name.

bool canRead(const PageName &name, const QString &user, const UserTable &users);
bool canWrite(const PageName &name, const QString &user, const UserTable &users);
bool canRename(const PageName &oldName, const PageName &newName, const QString &user,
               const UserTable &users);
bool canDelete(const PageName &name, const QString &user, const UserTable &users);
bool canRead(const QString &name, const QString &user, const UserTable &users);
bool canWrite(const QString &name, const QString &user, const UserTable &users);
bool canRename(const QString &oldName, const QString &newName, const QString &user,
               const UserTable &users);
bool canDelete(const QString &name, const QString &user, const UserTable &users);

// Whether a page of this name can be written at all, by anyone: what a client checks
// before it keeps a received page in its cache.
bool hasWritableName(const PageName &name);
bool hasWritableName(const QString &name);

// The server's write, rename and delete rules for a user of the given level, whatever
// the process role: the client judges with them why the server refused an operation.
bool canWriteAtLevel(const PageName &name, const QString &user, int level);
bool canRenameAtLevel(const PageName &oldName, const PageName &newName, const QString &user,
                      int level);
bool canDeleteAtLevel(const PageName &name, const QString &user, int level);
bool canWriteAtLevel(const QString &name, const QString &user, int level);
bool canRenameAtLevel(const QString &oldName, const QString &newName, const QString &user,
                      int level);
bool canDeleteAtLevel(const QString &name, const QString &user, int level);

#endif
