#ifndef TAVIK_TEXTGENERATOR_H
#define TAVIK_TEXTGENERATOR_H

#include <QString>
#include <QStringList>

#include <random>

// Prose-like page texts for the diff benchmark: words from a fixed vocabulary with a
// few very frequent ones, sentences, and paragraphs separated by blank lines.
class TextGenerator
{
public:
    explicit TextGenerator(unsigned seed);

    // A list of about the given number of characters once joined by textOf.
    QStringList words(int characters);
    // The same words with the given fraction of them replaced by other words.
    QStringList changed(const QStringList &words, double fraction);
    // The words joined into sentences and paragraphs; the layout depends on the word
    // count only, so that a changed copy keeps the line breaks of its original.
    static QString textOf(const QStringList &words);

private:
    QString word();

    std::mt19937 random;
    QStringList vocabulary;
};

#endif
