/*
 * Builds a vocabulary of made-up words from random syllables, then draws word lists from it and
 * joins them into text. Every random choice advances the one engine seeded in the constructor, so
 * the result depends on the seed and on the order of calls. Layout is left to textOf, which uses
 * no randomness.
 */
#include "textgenerator.h"

#include <iterator>

namespace {

const char *const syllables[] = {"ka", "ro", "mi", "sen", "ta", "lu", "ver", "no", "shi", "pa",
                                 "de", "gor", "el", "fi", "am", "bu", "tre", "os", "zan", "i"};
const char *const common[] = {"the", "a", "of", "and", "to", "in", "is", "with", "ship", "level"};

} // namespace

TextGenerator::TextGenerator(unsigned seed) : random(seed)
{
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> count(1, 4);
    for (int i = 0; i < 3000; ++i) {
        QString made;
        for (int s = count(random); s > 0; --s)
            made += QLatin1String(syllables[syllable(random)]);
        vocabulary << made;
    }
}

QString TextGenerator::word()
{
    // About a third of the words are the few frequent ones, as in real prose.
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        return QLatin1String(common[std::uniform_int_distribution<int>(0, int(std::size(common)) - 1)(random)]);
    return vocabulary.at(std::uniform_int_distribution<int>(0, int(vocabulary.size()) - 1)(random));
}

QStringList TextGenerator::words(int characters)
{
    QStringList list;
    int length = 0;
    while (length < characters) {
        list << word();
        length += int(list.last().size()) + 1;
    }
    return list;
}

QStringList TextGenerator::changed(const QStringList &words, double fraction)
{
    QStringList result = words;
    // Positions may repeat and a new word may equal the old one, so the fraction is an upper
    // limit: 1000 words at 0.02 give 20 draws. The list must not be empty, or the range would be
    // invalid.
    std::uniform_int_distribution<int> position(0, int(words.size()) - 1);
    const int changes = int(words.size() * fraction);
    for (int i = 0; i < changes; ++i)
        result[position(random)] = word();
    return result;
}

QString TextGenerator::textOf(const QStringList &words)
{
    QString text;
    for (int i = 0; i < words.size(); ++i) {
        text += words.at(i);
        // Tested first because both conditions can hold, as at index 1260, where the paragraph
        // break must win.
        if (i % 97 == 96)
            text += QLatin1String(".\n\n");
        else if (i % 13 == 12)
            text += QLatin1String(".\n");
        else
            text += QLatin1Char(' ');
    }
    return text;
}
