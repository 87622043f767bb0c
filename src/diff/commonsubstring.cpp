/*
 * Finds the longest substring, up to a cap, that two passages share, by the cheapest route at
 * hand. A search first looks in an index for a window of exactly the bound; failing that, it reads
 * one passage along a suffix automaton of the other. The indexes and the automaton outlive a
 * search, so that later searches in parts of the same passages can use them again. Positions in a
 * result are relative to the passages, not to the whole texts.
 */
#include "diff/commonsubstring.h"

#include <algorithm>

namespace {

// Returns the characters it compared.
qint64 extendRight(QStringView a, QStringView b, CommonSubstring &common)
{
    const int before = common.length;
    while (common.olderStart + common.length < a.size() && common.newerStart + common.length < b.size()
           && a[common.olderStart + common.length] == b[common.newerStart + common.length])
        ++common.length;
    return common.length - before + 1;
}

// Steps the longest suffix of what was read that occurs in the first limit characters
// of the automaton's text. Counts each state it visits in steps.
void step(const SuffixAutomaton &automaton, char16_t c, int limit, int &state, int &matched, qint64 &steps)
{
    ++steps;
    if (!automaton.hasCharacter(c)) {
        state = SuffixAutomaton::root;
        matched = 0;
        return;
    }
    // A target whose strings first end beyond limit does not occur in the prefix being searched,
    // so it counts as no transition. Following the link drops to the next shorter suffixes, the
    // longest of which sets matched, and the same character is tried again from there.
    while (true) {
        const int target = automaton.next(state, c);
        if (target >= 0 && automaton.firstEnd(target) <= limit) {
            state = target;
            ++matched;
            return;
        }
        if (state == SuffixAutomaton::root) {
            matched = 0;
            return;
        }
        state = automaton.link(state);
        matched = automaton.length(state);
        ++steps;
    }
}

} // namespace

CommonSubstringFinder::CommonSubstringFinder(QStringView older, QStringView newer, int lengthCap)
    : older(older), newer(newer), lengthCap(lengthCap)
{
}

CommonSubstringFinder::~CommonSubstringFinder() = default;

CommonSubstring CommonSubstringFinder::find(int olderStart, int olderLength, int newerStart, int newerLength,
                                            int bound, bool tiesLikely)
{
    bound = std::min(bound, lengthCap);
    if (olderLength <= 0 || newerLength <= 0 || bound <= 0)
        return {};
    const QStringView a = older.mid(olderStart, olderLength);
    const QStringView b = newer.mid(newerStart, newerLength);
    CommonSubstring common;
    // No common substring is longer than bound, so a window of exactly that length is already a
    // longest one and the automaton is not needed.
    if (std::min(olderLength, newerLength) >= bound) {
        int olderAt = 0;
        int newerAt = 0;
        const WindowIndex *index = indexFor(bound, newerStart, newerLength, tiesLikely);
        if (index
            && index->firstMatch(olderStart, olderStart + olderLength, newerStart, newerStart + newerLength,
                                 olderAt, newerAt)) {
            common = {olderAt - olderStart, newerAt - newerStart, bound};
            if (common.length == lengthCap)
                steps += extendRight(a, b, common);
            return common;
        }
    }
    // The automaton may come from a longer passage with the same start, so the present length goes
    // along as the limit. When neither side fits, the shorter passage gets the automaton, the
    // newer one on equal lengths.
    if (builtFor(Side::Newer, newerStart, newerLength)) {
        common = readOlderAlongNewer(a, newerLength);
    } else if (builtFor(Side::Older, olderStart, olderLength)) {
        common = readNewerAlongOlder(b, olderLength);
    } else if (olderLength < newerLength) {
        buildFor(Side::Older, a, olderStart);
        common = readNewerAlongOlder(b, olderLength);
    } else {
        buildFor(Side::Newer, b, newerStart);
        common = readOlderAlongNewer(a, newerLength);
    }
    // With a cap of 500 and 800 characters alike, the search yields 500 and the extension adds the
    // other 300.
    if (common.length == lengthCap)
        steps += extendRight(a, b, common);
    return common;
}

