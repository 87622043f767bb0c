#ifndef TAVIK_DEMOPAGES_H
#define TAVIK_DEMOPAGES_H

#include "demo/demofile.h"

#include <QList>
#include <QString>

// The wiki pages of the demo: the English and French home pages, the home page's
// talk page, the template of new pages and the language names.
class DemoPages
{
public:
    static QString homePageName();          // "en/Homepage"
    static QString frenchHomePageName();    // "fr/Accueil"
    static QString talkPageName();          // "en/Homepage>talk"
    static QString newPageTemplateName();   // "en/create.html"
    static QString languageNamesName();     // "lang/languageNames"

    // The pages in the order they are best committed: the home page last, once
    // everything it links to is there.
    static QList<DemoFile> files();

    static QString homePage();
    static QString frenchHomePage();
    static QString talkPage();
    static QString newPageTemplate();
    static QByteArray languageNames();
};

#endif
