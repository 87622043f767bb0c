#include "browser/searchpages.h"

#include "store/pagenames.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString encodedPathOf(const QUrl &url)
{
    return url.path(QUrl::FullyEncoded);
}

// A label inside a wiki link may not end the link or split it.
QString linkLabel(const QString &name)
{
    // HTML escaping comes first: run last, it would turn the "&#124;" put in for "|" into
    // "&amp;#124;".
    QString label = name.toHtmlEscaped();
    return label.replace(QLatin1Char('|'), QLatin1String("&#124;")).replace(QLatin1Char(']'), QLatin1String("&#93;"));
}

// The terms as a path that cannot climb out of the namespace it is put in.
QString withinNamespace(const QString &terms)
{
    QString path = cleanPageName(terms);
    // Drops one leading step per turn: "../../x" ends as "x", and ".." ends as an empty text.
    while (path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        path = path.mid(3);
    return path;
}

bool namesHost(const QString &part)
{
    if (part.startsWith(QLatin1Char('[')) || part.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    return part.contains(QLatin1Char('.')) || part.contains(QLatin1Char(':'));
}

// A name alone stays on the current server; the part before the first "/" names another
// server only when it looks like a host, so that "en/Homepage" is a page, not host "en".
QUrl absoluteAddress(const QString &text, const QUrl &current)
{
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    const int slash = int(text.indexOf(QLatin1Char('/')));
    const QString first = slash < 0 ? text : text.left(slash);
    const bool hostOnly = slash < 0 && first.contains(QLatin1Char(':'));
    if ((slash > 0 && namesHost(first)) || hostOnly)
        return QUrl(current.scheme() + QStringLiteral("://") + text);
    const QString server = current.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QUrl(server + QLatin1Char('/') + withoutLeadingSlash(text));
}

QString creationOfferLine(const QString &pageName)
{
    // The link opens the new page's editor.
    const QString target = QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(pageName, "/"))
                           + QStringLiteral("?action=edit");
    const QString link = QStringLiteral("[[") + target + QLatin1Char('|') + linkLabel(pageName) + QStringLiteral("]]");
    return QCoreApplication::translate("BrowserWidget", "You can create the page %1.").arg(link);
}

} // namespace

QString searchPageName(const QString &terms)
{
    return PageNames::searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms));
}

bool isSearchPage(const QString &name)
{
    return withoutLeadingSlash(name).startsWith(PageNames::searchPrefix);
}

QString searchTerms(const QString &name)
{
    const QString encoded = withoutLeadingSlash(name).mid(PageNames::searchPrefix.size());
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}

QUrl typedAddress(const QString &text, const QUrl &current)
{
    QUrl url = absoluteAddress(text.trimmed(), current);
    const QString encodedPath = encodedPathOf(url);
    if (!isSearchPage(encodedPath))
        return url;
    url.setPath(QLatin1Char('/') + searchPageName(searchTerms(encodedPath)));
    return url;
}

namespace {

// The quotes that keep a phrase together and the stars people type as wildcards belong to
// the search, not to the name of the page.
QString withoutSearchSyntax(const QString &terms)
{
    QString words = terms;
    words.remove(QLatin1Char('"')).remove(QLatin1Char('*'));
    return words.simplified();
}

} // namespace

QString pageNameForTerms(const QString &terms, const QString &language)
{
    const QString words = spacesToUnderscores(withinNamespace(withoutSearchSyntax(terms)));
    if (words.isEmpty())
        return QString();
    const QString name = language + QLatin1Char('/') + words;
    if (!isEditablePage(name) || !hasValidSuffix(name))
        return QString();
    return name;
}

QString withCreationOffer(const QString &text, const QString &terms, const QString &language)
{
    const QString pageName = pageNameForTerms(terms, language);
    if (pageName.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Only a whole line equal to the marker counts, and the first one found ends the loop, so
        // at most one offer is added.
        if (lines.at(i) == PageNames::searchNothingFoundLine) {
            lines.insert(i + 1, creationOfferLine(pageName));
            return lines.join(QLatin1Char('\n'));
        }
    }
    return text;
}
