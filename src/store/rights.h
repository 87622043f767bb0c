#ifndef TAVIK_RIGHTS_H
#define TAVIK_RIGHTS_H

#include "store/pagename.h"

#include <QString>

// Who may read, write, rename and delete which page, judged from the user's level in
// the user table, the page name and the user's own name. In the client only the form
// of a name is checked (canWrite), the other rights are the server's.

bool canRead(const PageName &name, const QString &user);
bool canWrite(const PageName &name, const QString &user);
bool canRename(const PageName &oldName, const PageName &newName, const QString &user);
bool canDelete(const PageName &name, const QString &user);
bool canRead(const QString &name, const QString &user);
bool canWrite(const QString &name, const QString &user);
bool canRename(const QString &oldName, const QString &newName, const QString &user);
bool canDelete(const QString &name, const QString &user);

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
