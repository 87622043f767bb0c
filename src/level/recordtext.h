#ifndef TAVIK_RECORDTEXT_H
#define TAVIK_RECORDTEXT_H

#include "text/tokenstring.h"

// The token options of the level records. A parameter text (closed by ';') nests in
// a kind line (closed by ')'), which nests in the level line (closed by ']', elements
// separated by '}'), so none of these texts may hold the outer terminators.

inline TokenString parameterTextTokens(const QByteArray &text = QByteArray())
{
    TokenString tokens;
    tokens << TokenOption("UT") << TokenOption("E;");
    tokens.internalString = text;
    return tokens;
}

inline TokenString kindLineTokens(const QByteArray &text = QByteArray())
{
    TokenString tokens;
    tokens << TokenOption("UT") << TokenOption("E)");
    tokens.internalString = text;
    return tokens;
}

inline TokenString levelLineTokens(const QByteArray &text = QByteArray())
{
    TokenString tokens;
    tokens << TokenOption("UT") << TokenOption("E]") << TokenOption("S}");
    tokens.internalString = text;
    return tokens;
}

#endif
