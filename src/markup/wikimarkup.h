#ifndef TAVIK_WIKIMARKUP_H
#define TAVIK_WIKIMARKUP_H

#include <QMap>
#include <QString>
#include <QStringList>

class LocalStore;

// Wiki markup to HTML for the rich-text page view.

// What becomes of the characters that HTML reads as markup ('<', '>', '&', '"') in a text.
enum class WrittenHtml {
    Escaped,   // shown as written: the text of a page
    Kept       // read as HTML: a page the server generates, which escapes what it quotes
};

// Takes the interlanguage links ([[fr:Accueil]]) out of the text and returns the HTML
// block listing them, one "<a href=\"/fr/Accueil\">Français</a><br/>" each, in the order
// found; a code missing from languageNames is shown as itself. Image links stay. The
// block shows the codes, pages and names as written.
QString extractLanguageLinks(QString &text, const QMap<QString, QString> &languageNames);

// Rewrites the text, in place, from markup to HTML: lists, headings, paragraph and line
// breaks, images, plain and labelled links, then the meta-field keys by their labels.
// The text's own HTML is escaped first unless it is to be kept. Images are shown from
// their local files in images.
void wikiToHtml(QString &text, const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                const LocalStore &images, WrittenHtml writtenHtml = WrittenHtml::Escaped);

// The text a reader sees of the markup, as plain text: language links and images left out,
// links by their labels, headings and list items on lines of their own without their
// signs, the meta-field keys by their labels. What the search index reads of a page.
QString wikiToPlainText(QString text);

#endif
