#ifndef TAVIK_LITERALWIKIMARKUP_H
#define TAVIK_LITERALWIKIMARKUP_H

#include <QMap>
#include <QString>
#include <QStringList>

class LocalStore;

// The markup conversion written rule by rule as regular-expression replacements, the
// plainest form of the rules. The library's scanners must give the same text. The whole
// conversion escapes the text's own HTML first.
namespace LiteralMarkup {

QString extractLanguageLinks(QString &text, const QMap<QString, QString> &languageNames);
void wikiToHtml(QString &text, const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                const LocalStore &images);

// The single replace-all rules, by number in the conversion's order (1 to 6, 8 and 9).
void applyRule(int rule, QString &text);
// The image rule (7), showing the local files in images, and the meta-field rule (10).
void replaceImages(QString &text, const LocalStore &images);
void replaceMetaFields(QString &text, const QStringList &keys, const QStringList &labels);

}

#endif
