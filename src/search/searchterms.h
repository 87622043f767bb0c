#ifndef TAVIK_SEARCHTERMS_H
#define TAVIK_SEARCHTERMS_H

#include <QString>
#include <QStringList>

// The terms of a search as typed: words apart from each other, and text in double
// quotes as one phrase (an unclosed quote runs to the end). A page matches when it has
// every term. Whatever the text holds, it is only ever words to look for: the full-text
// query is made of quoted strings alone, so no operator or column filter in the terms
// takes effect.
class SearchTerms
{
public:
    explicit SearchTerms(const QString &typed);

    const QStringList &terms() const { return parts; }
    bool isEmpty() const { return parts.isEmpty(); }
    // Every term as a quoted string, inner quotes doubled, joined by spaces.
    QString matchExpression() const;

private:
    void add(const QString &term);

    QStringList parts;
};

#endif
