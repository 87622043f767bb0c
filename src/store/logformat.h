#ifndef TAVIK_LOGFORMAT_H
#define TAVIK_LOGFORMAT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class PageName;

// The bytes of a log, whichever store keeps them: a header, a name line, then one entry
// a line, its fields apart by spaces. Both stores write them alike, so that a page's log
// reads the same from either.
class LogFormat
{
public:
    // The two lines every log and revision file starts with.
    static const QByteArray &header();
    // One entry; a line break inside a field, which would end the entry early and forge
    // the next one, becomes a space.
    static QByteArray entryLine(const QStringList &fields);
    // The name line of the log of this page: the article's name, or its companion's kind.
    static QString nameLine(const PageName &name);
    // Takes the first line, with its line feed, off the text.
    static QByteArray takeLine(QByteArray *text);
    // The recent changes with the entries added at the end; each drops the oldest entry
    // while the list is over its limit, as one change at a time would.
    static QByteArray withRecentChanges(QByteArray recentChanges, const QList<QByteArray> &entries);
};

#endif
