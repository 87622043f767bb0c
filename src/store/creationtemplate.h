#ifndef TAVIK_CREATIONTEMPLATE_H
#define TAVIK_CREATIONTEMPLATE_H

#include "store/pagename.h"

#include <QString>

class PageStore;

// A page that does not exist yet is served with a creation template, so that
// "create this page" starts from useful text: en/X.html and en/X>talk from en/create.html,
// en/X>meta from en/create>meta, en/X.tvk from en/create.tvk, each falling back to the
// template without the language prefix.

// The template the store has for a missing page of that name: an empty name when the
// name gets none or the store has no such template.
PageName creationTemplateName(const PageName &name, const PageStore &store);
// Whether a missing page of that name is answered with a creation template, when the
// template exists.
bool getsCreationTemplate(const PageName &name);
bool getsCreationTemplate(const QString &name);

#endif
