#ifndef TAVIK_PAGEGENERATOR_H
#define TAVIK_PAGEGENERATOR_H

#include <QString>

// One generated article written twice, in wiki markup and in Markdown, with the same
// structure: sections with headings, paragraphs with links, bold and italic words,
// bulleted lists and a few images.
struct GeneratedPage
{
    QString wiki;
    QString markdown;
};

// Grows the article until its wiki text reaches the given number of characters.
GeneratedPage generatePage(int wikiCharacters, unsigned seed);

#endif
