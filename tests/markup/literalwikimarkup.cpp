/*
 * Converts wiki markup to HTML with regular expressions applied one after another to the same
 * string, so that each step works on what the earlier ones left. wikiToHtml escapes the text, runs
 * the table rules through applyRule, and hands images and meta fields, which need a lookup, to
 * functions of their own. extractLanguageLinks stands apart from that sequence: it takes links out
 * of the text and returns them as a separate block of HTML.
 */
#include "literalwikimarkup.h"

#include "store/localstore.h"

#include <QRegularExpression>

namespace LiteralMarkup {

namespace {

// White space as the rules mean it: tab to carriage return and the Unicode separators.
#define WS "[\\t-\\r\\p{Z}]"

const char *const namespacedLink = "\\[\\[([^]:]*):(?!//)([^]]*)\\]\\]";

struct Rule
{
    const char *pattern;
    const char *replacement;
};

// Indexed by rule number; entries 0 and 7 are empty to keep the numbers in step. With rule 4
// before rule 3, "===Sub===" would become "=<h2>Sub</h2>=", and with rule 6 before rule 5 a blank
// line would give a single break, because WS also matches line ends.
const Rule rules[] = {
    {},
    {"\\n\\*", "<li>"},
    {"(<li>[^\\n]*)", "<ul>\\1</ul>"},
    {WS "*===([^=]*)===" WS "*", "<h3>\\1</h3>"},
    {WS "*==([^=]*)==" WS "*", "<h2>\\1</h2>"},
    {"([^>\\n])" WS "*\\n\\n" WS "*([^<\\n])", "\\1<br /><br />\\2"},
    {"([^>\\n])" WS "*\\n" WS "*([^<\\n])", "\\1<br />\\2"},
    {},
    {"\\[\\[([^]|]*)\\]\\]", "<a href=\"\\1\">\\1</a>"},
    {"\\[\\[([^]|]*)\\|([^]|]*)\\]\\]", "<a href=\"\\1\">\\2</a>"},
};

QString imageHtml(const QString &linkText, const LocalStore &images)
{
    const QStringList parts = linkText.split(QLatin1Char('|'));
    const QString target = parts.first();
    const bool setApart = parts.size() >= 2 && parts.at(1) == QLatin1String("none");
    QString source;
    if (target.startsWith(QLatin1Char('/'))) {
        QString written = target;
        // The link text is escaped by now, but localPath needs the name as written. "&amp;" goes
        // last, so that "&amp;lt;" becomes "&lt;" and not "<".
        written.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        source = images.localPath(written, 0).toHtmlEscaped();
    }
    else if (target.startsWith(QLatin1Char(':')))
        source = target;
    QString html = QString("<img src=\"%1\">").arg(source);
    if (!target.startsWith(QLatin1Char(':')))
        html = QString("<a href=\"%1\">%2</a>").arg(target, html);
    if (setApart)
        html = QString("<p>%1</p>").arg(html);
    return html;
}

} // namespace

void applyRule(int rule, QString &text)
{
    text.replace(QRegularExpression(QString::fromLatin1(rules[rule].pattern)),
                 QString::fromLatin1(rules[rule].replacement));
}

QString extractLanguageLinks(QString &text, const QMap<QString, QString> &languageNames)
{
    const QRegularExpression link(QString::fromLatin1(namespacedLink));
    QString result;
    int position = 0;
    QRegularExpressionMatch match;
    while ((match = link.match(text, position)).hasMatch()) {
        position = match.capturedStart();
        if (match.captured(1) == QLatin1String("Image")) {
            ++position;
            continue;
        }
        result += QString("<a href=\"/%1/%2\">%3</a><br/>")
                      .arg(match.captured(1).toHtmlEscaped(), match.captured(2).toHtmlEscaped(),
                           languageNames.value(match.captured(1), match.captured(1)).toHtmlEscaped());
        // The position stays, since the text after the link has moved up to it.
        text.remove(position, match.capturedLength());
    }
    return result;
}

void replaceImages(QString &text, const LocalStore &images)
{
    const QRegularExpression link(QString::fromLatin1(namespacedLink));
    int position = 0;
    QRegularExpressionMatch match;
    while ((match = link.match(text, position)).hasMatch()) {
        position = match.capturedStart();
        if (match.captured(1) == QLatin1String("Image"))
            text.replace(position, match.capturedLength(), imageHtml(match.captured(2), images));
        // Moves one character on even after a replacement, so a link inside the new element is
        // found too.
        ++position;
    }
}

void replaceMetaFields(QString &text, const QStringList &keys, const QStringList &labels)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('#'))
            continue;
        // The loop goes on after a match: later keys are tried at the same place against the label
        // just put in.
        for (int j = 0; j < keys.size(); ++j)
            if (text.mid(i, keys.at(j).size()) == keys.at(j))
                text.replace(i, keys.at(j).size(), labels.at(j));
    }
}

void wikiToHtml(QString &text, const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                const LocalStore &images)
{
    text = text.toHtmlEscaped();
    for (int rule = 1; rule <= 6; ++rule)
        applyRule(rule, text);
    // Rule 8 would turn "[[Image:/en/a.png]]" into a plain link, so images go first.
    replaceImages(text, images);
    applyRule(8, text);
    applyRule(9, text);
    replaceMetaFields(text, metaFieldKeys, metaFieldLabels);
}

}
