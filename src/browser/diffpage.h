#ifndef TAVIK_DIFFPAGE_H
#define TAVIK_DIFFPAGE_H

#include <QString>
#include <QStringList>
#include <QUrl>

class LocalStore;

// The framed two-column comparison page for an address with the query item "diffWith" =
// n: revision n of the page on the left, the revision named by currentUrl on the right,
// with a link that reverts the page to revision n. Pictures (".png", ".jpg") are shown
// side by side; levels (".tvk") as pictures of both levels with their sprite changes
// marked, the table of changed parameters and a link to their text diff (the query
// item "diffAs" = "text"); other pages as their marked-up source with the changes in red. The meta
// fields are the page view's, used when the pictures' markup is converted; the pictures
// are shown from their local files in images.
QString diffPage(const QString &olderLocalFile, const QString &newerLocalFile, const QUrl &currentUrl,
                 const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                 const LocalStore &images);

#endif
