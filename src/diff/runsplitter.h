#ifndef TAVIK_RUNSPLITTER_H
#define TAVIK_RUNSPLITTER_H

#include "diff/commonsubstring.h"
#include "diff/markedtexts.h"

#include <QString>
#include <QStringView>

#include <vector>

// Splits a pair of changed runs of an older and a newer text around their common
// substring, and the runs on either side of it again, until no pair has a common
// substring long enough; writes the marked runs and the unchanged passages between them.
class RunSplitter
{
public:
    RunSplitter(QStringView older, QStringView newer, int lengthCap);

    // Splits older[olderStart, +olderLength) against newer[newerStart, +newerLength) and
    // adds the result to the marked texts.
    void split(int olderStart, int olderLength, int newerStart, int newerLength, MarkedTexts &out);
    // The work of all splits so far, counted as CommonSubstringFinder counts it.
    qint64 stepsTaken() const { return finder.stepsTaken(); }

private:
    // A pair of runs still to be split, or an unchanged passage.
    struct Piece
    {
        bool common;
        int olderStart;
        int olderLength;
        int newerStart;
        int newerLength;
        // No common substring of the runs is longer (as far as the cap).
        int bound = 0;
        // One exactly that long is likely: the pair the runs were cut from had one too.
        bool tiesLikely = false;
    };

    void splitOnce(const Piece &run, MarkedTexts &out);

    QStringView older;
    QStringView newer;
    int lengthCap;
    CommonSubstringFinder finder;
    // The pieces wait on a stack, the part before a common substring on top, so that
    // they come out in text order.
    std::vector<Piece> pending;
};

#endif
