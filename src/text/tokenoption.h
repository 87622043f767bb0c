#ifndef TAVIK_TOKENOPTION_H
#define TAVIK_TOKENOPTION_H

#include <QByteArray>

// One option of a TokenString ("UT", "E;", "S}", "BTF", ...). Wrapping the option
// lets it go through the same insertion operator as the values without being
// written as a string value.
struct TokenOption
{
    explicit TokenOption(const QByteArray &optionText) : option(optionText) {}
    explicit TokenOption(const char *optionText) : option(optionText) {}

    QByteArray option;
};

#endif
