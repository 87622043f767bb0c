/*
 * Runs the block, link and meta-field passes over a page in a fixed order, once for HTML and once
 * for plain text. Each pass rewrites the same string, so a later one sees what earlier ones left.
 * Language links are taken out separately, and the HTML conversion does not do it itself.
 */
#include "markup/wikimarkup.h"

#include "markup/markupblocks.h"
#include "markup/markuplinks.h"
#include "markup/metafields.h"

QString extractLanguageLinks(QString &text, const QMap<QString, QString> &languageNames)
{
    const QStringView view(text);
    NamespacedLinkScanner scanner(view);
    QString block;
    QString rest;
    int copied = 0;
    for (NamespacedLink link = scanner.next(0); link.isValid();) {
        const QString code = link.prefix(view).toString();
        if (code == QLatin1String("Image")) {
            link = scanner.next(link.start + 1);
            continue;
        }
        // The text is expected unescaped here; an "&amp;" already in it would be escaped twice.
        block += QLatin1String("<a href=\"/") + code.toHtmlEscaped() + QLatin1Char('/');
        block += link.rest(view).toString().toHtmlEscaped();
        block += QLatin1String("\">") + languageNames.value(code, code).toHtmlEscaped() + QLatin1String("</a><br/>");
        rest += view.mid(copied, link.start - copied);
        copied = link.end();
        // Once the link is cut out, the search goes on where the text after it now starts.
        link = scanner.next(copied);
    }
    if (copied > 0) {
        rest += view.mid(copied);
        text = rest;
    }
    return block;
}

void wikiToHtml(QString &text, const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                const LocalStore &images, WrittenHtml writtenHtml)
{
    // Must come first, or the tags made by the passes below would be escaped too.
    if (writtenHtml == WrittenHtml::Escaped)
        text = text.toHtmlEscaped();
    joinListItems(text);
    wrapLists(text);
    // Level 3 goes first: level 2 would find "==A==" inside "===A===" and leave a stray '=' on
    // either side.
    replaceHeadings(text, 3);
    replaceHeadings(text, 2);
    // Before single breaks, which would match "a\n\nb" as one break.
    replaceParagraphBreaks(text);
    replaceLineBreaks(text);
    // Before plain links, whose pattern also fits "[[Image:/a.png]]".
    replaceImages(text, images);
    replacePlainLinks(text);
    replaceLabelledLinks(text);
    replaceMetaFields(text, metaFieldKeys, metaFieldLabels);
}

QString wikiToPlainText(QString text)
{
    // Called for the removal alone; left in, "[[fr:Accueil]]" would become the label "fr:Accueil".
    extractLanguageLinks(text, {});
    text.replace(QLatin1String("\n*"), QLatin1String("\n"));
    const QString lineFeed(QLatin1Char('\n'));
    // A heading match swallows the white space around it, so line feeds are put back:
    // "a\n==B==\nc" becomes "a\nB\nc".
    replaceHeadings(text, 3, lineFeed, lineFeed);
    replaceHeadings(text, 2, lineFeed, lineFeed);
    removeImages(text);
    replacePlainLinks(text, LinkForm::Label);
    replaceLabelledLinks(text, LinkForm::Label);
    replaceMetaFields(text, metaFieldKeys(), metaFieldLabels());
    return text;
}
