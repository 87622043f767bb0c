#ifndef TAVIK_PAGEFRAME_H
#define TAVIK_PAGEFRAME_H

#include <QString>
#include <QUrl>

// The HTML frame around every shown page: the left column of fixed links (and the
// page's other languages), the tabs to the related pages, the title and the licence
// line. Links and tabs are derived from the address of the shown page, currentUrl, and
// keep its scheme and host.
//
// Wraps text in the frame, in place. languages is the block from extractLanguageLinks;
// a message page (an error instead of a page) never has the licence line.
void framePage(QString &text, const QString &languages, bool isMessagePage, const QUrl &currentUrl);

// The full address of the page at path on the server of currentUrl, without any query.
QString pageAddress(const QUrl &currentUrl, const QString &path);

#endif
