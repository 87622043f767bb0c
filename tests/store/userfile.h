#ifndef TAVIK_TESTS_USERFILE_H
#define TAVIK_TESTS_USERFILE_H

#include "store/localstore.h"
#include "store/usertable.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

// Test helpers that put accounts in the user file of the current store.

inline bool writeUserFileBytes(const QByteArray &content)
{
    QFile file(localPath(userFilePage, CreatePath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readUserFileBytes()
{
    QFile file(localPath(userFilePage, PathOnly));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads a table of reserved names with the given levels (no password logs in to them).
inline bool loadUsersWithLevels(const QMap<QString, int> &levels)
{
    QByteArray content = "[Tavik User File]\n0\n";
    for (auto user = levels.cbegin(); user != levels.cend(); ++user)
        content += user.key().toUtf8() + " invalidHash " + QByteArray::number(user.value()) + '\n';
    if (!writeUserFileBytes(content))
        return false;
    loadUserTable();
    return userCount() == levels.size();
}

#endif
