#ifndef TAVIK_SEARCHDOCUMENT_H
#define TAVIK_SEARCHDOCUMENT_H

#include "store/pagename.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the search index keeps of one page: its name, its namespace (the first part of
// the name: "en", "user", "lang"), its language and its body, the text a reader sees of
// the page's markup (so that the snippets show it too). Text pages
// (articles, talk and meta pages) are searched by body and name; images, sounds and
// levels by their name alone.
struct SearchDocument
{
    QString name;
    QString nameSpace;
    QString language;
    QString body;

    // Whether a page of this name is searched at all: no protected or generated
    // pages, no logs, no old revisions.
    static bool isIndexed(const PageName &name);
    // The names a change to the page of this name may add or remove: the article with
    // its talk and meta pages.
    static QStringList entriesOf(const PageName &name);
    static SearchDocument of(const PageName &name, const QByteArray &content);
};

#endif
