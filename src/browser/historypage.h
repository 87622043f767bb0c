#ifndef TAVIK_HISTORYPAGE_H
#define TAVIK_HISTORYPAGE_H

#include <QString>
#include <QUrl>

// The framed HTML of a revision history, of the recent changes or of a user's
// contributions, newest entry first, read from the local revision file of the page at
// path ("...>log", "virtual/recent>log", "user/<name>>contrib>log"). A file that is not
// a revision file gives the heading alone, without the frame.
QString historyPage(const QString &localFile, const QString &path, const QUrl &currentUrl);

#endif
