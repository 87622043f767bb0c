#ifndef TAVIK_WINDOWINDEX_H
#define TAVIK_WINDOWINDEX_H

#include <QStringView>

#include <cstdint>
#include <vector>

// The windows of a fixed length of a part of a newer text, hashed and sorted by hash
// bucket: finds which window of a part of an older text comes first that also occurs
// inside a part of the indexed one, without searching that part.
class WindowIndex
{
public:
    // Indexes the windows that lie inside newer[indexStart, indexEnd).
    WindowIndex(QStringView older, QStringView newer, int windowLength, int indexStart, int indexEnd);

    int windowLength() const { return length; }
    bool covers(int newerStart, int newerEnd) const { return newerStart >= indexStart && newerEnd <= indexEnd; }

    // The smallest start in [olderStart, olderEnd - length] whose window occurs inside
    // newer[newerStart, newerEnd), a part that the index covers, with the start of its
    // first occurrence there.
    bool firstMatch(int olderStart, int olderEnd, int newerStart, int newerEnd, int &olderAt,
                    int &newerAt) const;
    // The windows of either text hashed or compared since the index was made, its own
    // included: the work it has done.
    qint64 windowsVisited() const { return visited; }

private:
    // One window of the newer text; a bucket lists its windows by position.
    struct Window
    {
        std::uint32_t tag;
        int position;
    };

    // Polynomial hashes of the successive windows of a text, one at a time.
    class RollingHash
    {
    public:
        RollingHash(QStringView text, int length, int start);
        std::uint64_t value() const;
        void advance();

    private:
        QStringView text;
        int length;
        int start;
        std::uint64_t power = 1;
        std::uint64_t hash = 0;
    };

    size_t bucketOf(std::uint64_t hash) const { return size_t(hash >> bucketShift); }
    static std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash); }
    size_t filterBit(std::uint64_t hash) const;
    bool mayHold(std::uint64_t hash) const;
    bool sameWindow(int olderAt, int newerAt) const;
    bool matchInBucket(int olderAt, std::uint64_t hash, int newerStart, int lastNewer, int &newerAt) const;

    QStringView older;
    QStringView newer;
    int length;
    int indexStart;
    int indexEnd;
    std::vector<int> bucketStarts;
    std::vector<Window> windows;
    std::vector<std::uint64_t> filter;
    int bucketShift = 0;
    int filterShift = 0;
    mutable qint64 visited = 0;
};

#endif
