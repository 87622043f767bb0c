#ifndef TAVIK_RIGHTS_H
#define TAVIK_RIGHTS_H

#include <QString>

// Who may read, write, rename and delete which page, judged from the user's level in
// the user table, the page name and the user's own name. In the client only the form
// of a name is checked (canWrite), the other rights are the server's.

bool canRead(const QString &name, const QString &user);
bool canWrite(const QString &name, const QString &user);
bool canRename(const QString &oldName, const QString &newName, const QString &user);
bool canDelete(const QString &name, const QString &user);

#endif
