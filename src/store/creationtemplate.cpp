#include "store/creationtemplate.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QFile>

namespace {

// The template's extension for a page name, or an empty text when none applies.
QString templateExtension(const PageName &page)
{
    if (page.isIn(PageNames::langPrefix) || page.isLog() || page.isOldRevision()
        || page.isIn(PageNames::trashPrefix))
        return QString();
    if (page.name().endsWith(QLatin1String(".html")) || page.isTalkPage())
        return QStringLiteral(".html");
    if (page.isMetaPage())
        return PageNames::metaSuffix;
    if (page.name().endsWith(QLatin1String(".tvk")))
        return QStringLiteral(".tvk");
    return QString();
}

} // namespace

QString creationTemplatePath(const PageName &name)
{
    const QString extension = templateExtension(name);
    if (extension.isEmpty())
        return QString();
    const QString base = QStringLiteral("create") + extension;
    for (const QString &candidate : {name.languagePrefix() + base, base}) {
        const QString path = localPath(candidate, PathOnly);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

bool getsCreationTemplate(const PageName &name)
{
    return !templateExtension(name).isEmpty();
}

QString creationTemplateHash(const PageName &name)
{
    const QString path = creationTemplatePath(name);
    return path.isEmpty() ? QString() : sha1HexOfFile(path);
}

QString creationTemplatePath(const QString &name)
{
    return creationTemplatePath(PageName(name));
}

bool getsCreationTemplate(const QString &name)
{
    return getsCreationTemplate(PageName(name));
}

QString creationTemplateHash(const QString &name)
{
    return creationTemplateHash(PageName(name));
}
