#ifndef TAVIK_COMMONSUBSTRING_H
#define TAVIK_COMMONSUBSTRING_H

#include "diff/suffixautomaton.h"
#include "diff/windowindex.h"

#include <QStringView>

#include <memory>

// A substring common to a passage of an older and one of a newer text, by its starts in
// the two passages and its length.
struct CommonSubstring
{
    int olderStart = 0;
    int newerStart = 0;
    int length = 0;
};

// Finds the common substring that the revision diff splits two changed passages around:
// of the greatest length up to lengthCap, the one starting first in the older passage,
// at its first occurrence in the newer passage. One of exactly lengthCap characters is
// then extended to the right for as long as both passages go on alike.
//
// That is what trying every length from the cap down, every start and a substring
// search for each gives, at a cost that grows linearly with the passages: a suffix
// automaton of one passage read along the other. A passage that begins where the one the
// automaton was last built for begins, and is not longer, is read on the same automaton:
// the strings of such a prefix are those that first end inside it.
//
// When the length to be found is known beforehand, an index of the windows of that
// length finds the first one at once: for the cap length over the whole newer text, and
// for a shorter length over the passage when ties of that length are likely. Splitting
// around such a window leaves passages that are searched the same way, so a long series
// of splits around equally long substrings costs no more than reading the text once.
class CommonSubstringFinder
{
public:
    CommonSubstringFinder(QStringView older, QStringView newer, int lengthCap);
    ~CommonSubstringFinder();

    // Between older[olderStart, +olderLength) and newer[newerStart, +newerLength). bound
    // is at least the length to be found (it never exceeds lengthCap); tiesLikely says
    // that a substring of exactly that length is likely.
    CommonSubstring find(int olderStart, int olderLength, int newerStart, int newerLength, int bound,
                         bool tiesLikely = false);
    // The characters, states and windows visited by all finds so far: the work done,
    // which grows linearly with the passages.
    qint64 stepsTaken() const;

private:
    enum class Side { None, Older, Newer };

    const WindowIndex *indexFor(int length, int newerStart, int newerLength, bool tiesLikely);
    bool builtFor(Side side, int start, int length) const;
    void buildFor(Side side, QStringView passage, int start);
    CommonSubstring readOlderAlongNewer(QStringView a, int newerLimit) const;
    CommonSubstring readNewerAlongOlder(QStringView b, int olderLimit) const;

    QStringView older;
    QStringView newer;
    int lengthCap;
    SuffixAutomaton automaton;
    Side builtSide = Side::None;
    int builtStart = 0;
    int builtLength = 0;
    std::unique_ptr<WindowIndex> capIndex;
    std::unique_ptr<WindowIndex> passageIndex;
    mutable qint64 steps = 0;
};

// The same for two whole texts.
CommonSubstring findCommonSubstring(QStringView older, QStringView newer, int lengthCap);

#endif
