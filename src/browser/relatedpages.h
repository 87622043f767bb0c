#ifndef TAVIK_RELATEDPAGES_H
#define TAVIK_RELATEDPAGES_H

#include <QString>

// Names of the pages related to a shown page: the page a companion belongs to, the user
// a user page belongs to, and the address of an old revision.

// The name without a leading "/" and without one final ">log", ">talk", ">meta" or
// ">old"... companion suffix.
QString basePageName(const QString &name);

// The user owning a page below "user/", or an empty text for any other page.
QString userOfPage(const QString &name);

// "/" + name + ">old" + revision.
QString oldRevisionLink(const QString &name, int revision);

#endif
