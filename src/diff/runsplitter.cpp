#include "diff/runsplitter.h"

#include "diff/revisiondiff.h"

#include <algorithm>

RunSplitter::RunSplitter(QStringView older, QStringView newer, int lengthCap)
    : older(older), newer(newer), lengthCap(lengthCap), finder(older, newer, lengthCap)
{
}

void RunSplitter::split(int olderStart, int olderLength, int newerStart, int newerLength, MarkedTexts &out)
{
    pending.push_back({false, olderStart, olderLength, newerStart, newerLength, lengthCap, false});
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        if (piece.common)
            out.addUnchanged(older.mid(piece.olderStart, piece.olderLength),
                             newer.mid(piece.newerStart, piece.newerLength));
        else
            splitOnce(piece, out);
    }
}

void RunSplitter::splitOnce(const Piece &run, MarkedTexts &out)
{
    CommonSubstring common;
    // Only a substring of the cap length is extended, so a bound below the shortest
    // split leaves nothing to find.
    const bool mayReachSplit = run.bound >= diffShortestSplit || run.bound == lengthCap;
    if (mayReachSplit && run.olderLength >= diffShortestSplit && run.newerLength >= diffShortestSplit)
        common = finder.find(run.olderStart, run.olderLength, run.newerStart, run.newerLength, run.bound,
                             run.tiesLikely);
    if (common.length < diffShortestSplit) {
        out.addRun(older.mid(run.olderStart, run.olderLength), newer.mid(run.newerStart, run.newerLength));
        return;
    }
    // The runs after the common substring have none longer than it was before its
    // extension. Those before it have none as long: it starts first in the older run.
    const int found = std::min(common.length, lengthCap);
    const int olderAfter = common.olderStart + common.length;
    const int newerAfter = common.newerStart + common.length;
    pending.push_back({false, run.olderStart + olderAfter, run.olderLength - olderAfter, run.newerStart + newerAfter,
                       run.newerLength - newerAfter, found, found == run.bound});
    pending.push_back({true, run.olderStart + common.olderStart, common.length, run.newerStart + common.newerStart,
                       common.length});
    pending.push_back({false, run.olderStart, common.olderStart, run.newerStart, common.newerStart, found - 1, false});
}
