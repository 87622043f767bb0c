#ifndef TAVIK_SEARCHPAGES_H
#define TAVIK_SEARCHPAGES_H

#include <QString>
#include <QUrl>

// A search is the page the server generates for a name made of the search prefix and the
// terms, percent-encoded: the name itself holds the "%" escapes, so that "/", "?", "#",
// ">" and spaces in the terms never end or split it.
QString searchPageName(const QString &terms);
// Whether the name (with or without a leading "/") is a search page.
bool isSearchPage(const QString &name);
// The terms a search page's name carries.
QString searchTerms(const QString &name);
// The address typed in the address bar: "tvk://host:port/name"; "host:port/name" or
// "host/name" for a page of that server, the host being one with a port, a dot, "localhost"
// or a bracketed IPv6 address; any other text a name ("en/Homepage", "/en/Homepage>talk")
// of a page of the server of the current address. A search page there names its terms
// with the "%" escapes of its page name or with the characters as typed; both lead to the
// same page name.
QUrl typedAddress(const QString &text, const QUrl &current);
// The page to create for terms nothing matched: the terms as a page name in the
// language's namespace ("en/Flying_saucers"), or an empty text when they make none.
QString pageNameForTerms(const QString &terms, const QString &language);
// The text of a search page, with an offer to create the page of its terms below the
// line that says nothing matched, if it has that line.
QString withCreationOffer(const QString &text, const QString &terms, const QString &language);

#endif
