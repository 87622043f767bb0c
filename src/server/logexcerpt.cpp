#include "server/logexcerpt.h"

#include "store/pagenames.h"

namespace {

const QByteArray leftOutEntriesLine = PageNames::leftOutEntriesLine.toUtf8() + '\n';

constexpr int headerLines = 3;

// Where the entries begin: after the header and name lines, or -1 when the log has
// fewer lines than that.
qsizetype entriesStart(const QByteArray &log)
{
    qsizetype position = 0;
    for (int line = 0; line < headerLines; ++line) {
        const qsizetype end = log.indexOf('\n', position);
        if (end < 0)
            return -1;
        position = end + 1;
    }
    return position;
}

// The first line start at or after position.
qsizetype lineStartFrom(const QByteArray &log, qsizetype position)
{
    if (position == 0 || log.at(position - 1) == '\n')
        return position;
    const qsizetype end = log.indexOf('\n', position);
    return end < 0 ? log.size() : end + 1;
}

} // namespace

bool newestEntriesWithin(const QByteArray &log, qint64 maximumSize, QByteArray *excerpt)
{
    if (log.size() <= maximumSize) {
        *excerpt = log;
        return true;
    }
    const qsizetype start = entriesStart(log);
    // A last entry torn by a crash lacks its line feed: room is kept to add it.
    const QByteArray lineEnd = log.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qint64 room = maximumSize - start - lineEnd.size() - leftOutEntriesLine.size();
    if (start < 0 || room < 0)
        return false;
    const QByteArray kept = log.mid(lineStartFrom(log, qMax<qint64>(start, log.size() - room)));
    *excerpt = log.left(start) + kept + (kept.isEmpty() ? QByteArray() : lineEnd) + leftOutEntriesLine;
    return true;
}
