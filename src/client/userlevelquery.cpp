/*
 * Gets the level in two steps joined by a signal: ask starts the download, and readLevel parses
 * the cached page when downloadEnd arrives. pageName carries the question between them, so one
 * object handles one question at a time; a second ask replaces the first.
 */
#include "client/userlevelquery.h"

#include "client/clientobject.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QFile>

UserLevelQuery::UserLevelQuery(LocalStore &cache, QObject *parent)
    : QObject(parent), client(new ClientObject(cache, this))
{
    connect(client, &ClientObject::downloadEnd, this, &UserLevelQuery::readLevel);
}

QString UserLevelQuery::rightsPageName(const QString &userName)
{
    return PageNames::valuePrefix + PageNames::userPrefix + userName + QStringLiteral("/rights");
}

void UserLevelQuery::ask(const QString &userName, const QString &serverName)
{
    pageName = rightsPageName(userName);
    // A copy left by an earlier question must not pass for the server's answer.
    QFile::remove(client->pageCache().localPath(pageName, PathOnly));
    client->download(pageName, serverName);
}

void UserLevelQuery::readLevel(const QStringList &missingNames)
{
    QFile page(client->pageCache().localPath(pageName, PathOnly));
    bool isNumber = false;
    int level = 0;
    if (!missingNames.contains(pageName) && page.open(QIODevice::ReadOnly))
        level = QString::fromUtf8(page.readAll()).trimmed().toInt(&isNumber);
    // isNumber stays false for a missing page, an unreadable file and a text that is no integer
    // alike.
    if (isNumber)
        emit levelKnown(level);
}
