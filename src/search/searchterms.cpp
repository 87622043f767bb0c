/*
 * Cuts typed text into terms in one pass, with a double quote ending the running term and
 * switching phrase mode on or off, then quotes the kept terms for the query.
 */
#include "search/searchterms.h"

SearchTerms::SearchTerms(const QString &typed)
{
    QString current;
    bool inPhrase = false;
    for (const QChar c : typed) {
        if (c == QLatin1Char('"')) {
            add(current);
            current.clear();
            inPhrase = !inPhrase;
        } else if (!inPhrase && c.isSpace()) {
            add(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last term has no delimiter after it. Typed foo "bar  baz gives the terms foo and bar
    // baz, and the expression "foo" "bar baz".
    add(current);
}

// A term without a letter or digit matches nothing and would only empty the query.
void SearchTerms::add(const QString &term)
{
    const QString simplified = term.simplified();
    for (const QChar c : simplified) {
        if (c.isLetterOrNumber()) {
            parts << simplified;
            return;
        }
    }
}

QString SearchTerms::matchExpression() const
{
    QStringList quoted;
    quoted.reserve(parts.size());
    for (QString term : parts)
        quoted << QLatin1Char('"') + term.replace(QLatin1Char('"'), QStringLiteral("\"\""))
                      + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}
