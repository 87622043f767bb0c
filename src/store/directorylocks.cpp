/*
 * Hashes the directory part of a path to one of 64 locks, so holding two directories' locks at
 * once can deadlock.
 */
#include "store/directorylocks.h"

#include <QHash>

std::shared_mutex &DirectoryLocks::lockFor(const QString &filePath) const
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const QStringView directory = QStringView(filePath).left(qMax<qsizetype>(slash, 0));
    return locks[qHash(directory) % lockCount];
}
