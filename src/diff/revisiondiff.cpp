/*
 * Compares two revisions character by character and writes the result back into the same two
 * strings. The common beginning and end are set aside first, and a RunSplitter divides what lies
 * between into changed runs and unchanged passages. For HTML, the order matters: passages are
 * escaped while the runs are marked, then the marks become font tags, and the line breaks are
 * replaced last.
 */
#include "diff/revisiondiff.h"

#include "diff/runsplitter.h"
#include "store/pagenames.h"
#include "text/whitespace.h"

#include <algorithm>

namespace {

const QChar runStart(u'>');
const QChar runEnd(u'<');

int commonPrefixLength(QStringView a, QStringView b)
{
    const int shorter = int(std::min(a.size(), b.size()));
    int length = 0;
    while (length < shorter && a[length] == b[length])
        ++length;
    return length;
}

int commonSuffixLength(QStringView a, QStringView b, int limit)
{
    int length = 0;
    while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length])
        ++length;
    return length;
}

// Takes each of the two mark characters for a run mark, so the text must have been escaped before.
// The tags go into a separate string, as they contain the same characters.
void colourRuns(QString &text)
{
    const QStringView view(text);
    QString coloured;
    coloured.reserve(text.size() + 64);
    int copied = 0;
    for (int i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c != runStart && c != runEnd)
            continue;
        coloured += view.mid(copied, i - copied);
        coloured += c == runStart ? QLatin1String("<FONT color=#FF0000>") : QLatin1String("</FONT>");
        copied = i + 1;
    }
    coloured += view.mid(copied);
    text = coloured;
}

// Replaces every run of white space that holds a line feed (or, for blank lines, two line
// feeds in a row) as a whole, which is what "\s*\n\s*" and "\s*\n\n\s*" match.
void replaceBreakRuns(QString &text, bool blankLines)
{
    const QStringView view(text);
    QString result;
    bool changed = false;
    int copied = 0;
    int scanned = 0;
    for (int lineFeed = int(view.indexOf(u'\n')); lineFeed >= 0; lineFeed = int(view.indexOf(u'\n', scanned))) {
        int start = lineFeed;
        while (start > scanned && isWhiteSpace(view[start - 1]))
            --start;
        int end = lineFeed + 1;
        while (end < view.size() && isWhiteSpace(view[end]))
            ++end;
        // scanned moves past a run that is left alone, while copied stays behind, so the run is
        // written unchanged with the next stretch.
        scanned = end;
        // No line feed comes before the first one in the run.
        if (blankLines && !view.mid(lineFeed, end - lineFeed).contains(u"\n\n"))
            continue;
        if (!changed)
            result.reserve(text.size());
        changed = true;
        result += view.mid(copied, start - copied);
        result += blankLines ? QLatin1String("<br /><br />") : QLatin1String("<br />");
        copied = end;
    }
    if (!changed)
        return;
    result += view.mid(copied);
    text = result;
}

// Marks the differences of the texts a and b into out.
void markInto(const QString &a, const QString &b, int lengthCap, MarkedTexts &out)
{
    const int shorter = int(std::min(a.size(), b.size()));
    const int prefix = commonPrefixLength(a, b);
    // The suffix must not overlap the prefix, and it leaves at least one character of the shorter
    // text to the runs, or three when there is no prefix. For "abcd" and "abxcd", the prefix is 2
    // and the limit 4 - 2 - 1 = 1, so only "d" is set aside.
    const int suffixLimit = prefix >= 1 ? shorter - prefix - 1 : shorter - 3;
    const int suffix = suffixLimit >= 1 ? commonSuffixLength(a, b, suffixLimit) : 0;

    if (prefix >= 1) {
        // The empty runs here and after the suffix make both texts begin and end with a run,
        // whether or not anything was set aside.
        out.addRun({}, {});
        out.addUnchanged(QStringView(a).left(prefix), QStringView(b).left(prefix));
    }
    RunSplitter splitter(a, b, lengthCap);
    splitter.split(prefix, int(a.size()) - prefix - suffix, prefix, int(b.size()) - prefix - suffix, out);
    if (suffix >= 1) {
        out.addUnchanged(QStringView(a).right(suffix), QStringView(b).right(suffix));
        out.addRun({}, {});
    }
}

// The texts marked anew, their passages written in the given form.
void markAnew(QString &older, QString &newer, int lengthCap, MarkedTexts::Passages passages)
{
    // The splitter works on views of these copies while the output grows in older and newer, so
    // the copies must last until marking is done.
    const QString a = older;
    const QString b = newer;
    older.clear();
    newer.clear();
    older.reserve(a.size() + 16);
    newer.reserve(b.size() + 16);
    MarkedTexts out(older, newer, passages);
    markInto(a, b, lengthCap, out);
}

} // namespace

void markDifferences(QString &older, QString &newer, int lengthCap)
{
    markAnew(older, newer, lengthCap, MarkedTexts::Passages::AsWritten);
}

void diffTexts(QString &older, QString &newer)
{
    markAnew(older, newer, diffLengthCap, MarkedTexts::Passages::HtmlEscaped);
    colourRuns(older);
    colourRuns(newer);
    // Blank lines go first, because the second pass replaces any white space that holds a line
    // feed and would turn them into single breaks.
    for (QString *text : {&older, &newer}) {
        replaceBreakRuns(*text, true);
        replaceBreakRuns(*text, false);
    }
}

int revisionOfPage(const QString &name)
{
    const QString page = withoutLeadingSlash(name);
    const int at = page.lastIndexOf(PageNames::oldSuffix);
    if (at < 0)
        return -1;
    // A suffix that is not followed by a number gives 0, not -1.
    return page.mid(at + PageNames::oldSuffix.size()).toInt();
}
