/*
 * Builds wiki text for three generated pages: the server status, the list of all pages and the
 * answer to a search. Each function returns the finished text and keeps nothing between calls. The
 * page list counts UTF-8 bytes as it grows, so that it can be cut to a message size. A search
 * passes the typed terms to the index as they are and escapes them only for display, while each
 * hit becomes one line whose snippet is escaped before its bold tags go in.
 */
#include "server/virtualpages.h"

#include "net/connection.h"
#include "search/searchindex.h"
#include "search/searchterms.h"
#include "store/pagenames.h"
#include "store/pagestore.h"
#include "store/usertable.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    // Translations are looked up under this fixed context, so changing it would leave these texts
    // untranslated.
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

// Text from the pages or the asker shown in the results page: no markup of its own, so
// that a snippet cut anywhere cannot break the lines around it.
QString shownText(QString text)
{
    // The ampersand goes first: replaced later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('['), QStringLiteral("&#91;"));
    text.replace(QLatin1Char(']'), QStringLiteral("&#93;"));
    text.replace(QLatin1Char('='), QStringLiteral("&#61;"));
    // Line feeds become single spaces too, so a snippet of several lines stays within its one list
    // item.
    return text.simplified();
}

QString markedSnippet(const QString &snippet)
{
    // Escaping comes before the marks are replaced; the other way round, the bold tags would be
    // shown as text.
    QString shown = shownText(snippet);
    shown.replace(SearchIndex::markBegin, QStringLiteral("<b>"));
    shown.replace(SearchIndex::markEnd, QStringLiteral("</b>"));
    return shown;
}

QString searchHelp()
{
    return tr("== Search ==\n"
              "Type words to find the pages that hold all of them, in their text or their name: "
              "articles, talk and meta pages, and the names of images, sounds and levels.\n"
              "Words in double quotes are looked for as one phrase, in that order.\n"
              "Operators and other symbols are searched as plain text.\n"
              "At most %1 pages are listed, the best first.\n")
        .arg(SearchIndex::mostHits);
}

QString hitLine(const SearchIndex::Hit &hit)
{
    const QString language = hit.language.isEmpty() ? tr("none") : hit.language;
    // Both values go into one arg() call, so a "%2" inside the namespace is not taken for the
    // language's place.
    return QStringLiteral("* [[/") + hit.name + QStringLiteral("]] ")
           + tr("(namespace %1, language %2): ").arg(shownText(hit.nameSpace), shownText(language))
           + markedSnippet(hit.snippet) + QLatin1Char('\n');
}

} // namespace

QString serverStatusPage(qint64 startTime, qint64 now, int userCount)
{
    // In seconds: 93784 gives "1 days 2:3:4", the parts without leading zeros.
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
        // Counts UTF-8 bytes, including the line not yet added, while cutAt is a position in the
        // string's UTF-16 units.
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

QString searchResultsPage(SearchIndex *index, const QString &typedTerms,
                          const std::function<bool(const QString &)> &mayRead)
{
    // Tested before the index, so the help is shown even when searches are off.
    if (SearchTerms(typedTerms).isEmpty())
        return searchHelp();
    QString page = tr("== Search: %1 ==\n").arg(shownText(typedTerms));
    if (!index)
        return page + PageNames::searchNothingFoundLine + QLatin1Char('\n')
               + tr("Searches are off on this server.\n");
    const QList<SearchIndex::Hit> hits = index->search(typedTerms, mayRead);
    if (hits.isEmpty())
        return page + PageNames::searchNothingFoundLine + QLatin1Char('\n');
    for (const SearchIndex::Hit &hit : hits)
        page += hitLine(hit);
    return page;
}
