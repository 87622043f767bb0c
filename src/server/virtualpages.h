#ifndef TAVIK_VIRTUALPAGES_H
#define TAVIK_VIRTUALPAGES_H

#include "net/framebudget.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class PageStore;
class SearchIndex;

// Pages the server generates when they are asked for, as wiki text.

// The status page of a server started at startTime (seconds since the epoch) with
// userCount registered users, as seen at now.
QString serverStatusPage(qint64 startTime, qint64 now, int userCount);

// The last line of a list of all pages that names only the first of them.
inline const QString allPagesCutLine = QStringLiteral("(list cut: too many pages to send at once)");

// Every page with at least one revision on this server whose content is served under its
// logged name, deleted ones included. A list longer than maximumSize bytes in UTF-8 keeps
// the first pages that fit, in their order, and ends with allPagesCutLine.
QString allPagesList(const PageStore &store, qint64 maximumSize = FrameBudget::largestMessage());

// The answer to a search for the typed terms: the best pages, each a line with a link,
// its namespace and language and a snippet with the terms in bold, of those mayRead
// lets through; searchNothingFoundLine when none is; a short help for no terms. Without
// an index (turned off) the search finds nothing and says that searches are off.
QString searchResultsPage(SearchIndex *index, const QString &typedTerms,
                          const std::function<bool(const QString &)> &mayRead);

#endif
