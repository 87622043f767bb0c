#ifndef TAVIK_VIRTUALPAGES_H
#define TAVIK_VIRTUALPAGES_H

#include <QString>

class PageStore;

// Pages the server generates when they are asked for, as wiki text.

// The status page of a server started at startTime (seconds since the epoch) with
// userCount registered users, as seen at now.
QString serverStatusPage(qint64 startTime, qint64 now, int userCount);
// Every page with at least one revision on this server whose content is served under its
// logged name, deleted ones included.
QString allPagesList(const PageStore &store);

#endif
