/*
 * Chooses the template for a missing page in two steps: the name alone decides the extension, then
 * the store is asked for a template with it, first in the page's language and then without one.
 * Both getsCreationTemplate() forms stop after the first step and never ask the store.
 */
#include "store/creationtemplate.h"
#include "store/pagenames.h"
#include "store/pagestore.h"

namespace {

// The template's extension for a page name, or an empty text when none applies.
QString templateExtension(const PageName &page)
{
    // These are turned away first, because a trashed "en/X.html" would otherwise match the ".html"
    // test below.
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

PageName creationTemplateName(const PageName &name, const PageStore &store)
{
    const QString extension = templateExtension(name);
    if (extension.isEmpty())
        return PageName();
    const QString base = QStringLiteral("create") + extension;
    // Order matters: the first template that exists wins, so en/create.html hides create.html for
    // "en/X.html".
    for (const QString &candidate : {name.languagePrefix() + base, base}) {
        const PageName templateName(candidate);
        if (store.exists(templateName))
            return templateName;
    }
    return PageName();
}

bool getsCreationTemplate(const PageName &name)
{
    return !templateExtension(name).isEmpty();
}

bool getsCreationTemplate(const QString &name)
{
    return getsCreationTemplate(PageName(name));
}
