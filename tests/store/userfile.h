#ifndef TAVIK_TESTS_USERFILE_H
#define TAVIK_TESTS_USERFILE_H

#include "store/localstore.h"
#include "store/usertable.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

// Test helpers that put accounts in the user file of a server store.

inline bool writeUserFileBytes(const LocalStore &files, const QByteArray &content)
{
    QFile file(files.localPath(userFilePage, CreatePath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readUserFileBytes(const LocalStore &files)
{
    QFile file(files.localPath(userFilePage, PathOnly));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a table of reserved names with the given levels (no password logs in to them) to
// the user file in files, and loads it into users, which must read its pages from files.
inline bool loadUsersWithLevels(const LocalStore &files, UserTable &users,
                                const QMap<QString, int> &levels)
{
    QByteArray content = "[Tavik User File]\n0\n";
    for (auto user = levels.cbegin(); user != levels.cend(); ++user)
        content += user.key().toUtf8() + " invalidHash " + QByteArray::number(user.value()) + '\n';
    if (!writeUserFileBytes(files, content))
        return false;
    users.loadTable();
    return users.userCount() == levels.size();
}

#endif
