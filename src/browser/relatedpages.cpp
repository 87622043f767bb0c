/*
 * Works out from a page's name which page or user it belongs to, and builds links to old
 * revisions, by cutting and joining names only.
 */
#include "browser/relatedpages.h"

#include "store/pagenames.h"

#include <algorithm>

QString basePageName(const QString &name)
{
    const QString page = withoutLeadingSlash(name);
    const int last = page.lastIndexOf(QLatin1Char('>'));
    if (last < 0)
        return page;
    const QStringView tail = QStringView(page).mid(last);
    // Only the last suffix is looked at, so "en/Foo>talk>log" gives "en/Foo>talk". An unknown
    // suffix counts as part of the name.
    if (tail == PageNames::logSuffix || tail == PageNames::talkSuffix
        || tail == PageNames::metaSuffix || tail.startsWith(PageNames::oldSuffix))
        return page.left(last);
    return page;
}

QString userOfPage(const QString &name)
{
    // The user is the component right after "user/": sub-pages ("user/Bob/Notes") and
    // companions ("user/Bob>talk", "user/Bob>contrib>log") belong to that user.
    const QString page = withoutLeadingSlash(name);
    if (!page.startsWith(PageNames::userPrefix))
        return QString();
    const QString rest = page.mid(PageNames::userPrefix.size());
    const auto endsName = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('>'); };
    const auto end = std::find_if(rest.cbegin(), rest.cend(), endsName);
    // With no further '/' or '>' the search stops at the end and the whole rest is the user.
    return rest.left(int(end - rest.cbegin()));
}

QString oldRevisionLink(const QString &name, int revision)
{
    return QLatin1Char('/') + oldRevisionName(withoutLeadingSlash(name), revision);
}
