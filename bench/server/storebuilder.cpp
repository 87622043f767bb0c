/*
 * Fills a data directory with pages, accounts and settings written straight to disk. A page gets a
 * directory named by the SHA-1 of its name, holding main, log and one old file per revision; the
 * accounts are the main file of one such page, with no log. Writers stop at the first failure and
 * return false, leaving what was already written in place.
 */
#include "storebuilder.h"

#include "store/localstore.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

const QByteArray revisionHeader = QByteArrayLiteral("[Tavik Revision File]\n0\n");
const QByteArray builderUser = QByteArrayLiteral("127.0.0.1");

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates, so building again over an existing directory replaces each file it
    // writes.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray logEntry(int revision, const QByteArray &time)
{
    return QByteArray::number(revision) + ' ' + time + ' ' + builderUser + " written by the benchmark\n";
}

} // namespace

StoreBuilder::StoreBuilder(const QString &dataDirectory) : dataDirectory(dataDirectory)
{
    QDir().mkpath(dataDirectory);
}

QString StoreBuilder::accountName(int number)
{
    // Six digits is a minimum width: 42 gives User_000042, while 1000000 keeps its seven digits.
    return QStringLiteral("User_%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString StoreBuilder::pageDirectory(const QString &name) const
{
    return dataDirectory + QLatin1Char('/') + sha1Hex(name) + QLatin1Char('/');
}

bool StoreBuilder::writePage(const QString &name, const QByteArray &content, int revisions) const
{
    const QString directory = pageDirectory(name);
    if (!QDir().mkpath(directory))
        return false;
    // Taken once, so all revisions of the page carry the same second.
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    QByteArray log = revisionHeader + name.toUtf8() + '\n';
    // Revisions count from 0: with 3, old0 to old2 are written with identical content, each
    // matched by a log line.
    for (int revision = 0; revision < revisions; ++revision) {
        if (!writeBytes(directory + QStringLiteral("old") + QString::number(revision), content))
            return false;
        log += logEntry(revision, time);
    }
    return writeBytes(directory + QStringLiteral("log"), log)
           && writeBytes(directory + QStringLiteral("main"), content);
}

bool StoreBuilder::writePages(const QString &prefix, int count, const QByteArray &content) const
{
    for (int i = 0; i < count; ++i) {
        if (!writePage(prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), content, 1))
            return false;
    }
    return true;
}

bool StoreBuilder::writeUserFile(int count) const
{
    const QString directory = pageDirectory(userFilePage);
    if (!QDir().mkpath(directory))
        return false;
    QByteArray file = QByteArrayLiteral("[Tavik User File]\n0\n");
    // A line takes 55 bytes for six-digit numbers (11 name, 40 hash, 4 for the rest), so 64 avoids
    // regrowing.
    file.reserve(count * 64);
    for (int i = 0; i < count; ++i) {
        const QString name = accountName(i);
        // Any SHA-1 text will do: the accounts are only there to be many.
        file += name.toUtf8() + ' ' + sha1Hex(name).toUtf8() + " 1\n";
    }
    return writeBytes(directory + QStringLiteral("main"), file);
}

bool StoreBuilder::writeSettings(const QByteArray &lines) const
{
    // Replaces the whole settings file, so one call must pass every line wanted.
    return writeBytes(UserTable::settingsPathIn(dataDirectory), "[General]\n" + lines);
}
