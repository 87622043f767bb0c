#include "store/creationtemplate.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QFile>

namespace {

// The template's extension for a page name, or an empty text when none applies.
QString templateExtension(const QString &page)
{
    if (page.startsWith(PageNames::langPrefix) || page.endsWith(PageNames::logSuffix)
        || isOldRevision(page) || page.startsWith(PageNames::trashPrefix))
        return QString();
    if (page.endsWith(QLatin1String(".html")) || page.endsWith(PageNames::talkSuffix))
        return QStringLiteral(".html");
    if (page.endsWith(PageNames::metaSuffix))
        return PageNames::metaSuffix;
    if (page.endsWith(QLatin1String(".tvk")))
        return QStringLiteral(".tvk");
    return QString();
}

} // namespace

QString creationTemplatePath(const QString &name)
{
    const QString page = withoutLeadingSlash(name);
    const QString extension = templateExtension(page);
    if (extension.isEmpty())
        return QString();
    const int slash = page.indexOf(QLatin1Char('/'));
    const QString languagePrefix = slash < 0 ? QString() : page.left(slash + 1);
    const QString base = QStringLiteral("create") + extension;
    for (const QString &candidate : {languagePrefix + base, base}) {
        const QString path = localPath(candidate, PathOnly);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

bool getsCreationTemplate(const QString &name)
{
    return !templateExtension(withoutLeadingSlash(name)).isEmpty();
}

QString creationTemplateHash(const QString &name)
{
    const QString path = creationTemplatePath(name);
    return path.isEmpty() ? QString() : sha1HexOfFile(path);
}
