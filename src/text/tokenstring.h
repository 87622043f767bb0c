#ifndef TAVIK_TOKENSTRING_H
#define TAVIK_TOKENSTRING_H

#include "text/tokenoption.h"

#include <QByteArray>
#include <QList>

#include <vector>

// Text codec of parameter texts and level-file lines. Values are appended to
// internalString with operator<< and cut from its front with operator>>. A value may
// be closed by endChar (when useEndChar is set); container elements are separated
// by separatorChar. There is no quoting: delimiters must not occur inside values.
class TokenString
{
public:
    QByteArray internalString;
    char separatorChar = ' ';
    bool separatorAfterLast = true;
    char falseChar = 'F';
    char trueChar = 'T';
    bool charsAsNumbers = true;
    char endChar = '-';
    bool useEndChar = false;
    bool inContainer = false;
    bool containerEnded = false;

    TokenString &operator<<(const TokenOption &option);

    TokenString &operator<<(const QByteArray &value);
    TokenString &operator<<(const char *value);
    TokenString &operator<<(bool value);
    TokenString &operator<<(int value);
    TokenString &operator<<(double value);
    TokenString &operator<<(char value);
    TokenString &operator<<(unsigned char value);

    TokenString &operator>>(QByteArray &value);
    TokenString &operator>>(bool &value);
    TokenString &operator>>(int &value);
    TokenString &operator>>(double &value);
    TokenString &operator>>(char &value);
    TokenString &operator>>(unsigned char &value);

    template <typename Sequence>
    TokenString &writeContainer(const Sequence &elements);
    // Appends the elements read to the end of the sequence.
    template <typename Sequence>
    TokenString &readContainer(Sequence &elements);

    // Cuts the first token off internalString; see the source for the rules on
    // terminators and on ending a container.
    QByteArray getFirstToken();

private:
    void appendValueText(const QByteArray &text);
    void closeValue();
    void startContainerRead();
    void removeUpTo(int lastRemovedPosition);
    bool terminatesToken(char character) const;
    void cutAtContainerTerminator(int position);
    unsigned char readCharacter(unsigned char previous);
};

template <typename Sequence>
TokenString &TokenString::writeContainer(const Sequence &elements)
{
    const bool closeWithEndChar = useEndChar;
    useEndChar = false;
    bool first = true;
    for (const auto &element : elements) {
        if (!first && !separatorAfterLast)
            internalString.append(separatorChar);
        *this << element;
        if (separatorAfterLast)
            internalString.append(separatorChar);
        first = false;
    }
    useEndChar = closeWithEndChar;
    closeValue();
    return *this;
}

template <typename Sequence>
TokenString &TokenString::readContainer(Sequence &elements)
{
    startContainerRead();
    while (!containerEnded) {
        typename Sequence::value_type element{};
        *this >> element;
        elements.push_back(element);
    }
    inContainer = false;
    return *this;
}

template <typename T>
TokenString &operator<<(TokenString &tokens, const QList<T> &elements)
{
    return tokens.writeContainer(elements);
}

template <typename T>
TokenString &operator<<(TokenString &tokens, const std::vector<T> &elements)
{
    return tokens.writeContainer(elements);
}

template <typename T>
TokenString &operator>>(TokenString &tokens, QList<T> &elements)
{
    return tokens.readContainer(elements);
}

template <typename T>
TokenString &operator>>(TokenString &tokens, std::vector<T> &elements)
{
    return tokens.readContainer(elements);
}

#endif
