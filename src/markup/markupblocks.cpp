#include "markup/markupblocks.h"

#include "text/whitespace.h"

namespace {

const QChar lineFeed(u'\n');

// The position of the first character at or after from that is not white space.
int skipWhiteSpace(QStringView text, int from)
{
    while (from < text.size() && isWhiteSpace(text.at(from)))
        ++from;
    return from;
}

// Whether count '=' start at position.
bool equalSignsAt(QStringView text, int position, int count)
{
    if (position + count > text.size())
        return false;
    for (int i = position; i < position + count; ++i)
        if (text.at(i) != u'=')
            return false;
    return true;
}

// A line-break match: the character ending at start, white space holding the break, and
// the character [second, end). Characters are code points: a surrogate pair is one.
struct BreakMatch
{
    int start = -1;
    int second = -1;
    int end = -1;
};

BreakMatch endingAt(QStringView text, int start, int second)
{
    const bool pair = text.at(second).isHighSurrogate() && second + 1 < text.size()
                      && text.at(second + 1).isLowSurrogate();
    return {start, second, second + (pair ? 2 : 1)};
}

// The match of "([^>\n])\s*" + breaks + "\s*([^<\n])" that starts leftmost at or after
// from inside the white-space run [runStart, runEnd) holding a line feed; the match
// runs as far as it can. The character before the run may start the match.
BreakMatch breakMatchInRun(QStringView text, int from, int runStart, int runEnd, int breaks)
{
    const int first = runStart > from ? runStart - 1 : from;
    const bool endAfterRun = runEnd < text.size() && text.at(runEnd) != u'<';
    for (int i = first; i < runEnd; ++i) {
        if (text.at(i) == u'>' || text.at(i) == lineFeed)
            continue;
        // The first run of `breaks` line feeds after the start.
        int breakEnd = -1;
        for (int k = i + 1; k + breaks <= runEnd; ++k) {
            if (text.at(k) == lineFeed && (breaks == 1 || text.at(k + 1) == lineFeed)) {
                breakEnd = k + breaks;
                break;
            }
        }
        if (breakEnd < 0)
            return {};
        if (endAfterRun)
            return endingAt(text, i, runEnd);
        for (int j = runEnd - 1; j >= breakEnd; --j)
            if (text.at(j) != lineFeed)
                return {i, j, j + 1};
        // A later start finds its breaks no earlier, so it cannot end anywhere either.
        return {};
    }
    return {};
}

void replaceBreaks(QString &text, int breaks, QLatin1String replacement)
{
    const QStringView view(text);
    QString result;
    bool changed = false;
    int copied = 0;
    int from = 0;
    int search = 0;
    while (true) {
        const int lineBreak = text.indexOf(lineFeed, search);
        if (lineBreak < 0)
            break;
        int runStart = lineBreak;
        while (runStart > from && isWhiteSpace(view.at(runStart - 1)))
            --runStart;
        const int runEnd = skipWhiteSpace(view, lineBreak + 1);
        const BreakMatch match = breakMatchInRun(view, from, runStart, runEnd, breaks);
        if (match.start < 0) {
            search = runEnd;
            continue;
        }
        if (!changed)
            result.reserve(text.size());
        changed = true;
        result += view.mid(copied, match.start + 1 - copied);
        result += replacement;
        result += view.mid(match.second, match.end - match.second);
        copied = from = search = match.end;
    }
    if (!changed)
        return;
    result += view.mid(copied);
    text = result;
}

} // namespace

void joinListItems(QString &text)
{
    if (text.contains(QLatin1String("\n*")))
        text.replace(QLatin1String("\n*"), QLatin1String("<li>"));
}

void wrapLists(QString &text)
{
    const QLatin1String item("<li>");
    int start = text.indexOf(item);
    if (start < 0)
        return;
    const QStringView view(text);
    QString result;
    result.reserve(text.size() + text.size() / 8);
    int copied = 0;
    while (start >= 0) {
        int end = text.indexOf(lineFeed, start + item.size());
        if (end < 0)
            end = text.size();
        result += view.mid(copied, start - copied);
        result += QLatin1String("<ul>");
        result += view.mid(start, end - start);
        result += QLatin1String("</ul>");
        copied = end;
        start = text.indexOf(item, end);
    }
    result += view.mid(copied);
    text = result;
}

void replaceHeadings(QString &text, int level)
{
    replaceHeadings(text, level, QStringLiteral("<h%1>").arg(level), QStringLiteral("</h%1>").arg(level));
}

void replaceHeadings(QString &text, int level, const QString &open, const QString &close)
{
    const QStringView view(text);
    QString result;
    bool changed = false;
    int copied = 0;
    int candidate = text.indexOf(u'=');
    while (candidate >= 0) {
        if (!equalSignsAt(view, candidate, level)) {
            candidate = text.indexOf(u'=', candidate + 1);
            continue;
        }
        const int titleEnd = text.indexOf(u'=', candidate + level);
        if (titleEnd < 0)
            break; // no later opening can find its closing either
        if (!equalSignsAt(view, titleEnd, level)) {
            candidate = text.indexOf(u'=', candidate + 1);
            continue;
        }
        int start = candidate;
        while (start > copied && isWhiteSpace(view.at(start - 1)))
            --start;
        const int end = skipWhiteSpace(view, titleEnd + level);
        if (!changed)
            result.reserve(text.size());
        changed = true;
        result += view.mid(copied, start - copied);
        result += open;
        result += view.mid(candidate + level, titleEnd - candidate - level);
        result += close;
        copied = end;
        candidate = text.indexOf(u'=', end);
    }
    if (!changed)
        return;
    result += view.mid(copied);
    text = result;
}

void replaceParagraphBreaks(QString &text)
{
    replaceBreaks(text, 2, QLatin1String("<br /><br />"));
}

void replaceLineBreaks(QString &text)
{
    replaceBreaks(text, 1, QLatin1String("<br />"));
}
