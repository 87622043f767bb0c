#include "store/storejournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Unlike QFile::rename, takes the place of an existing target in one step.
bool renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Where a rename cannot replace a file, the old one goes first.
    return QFile::exists(to) && QFile::remove(to) && QFile::rename(from, to);
}

} // namespace

StoreJournal::StoreJournal(const QString &dataDirectory)
    : journalPath(QDir(dataDirectory).filePath(QStringLiteral("store.journal"))),
      stagingPath(QDir(dataDirectory).filePath(QStringLiteral("store.staging")))
{
}

bool StoreJournal::record(const QJsonObject &operation) const
{
    return replaceFile(journalPath, QJsonDocument(operation).toJson(QJsonDocument::Compact));
}

QJsonObject StoreJournal::pending() const
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void StoreJournal::clear() const
{
    QFile::remove(journalPath);
}

bool StoreJournal::replaceFile(const QString &filePath, const QByteArray &content) const
{
    QFile staging(stagingPath);
    if (!staging.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = staging.write(content) == content.size() && staging.flush();
    staging.close();
    if (written && staging.error() == QFileDevice::NoError && renameOver(stagingPath, filePath))
        return true;
    QFile::remove(stagingPath);
    return false;
}

void StoreJournal::removeStagingFile() const
{
    QFile::remove(stagingPath);
}
