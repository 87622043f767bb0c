#ifndef TAVIK_LOGEXCERPT_H
#define TAVIK_LOGEXCERPT_H

#include <QByteArray>

// The revision log cut to at most maximumSize bytes: its three header lines, the newest
// entries that fit, in their order, and PageNames::leftOutEntriesLine. A log that fits is returned
// whole. False when not even the header lines and that last line fit.
bool newestEntriesWithin(const QByteArray &log, qint64 maximumSize, QByteArray *excerpt);

#endif
