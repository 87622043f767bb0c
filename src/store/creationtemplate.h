#ifndef TAVIK_CREATIONTEMPLATE_H
#define TAVIK_CREATIONTEMPLATE_H

#include "store/pagename.h"

#include <QString>

// A page that does not exist yet is served with a creation template, so that
// "create this page" starts from useful text: en/X.html and en/X>talk from en/create.html,
// en/X>meta from en/create>meta, en/X.tvk from en/create.tvk, each falling back to the
// template without the language prefix.

// The local file of the template for the page name, or an empty text when the name
// gets none or no template file exists.
QString creationTemplatePath(const PageName &name);
QString creationTemplatePath(const QString &name);
// Whether a missing page of that name is answered with a creation template, when the
// template exists.
bool getsCreationTemplate(const PageName &name);
bool getsCreationTemplate(const QString &name);
// The SHA-1 of the template content the server sends for a missing page, or empty.
QString creationTemplateHash(const PageName &name);
QString creationTemplateHash(const QString &name);

#endif
