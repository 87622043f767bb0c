#ifndef TAVIK_MARKUPBLOCKS_H
#define TAVIK_MARKUPBLOCKS_H

#include <QString>

// The block rules of the wiki markup, each a single left-to-right pass that gives what
// replacing every match of its pattern (greedy, non-overlapping) gives.

// "\n\*" -> "<li>"
void joinListItems(QString &text);
// "(<li>[^\n]*)" -> "<ul>\1</ul>"
void wrapLists(QString &text);
// "[\s\n]*===([^=]*)===[\s\n]*" -> "<h3>\1</h3>" for level 3, and the same with "=="
// and "h2" for level 2.
void replaceHeadings(QString &text, int level);
// The same match, the title put between open and close instead.
void replaceHeadings(QString &text, int level, const QString &open, const QString &close);
// "([^>\n])\s*\n\n\s*([^<\n])" -> "\1<br /><br />\2"
void replaceParagraphBreaks(QString &text);
// "([^>\n])\s*\n\s*([^<\n])" -> "\1<br />\2"
void replaceLineBreaks(QString &text);

#endif
