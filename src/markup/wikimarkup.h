#ifndef TAVIK_WIKIMARKUP_H
#define TAVIK_WIKIMARKUP_H

#include <QMap>
#include <QString>
#include <QStringList>

class LocalStore;

// Wiki markup to HTML for the rich-text page view.

// Takes the interlanguage links ([[fr:Accueil]]) out of the text and returns the HTML
// block listing them, one "<a href=\"/fr/Accueil\">Français</a><br/>" each, in the order
// found; a code missing from languageNames is shown as itself. Image links stay.
QString extractLanguageLinks(QString &text, const QMap<QString, QString> &languageNames);

// Rewrites the text, in place, from markup to HTML: lists, headings, paragraph and line
// breaks, images, plain and labelled links, then the meta-field keys by their labels.
// Raw HTML in the text is left as it is. Images are shown from their local files in images.
void wikiToHtml(QString &text, const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                const LocalStore &images);

#endif
