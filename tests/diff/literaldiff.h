#ifndef TAVIK_LITERALDIFF_H
#define TAVIK_LITERALDIFF_H

#include "diff/commonsubstring.h"

#include <QString>

// The revision diff done the slow way, step by step on the marked texts: every candidate
// length from the cap down, every start in the older run, a substring search for each.
// The library's results must be the same.
namespace LiteralDiff {

// The common substring found by trying the lengths from min(lengths, cap) down to 1;
// length 0 when the runs have no character in common.
CommonSubstring longestCommonSubstring(const QString &older, const QString &newer, int lengthCap);

void markDifferences(QString &older, QString &newer, int lengthCap);
void diffTexts(QString &older, QString &newer);

}

#endif
