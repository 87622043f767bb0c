#include "server/virtualpages.h"

#include "net/connection.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ServerObject", text);
}

QString platformLine()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows platform\n");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac OS platform\n");
#else
    return QStringLiteral("Linux platform\n");
#endif
}

// The name line of a page directory's revision log, or an empty text.
QString loggedPageName(const QString &directory)
{
    QFile log(directory + QStringLiteral("/log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    log.readLine();
    log.readLine();
    QByteArray name = log.readLine();
    if (name.endsWith('\n'))
        name.chop(1);
    return QString::fromUtf8(name);
}

// Whether the page's content is served from this directory under the logged name. A log
// can outlive its page there: stores written before companions were moved on their own
// hold trashed directories whose log still names the page as it was before the delete.
bool isServedFrom(const QString &directory, const QString &name)
{
    const QString mainPath = localPath(name, PathOnly);
    return QDir::cleanPath(mainPath) == QDir::cleanPath(directory + QStringLiteral("/main"))
           && QFile::exists(mainPath);
}

} // namespace

QString serverStatusPage(qint64 startTime, qint64 now)
{
    const qint64 elapsed = now - startTime;
    QString page = QStringLiteral("== OS Server status ==\n\n") + platformLine();
    page += tr("== Tavik Server status ==\n");
    page += tr("Uptime: %1 days %2:%3:%4\n")
                .arg(elapsed / 86400)
                .arg((elapsed % 86400) / 3600)
                .arg((elapsed % 3600) / 60)
                .arg(elapsed % 60);
    page += tr("Received bytes during uptime: %1\n").arg(Connection::receivedBytes);
    page += tr("Sent bytes during uptime: %1\n").arg(Connection::sentBytes);
    page += tr("Registered users:%1\n").arg(userCount());
    return page;
}

QString allPagesList()
{
    QString list = QStringLiteral("== List of all pages ==\n");
    const QDir data(dataDirectory());
    const QStringList directories =
        data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &directory : directories) {
        const QString path = data.filePath(directory);
        const QString name = loggedPageName(path);
        if (name.isEmpty() || name.startsWith(PageNames::protectedPrefix)
            || name.startsWith(PageNames::virtualPrefix) || !isServedFrom(path, name))
            continue;
        list += QStringLiteral("* [[/") + name + QStringLiteral("]]\n");
    }
    return list;
}