const WindowIndex *CommonSubstringFinder::indexFor(int length, int newerStart, int newerLength, bool tiesLikely)
{
    if (length == lengthCap) {
        if (!capIndex)
            capIndex = std::make_unique<WindowIndex>(older, newer, lengthCap, 0, int(newer.size()));
        return capIndex.get();
    }
    const int newerEnd = newerStart + newerLength;
    if (passageIndex && passageIndex->windowLength() == length && passageIndex->covers(newerStart, newerEnd))
        return passageIndex.get();
    if (!tiesLikely)
        return nullptr;
    // The replaced index takes its own count with it, so the count moves into steps first;
    // otherwise stepsTaken would fall.
    if (passageIndex)
        steps += passageIndex->windowsVisited();
    passageIndex = std::make_unique<WindowIndex>(older, newer, length, newerStart, newerEnd);
    return passageIndex.get();
}

bool CommonSubstringFinder::builtFor(Side side, int start, int length) const
{
    // Ends are stored relative to the passage built from, so the starts must be equal. Built for
    // 40 characters from 10, the automaton serves 20 from 10 but not 18 from 12.
    return builtSide == side && builtStart == start && length <= builtLength;
}

void CommonSubstringFinder::buildFor(Side side, QStringView passage, int start)
{
    automaton.build(passage);
    steps += passage.size();
    builtSide = side;
    builtStart = start;
    builtLength = int(passage.size());
}

// The first end in a at which the greatest length is reached gives the smallest start
// for that length; the first occurrence in the newer passage is where the state's
// strings first end.
CommonSubstring CommonSubstringFinder::readOlderAlongNewer(QStringView a, int newerLimit) const
{
    int state = SuffixAutomaton::root;
    int matched = 0;
    int best = 0;
    int bestEnd = 0;
    int bestState = SuffixAutomaton::root;
    for (int i = 0; i < a.size() && best < lengthCap; ++i) {
        step(automaton, a[i].unicode(), newerLimit, state, matched, steps);
        if (matched > best) {
            best = matched;
            bestEnd = i + 1;
            bestState = state;
        }
    }
    if (best == 0)
        return {};
    const int chosen = automaton.ancestorOfLength(bestState, best);
    // Ends become starts by taking off the length: for "xxabc" read along "qabc", the ends 5 and 4
    // with length 3 give the starts 2 and 1.
    return {bestEnd - best, automaton.firstEnd(chosen) - best, best};
}

// Each end in b at which the length is reached names a common string, whose first
// occurrence in the older passage is where its state first ends; the smallest of those
// starts wins, at the first end in b that names it.
CommonSubstring CommonSubstringFinder::readNewerAlongOlder(QStringView b, int olderLimit) const
{
    int state = SuffixAutomaton::root;
    int matched = 0;
    CommonSubstring best;
    // Reaching the cap does not end this loop, since a later end may name a string that starts
    // earlier in the older passage. With older "abcd" and newer "cdab", "cd" is found first at
    // older start 2, then "ab" replaces it at 0.
    for (int j = 0; j < b.size(); ++j) {
        step(automaton, b[j].unicode(), olderLimit, state, matched, steps);
        const int length = std::min(matched, lengthCap);
        if (length == 0 || length < best.length)
            continue;
        // Once matched exceeds the cap, only the suffix of cap length counts. It may belong to a
        // state further up the links, which may first end earlier.
        const int start = automaton.firstEnd(automaton.ancestorOfLength(state, length)) - length;
        if (length > best.length || start < best.olderStart)
            best = {start, j + 1 - length, length};
    }
    return best;
}

qint64 CommonSubstringFinder::stepsTaken() const
{
    return steps + automaton.linksFollowed() + (capIndex ? capIndex->windowsVisited() : 0)
           + (passageIndex ? passageIndex->windowsVisited() : 0);
}

CommonSubstring findCommonSubstring(QStringView older, QStringView newer, int lengthCap)
{
    CommonSubstringFinder finder(older, newer, lengthCap);
    return finder.find(0, int(older.size()), 0, int(newer.size()), lengthCap);
}
