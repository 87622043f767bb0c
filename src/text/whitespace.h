#ifndef TAVIK_WHITESPACE_H
#define TAVIK_WHITESPACE_H

#include <QChar>

// White space as the markup and diff rules mean it: tab to carriage return and the
// Unicode separators (space, line and paragraph). U+0085 is not white space here.
inline bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

#endif
