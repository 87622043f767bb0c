#include "browser/historypage.h"

#include "browser/pageframe.h"
#include "browser/relatedpages.h"
#include "store/pagenames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace {

const QString revisionFileHeader = QStringLiteral("[Tavik Revision File]");
const QString spaces2 = QStringLiteral("&nbsp;&nbsp;");
const QString spaces3 = QStringLiteral("&nbsp;&nbsp;&nbsp;");

struct HistoryEntry
{
    QString page;
    int revision = 0;
    uint time = 0;
    QString user;
    QString comment;
};

// The next space-separated word of the line, from position on.
QString takeWord(const QString &line, int &position)
{
    while (position < line.size() && line.at(position) == QLatin1Char(' '))
        ++position;
    const int start = position;
    while (position < line.size() && line.at(position) != QLatin1Char(' '))
        ++position;
    return line.mid(start, position - start);
}

HistoryEntry readEntry(const QString &line, bool namesPage)
{
    HistoryEntry entry;
    int position = 0;
    if (namesPage)
        entry.page = withoutLeadingSlash(takeWord(line, position));
    entry.revision = takeWord(line, position).toInt();
    entry.time = takeWord(line, position).toUInt();
    entry.user = takeWord(line, position);
    // The comment is the rest of the line after the space that ends the user name.
    entry.comment = line.mid(position + 1);
    return entry;
}

QString when(uint time)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(time));
    return moment.toString(QStringLiteral("dd MMMM yyyy")) + QStringLiteral(", ")
           + moment.toString(QStringLiteral("hh:mm"));
}

QString diffText()
{
    return QCoreApplication::translate("BrowserWidget", "diff");
}

// A level's revision is played or opened in the editor from its address.
QString levelLinks(const QString &address)
{
    return QStringLiteral("<a href=\"%1?action=play\">%2</a>").arg(address, QCoreApplication::translate("BrowserWidget", "play"))
           + spaces3
           + QStringLiteral("<a href=\"%1?action=edit\">%2</a>")
                 .arg(address, QCoreApplication::translate("BrowserWidget", "open in the editor"))
           + spaces3;
}

// The start of a recent-changes or contributions item: the diff with the previous
// revision (or "new") and the page.
QString listItem(const HistoryEntry &entry)
{
    QString item;
    if (entry.revision < 1)
        item = QStringLiteral("new&nbsp;");
    else
        item = QStringLiteral("<a href=\"/%1%2%3?diffWith=%4\">%5</a>")
                   .arg(entry.page, PageNames::oldSuffix, QString::number(entry.revision),
                        QString::number(entry.revision - 1), diffText())
               + spaces3;
    item += QStringLiteral("<a href=\"/%1\">%1</a>").arg(entry.page) + spaces2 + when(entry.time) + spaces3;
    return item;
}

// The start of a history item: the diff with the previous revision and the revision
// itself, the current one being the page and older ones their old-revision pages; a
// level's revision also has its play and editor links.
QString historyItem(const HistoryEntry &entry, const QString &base, bool current)
{
    const QString address = current ? QLatin1Char('/') + base : oldRevisionLink(base, entry.revision);
    QString item;
    if (entry.revision > 0)
        item = QStringLiteral("<a href=\"%1?diffWith=%2\">%3</a>")
                   .arg(address, QString::number(entry.revision - 1), diffText())
               + spaces3;
    item += QStringLiteral("<a href=\"%1\">%2</a>").arg(address, when(entry.time)) + spaces3;
    if (base.endsWith(QLatin1String(".tvk")))
        item += levelLinks(address);
    return item;
}

QString userAndComment(const HistoryEntry &entry)
{
    return QStringLiteral(" <b><a href=\"/%1%2\">%2</a></b> ").arg(PageNames::userPrefix, entry.user)
           + entry.comment;
}

// Reads the entries after the header lines; empty when the header or version is wrong.
// A log the server served without its oldest entries says so in its last line.
bool readEntries(const QString &localFile, bool namesPage, std::vector<HistoryEntry> &entries,
                 bool *olderLeftOut)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    if (!in.atEnd() && in.readLine() != revisionFileHeader)
        return false;
    if (in.atEnd())
        return false;
    bool isNumber = false;
    if (in.readLine().toInt(&isNumber) != 0 || !isNumber)
        return false;
    in.readLine();
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line == PageNames::leftOutEntriesLine)
            *olderLeftOut = true;
        else if (!line.trimmed().isEmpty())
            entries.push_back(readEntry(line, namesPage));
    }
    return true;
}

} // namespace

QString historyPage(const QString &localFile, const QString &path, const QUrl &currentUrl)
{
    const QString base = basePageName(path);
    QString result;
    bool listMode = true;
    if (path.endsWith(PageNames::recentChangesLog)) {
        result = QStringLiteral("<h2>") + QCoreApplication::translate("BrowserWidget", "Recent changes")
                 + QStringLiteral("</h2>");
    } else if (!path.endsWith(PageNames::contribLogSuffix)) {
        result = QStringLiteral("<h2>") + QCoreApplication::translate("BrowserWidget", "Revision history of")
                 + QStringLiteral(" %1</h2>").arg(base);
        listMode = false;
    } else {
        result = QStringLiteral("<h2>") + QCoreApplication::translate("BrowserWidget", "Contributions of user")
                 + QStringLiteral(" %1</h2>").arg(userOfPage(path));
    }

    std::vector<HistoryEntry> entries;
    bool olderLeftOut = false;
    if (!readEntries(localFile, listMode, entries, &olderLeftOut))
        return result;

    result += QStringLiteral("<p><ul>");
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        const HistoryEntry &entry = entries[size_t(i)];
        result += QStringLiteral("<li>");
        result += listMode ? listItem(entry) : historyItem(entry, base, i == int(entries.size()) - 1);
        result += userAndComment(entry);
    }
    result += QStringLiteral("</ul></p>");
    if (olderLeftOut)
        result += QStringLiteral("<p><i>")
                  + QCoreApplication::translate("BrowserWidget",
                                                "Older entries are not shown: the list is too long to be sent at once.")
                  + QStringLiteral("</i></p>");
    framePage(result, QString(), false, currentUrl);
    return result;
}
