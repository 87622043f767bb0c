/*
 * Finds windows of an older text that also occur in a newer one, using one rolling hash for both.
 * The constructor groups the newer windows by the top bits of their hash and sets a filter bit for
 * each. firstMatch then rolls over the older text, drops a window whose filter bit is clear, and
 * leaves the rest to matchInBucket, which compares characters before it reports a match. Lookups
 * are const but still raise the visited counter.
 */
#include "diff/windowindex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t base = 0x100000001B3ull;
constexpr std::uint64_t mixer = 0x9E3779B97F4A7C15ull;

int bitsFor(size_t count)
{
    // The table size is a power of two, at least 16: a count of 100 gives 7 bits, or 128 entries.
    int bits = 4;
    while ((size_t(1) << bits) < count)
        ++bits;
    return bits;
}

} // namespace

WindowIndex::RollingHash::RollingHash(QStringView text, int length, int start)
    : text(text), length(length), start(start)
{
    for (int i = 0; i < length; ++i) {
        power *= base;
        // Adding 1 lets a zero code unit count as well. After the loop power is base to the
        // length, the weight advance needs to take out the oldest character.
        hash = hash * base + text[start + i].unicode() + 1;
    }
}

std::uint64_t WindowIndex::RollingHash::value() const
{
    return hash * mixer;
}

// Unsigned wrapping keeps this exact modulo 2^64. For windows of two over a, b, c, the hash
// (a+1)*base + (b+1) becomes (b+1)*base + (c+1).
void WindowIndex::RollingHash::advance()
{
    // Past the last window there is nothing left to hash.
    if (start + length < text.size())
        hash = hash * base + text[start + length].unicode() + 1 - power * (text[start].unicode() + 1);
    ++start;
}

WindowIndex::WindowIndex(QStringView older, QStringView newer, int windowLength, int indexStart, int indexEnd)
    : older(older), newer(newer), length(windowLength), indexStart(indexStart), indexEnd(indexEnd)
{
    const int count = windowLength > 0 && indexEnd - indexStart >= windowLength
                          ? indexEnd - indexStart - windowLength + 1
                          : 0;
    const int bucketBits = bitsFor(size_t(count));
    bucketShift = 64 - bucketBits;
    const int filterBits = bitsFor(8 * size_t(count) + 64);
    filterShift = 64 - filterBits;
    filter.assign((size_t(1) << filterBits) / 64, 0);
    bucketStarts.assign((size_t(1) << bucketBits) + 1, 0);
    visited = count;
    if (count == 0)
        return;

    // Windows are numbered from indexStart.
    std::vector<std::uint64_t> hashes(static_cast<size_t>(count));
    RollingHash hash(newer, windowLength, indexStart);
    for (int position = 0; position < count; ++position, hash.advance()) {
        const std::uint64_t value = hash.value();
        hashes[size_t(position)] = value;
        ++bucketStarts[bucketOf(value) + 1];
        const size_t bit = filterBit(value);
        filter[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
    for (size_t bucket = 1; bucket < bucketStarts.size(); ++bucket)
        bucketStarts[bucket] += bucketStarts[bucket - 1];
    // Each bucket is filled from its end backwards with the windows from the last one, so
    // it lists them by ascending position and its start is where the filling stops.
    windows.resize(size_t(count));
    std::vector<int> &ends = bucketStarts;
    // The rotation turns starts into ends. With three buckets holding 2, 0 and 1 windows, 0,2,2,3
    // becomes 2,2,3,3, and the filling lowers it to 0,2,2,3 again.
    std::rotate(ends.begin(), ends.begin() + 1, ends.end());
    ends.back() = count;
    for (int position = count - 1; position >= 0; --position) {
        const std::uint64_t value = hashes[size_t(position)];
        windows[size_t(--ends[bucketOf(value)])] = Window{tagOf(value), indexStart + position};
    }
}

size_t WindowIndex::filterBit(std::uint64_t hash) const
{
    return size_t((hash * mixer) >> filterShift);
}

// A clear bit proves that the window is absent; a set one may stem from another window.
bool WindowIndex::mayHold(std::uint64_t hash) const
{
    const size_t bit = filterBit(hash);
    return (filter[bit / 64] >> (bit % 64)) & 1;
}

bool WindowIndex::sameWindow(int olderAt, int newerAt) const
{
    return std::memcmp(older.data() + olderAt, newer.data() + newerAt, size_t(length) * sizeof(QChar)) == 0;
}

bool WindowIndex::matchInBucket(int olderAt, std::uint64_t hash, int newerStart, int lastNewer, int &newerAt) const
{
    const size_t bucket = bucketOf(hash);
    const Window *end = windows.data() + bucketStarts[bucket + 1];
    const Window *at = std::lower_bound(windows.data() + bucketStarts[bucket], end, newerStart,
                                        [](const Window &window, int position) { return window.position < position; });
    for (; at != end && at->position <= lastNewer; ++at) {
        ++visited;
        // Different windows can share a tag, so the characters decide. Without a match newerAt
        // keeps its value.
        if (at->tag == tagOf(hash) && sameWindow(olderAt, at->position)) {
            newerAt = at->position;
            return true;
        }
    }
    return false;
}

bool WindowIndex::firstMatch(int olderStart, int olderEnd, int newerStart, int newerEnd, int &olderAt,
                             int &newerAt) const
{
    const int lastNewer = newerEnd - length;
    const int lastOlder = olderEnd - length;
    // A window length of zero or less leaves the index empty, so it ends here too.
    if (lastNewer < newerStart || lastOlder < olderStart || windows.empty())
        return false;
    RollingHash hash(older, length, olderStart);
    for (int s = olderStart; s <= lastOlder; ++s, hash.advance()) {
        ++visited;
        if (mayHold(hash.value()) && matchInBucket(s, hash.value(), newerStart, lastNewer, newerAt)) {
            olderAt = s;
            return true;
        }
    }
    return false;
}
