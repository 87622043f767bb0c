#include "server/virtualpages.h"

#include "net/connection.h"
#include "store/pagenames.h"
#include "store/pagestore.h"
#include "store/usertable.h"

#include <QCoreApplication>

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

} // namespace

QString serverStatusPage(qint64 startTime, qint64 now, int userCount)
{
    const qint64 elapsed = now - startTime;
    QString page = QStringLiteral("== OS Server status ==\n\n") + platformLine();
    page += tr("== Tavik Server status ==\n");
    page += tr("Uptime: %1 days %2:%3:%4\n")
                .arg(elapsed / 86400)
                .arg((elapsed % 86400) / 3600)
                .arg((elapsed % 3600) / 60)
                .arg(elapsed % 60);
    page += tr("Received bytes during uptime: %1\n").arg(Connection::receivedBytes.load());
    page += tr("Sent bytes during uptime: %1\n").arg(Connection::sentBytes.load());
    page += tr("Registered users:%1\n").arg(userCount);
    return page;
}

QString allPagesList(const PageStore &store, qint64 maximumSize)
{
    QString list = QStringLiteral("== List of all pages ==\n");
    const QString cutLine = allPagesCutLine + QLatin1Char('\n');
    const qint64 cutLineSize = cutLine.toUtf8().size();
    qint64 size = list.toUtf8().size();
    // Where the list ends when it has to be cut: after the last line that leaves room
    // for the cut line.
    qsizetype cutAt = list.size();
    const QStringList names = store.pageNames();
    for (const QString &name : names) {
        if (name.startsWith(PageNames::protectedPrefix) || name.startsWith(PageNames::virtualPrefix))
            continue;
        const QString line = QStringLiteral("* [[/") + name + QStringLiteral("]]\n");
        size += line.toUtf8().size();
        if (size > maximumSize) {
            list.truncate(cutAt);
            return list + cutLine;
        }
        list += line;
        if (size + cutLineSize <= maximumSize)
            cutAt = list.size();
    }
    return list;
}
