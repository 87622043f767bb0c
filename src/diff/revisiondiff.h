#ifndef TAVIK_REVISIONDIFF_H
#define TAVIK_REVISIONDIFF_H

#include <QString>

// Character-based comparison of two revisions of a page. A changed passage ("run") is
// written between '>' and '<'. Both texts always hold the same number of runs, run k of
// one paired with run k of the other.

// Candidate lengths of a common substring start at this cap; a common substring of that
// length is then extended as far as the texts agree.
inline constexpr int diffLengthCap = 500;
// Shorter common substrings do not split a run.
inline constexpr int diffShortestSplit = 3;

// Marks the changed runs of both texts, in place: the common beginning and end are
// left out of the runs, then each pair of runs is split around its common substring
// (CommonSubstringFinder) for as long as that has diffShortestSplit characters or more.
// Another cap than diffLengthCap serves to test the cap on short texts.
void markDifferences(QString &older, QString &newer, int lengthCap = diffLengthCap);

// Marks the differences of both texts as written, escaping their passages for HTML, and
// turns them into HTML fragments with the changed runs in red and the line breaks as
// <br />.
void diffTexts(QString &older, QString &newer);

// The revision number of an old-revision page name ("en/A>old3" gives 3), or -1.
int revisionOfPage(const QString &name);

#endif
