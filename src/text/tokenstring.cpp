/*
 * Turns values into text at the end of internalString and cuts them off its front again in the
 * same order. Insertions end in appendValueText, which adds endChar when useEndChar is set;
 * extractions start with getFirstToken and convert what it returns. The text carries no types or
 * settings, so the reader must use the writer's order of values and the same options. While a
 * container is read, getFirstToken also sets containerEnded, which stops the loop in
 * readContainer.
 */
#include "text/tokenstring.h"

#include <QtGlobal>

#include <locale>
#include <sstream>
#include <string>

namespace {

// Numbers are formatted and parsed exactly as default-configured standard streams
// do, independent of the global locale.
template <typename Number>
QByteArray formatNumber(Number value)
{
    // Default precision keeps six significant digits of a double: 3.14159265 is written as 3.14159
    // and does not read back exactly.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return QByteArray::fromStdString(stream.str());
}

// Keeps the target when the token does not start with a number or the number is
// out of range.
template <typename Number>
void extractNumber(const QByteArray &token, Number &target)
{
    std::istringstream stream(token.toStdString());
    stream.imbue(std::locale::classic());
    // A failed read may store zero or a limit in its variable, so a local one shields the target.
    // Text after the number is ignored: "12.5" read into an int gives 12.
    Number value{};
    if (stream >> value)
        target = value;
}

}

TokenString &TokenString::operator<<(const TokenOption &option)
{
    const QByteArray &text = option.option;
    // The first character picks the setting and the second is its value; for a flag, anything but
    // 'T' means false. Unknown options are ignored without notice.
    if (text.size() == 2) {
        const char value = text.at(1);
        const bool isTrue = value == 'T';
        switch (text.at(0)) {
        case 'S': separatorChar = value; break;
        case 'E': endChar = value; break;
        case 'L': separatorAfterLast = isTrue; break;
        case 'C': charsAsNumbers = isTrue; break;
        case 'U': useEndChar = isTrue; break;
        default: break;
        }
    } else if (text.size() == 3 && text.at(0) == 'B') {
        trueChar = text.at(1);
        falseChar = text.at(2);
    }
    return *this;
}

TokenString &TokenString::operator<<(const QByteArray &value)
{
    appendValueText(value);
    return *this;
}

TokenString &TokenString::operator<<(const char *value)
{
    appendValueText(QByteArray(value));
    return *this;
}

TokenString &TokenString::operator<<(bool value)
{
    appendValueText(QByteArray(1, value ? trueChar : falseChar));
    return *this;
}

TokenString &TokenString::operator<<(int value)
{
    appendValueText(formatNumber(value));
    return *this;
}

TokenString &TokenString::operator<<(double value)
{
    appendValueText(formatNumber(value));
    return *this;
}

TokenString &TokenString::operator<<(char value)
{
    // 'A' becomes "65" with charsAsNumbers and "A" without. The cast to int matters, as a stream
    // would write a char as the character itself.
    appendValueText(charsAsNumbers ? formatNumber(int(value)) : QByteArray(1, value));
    return *this;
}

TokenString &TokenString::operator<<(unsigned char value)
{
    appendValueText(charsAsNumbers ? formatNumber(int(value))
                                   : QByteArray(1, static_cast<char>(value)));
    return *this;
}

TokenString &TokenString::operator>>(QByteArray &value)
{
    value = getFirstToken();
    return *this;
}

TokenString &TokenString::operator>>(bool &value)
{
    const QByteArray token = getFirstToken();
    // An empty or unknown token gives false, whereas the number operators keep the old value.
    value = !token.isEmpty() && token.at(0) == trueChar;
    return *this;
}

TokenString &TokenString::operator>>(int &value)
{
    extractNumber(getFirstToken(), value);
    return *this;
}

TokenString &TokenString::operator>>(double &value)
{
    extractNumber(getFirstToken(), value);
    return *this;
}

TokenString &TokenString::operator>>(char &value)
{
    value = static_cast<char>(readCharacter(static_cast<unsigned char>(value)));
    return *this;
}

TokenString &TokenString::operator>>(unsigned char &value)
{
    value = readCharacter(value);
    return *this;
}

// The token ends at endChar, or inside a container also at separatorChar. Inside a
// container the terminator may also close the container: when it is endChar, when
// it is the last character, or when endChar follows it directly.
QByteArray TokenString::getFirstToken()
{
    if (internalString.isEmpty()) {
        qWarning("empty internalString in getFirstToken");
        // Without this, an element that runs out of text would leave readContainer looping for
        // ever.
        if (inContainer)
            containerEnded = true;
        return QByteArray();
    }

    int position = 0;
    while (position < internalString.size() && !terminatesToken(internalString.at(position)))
        ++position;
    const QByteArray token = internalString.left(position);

    if (position == internalString.size()) {
        internalString.clear();
        if (inContainer)
            containerEnded = true;
    } else if (inContainer) {
        cutAtContainerTerminator(position);
    } else {
        removeUpTo(position);
    }
    return token;
}

void TokenString::appendValueText(const QByteArray &text)
{
    internalString.append(text);
    closeValue();
}

void TokenString::closeValue()
{
    if (useEndChar)
        internalString.append(endChar);
}

void TokenString::startContainerRead()
{
    inContainer = true;
    if (internalString.isEmpty()) {
        containerEnded = true;
    } else if (useEndChar && internalString.at(0) == endChar) {
        // An empty container is just its endChar: with ';' as endChar, ";7;" becomes "7;" and no
        // element is read.
        internalString.remove(0, 1);
        containerEnded = true;
    } else {
        containerEnded = false;
    }
}

void TokenString::removeUpTo(int lastRemovedPosition)
{
    internalString.remove(0, lastRemovedPosition + 1);
}

bool TokenString::terminatesToken(char character) const
{
    // endChar ends a token even when useEndChar is off, so negative numbers need an endChar other
    // than '-'.
    return (inContainer && character == separatorChar) || character == endChar;
}

void TokenString::cutAtContainerTerminator(int position)
{
    const bool isLastCharacter = position == internalString.size() - 1;
    if (!useEndChar) {
        // A separator after the last element ends the container here, so "1 2 " gives two elements
        // and no empty third.
        if (isLastCharacter)
            containerEnded = true;
        removeUpTo(position);
        return;
    }
    if (internalString.at(position) == endChar || isLastCharacter) {
        containerEnded = true;
        removeUpTo(position);
    } else if (internalString.at(position + 1) == endChar) {
        // With separatorAfterLast, "1 2 ;9;" has both ' ' and ';' after the 2. Both are removed,
        // leaving "9;" for the next value.
        containerEnded = true;
        removeUpTo(position + 1);
    } else {
        removeUpTo(position);
    }
}

unsigned char TokenString::readCharacter(unsigned char previous)
{
    const QByteArray token = getFirstToken();
    if (charsAsNumbers) {
        int number = previous;
        extractNumber(token, number);
        // Only the low eight bits are kept: 300 becomes 44, and -1 becomes 255, which the char
        // operator turns back into -1 where char is signed.
        return static_cast<unsigned char>(number);
    }
    return token.isEmpty() ? previous : static_cast<unsigned char>(token.at(0));
}
