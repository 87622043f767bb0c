/*
 * Builds the automaton in one pass, adding a state for each character and splitting an existing
 * state where its strings no longer end at the same positions. Characters are first numbered by
 * appearance, and the size of that alphabet decides whether transitions lie in rows or in a hash
 * table. The rest of the code reaches them through target and setTarget, whichever form is in use.
 */
#include "diff/suffixautomaton.h"

#include <algorithm>

namespace {

// A key is a state number shifted by 16 bits plus a code, so it never has all bits set.
constexpr std::uint64_t emptyKey = ~std::uint64_t(0);
// Rows of targets are used up to this many entries (a quarter of a gigabyte would be far
// too much; this is 64 MB).
constexpr size_t denseLimit = size_t(16) << 20;

} // namespace

SuffixAutomaton::SuffixAutomaton() : stamps(65536, 0), codes(65536, 0) {}

void SuffixAutomaton::numberCharacters(QStringView text)
{
    // A new stamp makes all earlier codes invalid without clearing the table. When the counter
    // wraps to 0, old stamps could match again, so they are reset.
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    alphabetSize = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (stamps[u] != stamp) {
            stamps[u] = stamp;
            codes[u] = std::uint16_t(alphabetSize++);
        }
    }
}

void SuffixAutomaton::build(QStringView text)
{
    numberCharacters(text);
    const size_t length = size_t(text.size());
    const size_t maxStates = 2 * length + 1;
    states.clear();
    states.reserve(maxStates);
    // An alphabet of 100 allows 167772 states in rows, enough for 83885 characters. Testing for 0
    // first avoids a division by zero on empty text.
    dense = alphabetSize == 0 || maxStates <= denseLimit / alphabetSize;
    if (dense) {
        if (rowCapacity < maxStates * alphabetSize) {
            rowCapacity = maxStates * alphabetSize;
            rows.reset(new int[rowCapacity]);
        }
    } else {
        edges.clear();
        edges.reserve(2 * length);
        size_t capacity = 16;
        int bits = 4;
        // The table stays larger than the number of transitions, at most about three per
        // character, so probing meets an empty slot. A length of 100 needs 416 slots and gets 512,
        // with 9 bits and a shift of 55.
        while (capacity < 4 * length + 16) {
            capacity *= 2;
            ++bits;
        }
        keys.assign(capacity, emptyKey);
        targets.resize(capacity);
        mask = capacity - 1;
        shift = 64 - bits;
    }

    last = addState(0, -1, 0);
    for (size_t i = 0; i < length; ++i)
        extend(codes[text[qsizetype(i)].unicode()], int(i) + 1);
}

int SuffixAutomaton::ancestorOfLength(int state, int length) const
{
    while (link(state) >= 0 && this->length(link(state)) >= length) {
        state = link(state);
        ++followed;
    }
    return state;
}

size_t SuffixAutomaton::findSlot(std::uint64_t key) const
{
    size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
    while (keys[slot] != key && keys[slot] != emptyKey)
        slot = (slot + 1) & mask;
    return slot;
}

int SuffixAutomaton::hashedTarget(int state, int code) const
{
    const size_t slot = findSlot((std::uint64_t(state) << 16) | std::uint64_t(code));
    return keys[slot] == emptyKey ? -1 : targets[slot];
}

void SuffixAutomaton::setTarget(int state, int code, int target)
{
    if (dense) {
        rows[size_t(state) * alphabetSize + size_t(code)] = target;
        return;
    }
    const std::uint64_t key = (std::uint64_t(state) << 16) | std::uint64_t(code);
    const size_t slot = findSlot(key);
    // Only a new key joins the state's list; redirecting a transition must not list its code
    // twice.
    if (keys[slot] == emptyKey) {
        keys[slot] = key;
        edges.push_back(Edge{code, states[size_t(state)].firstEdge});
        states[size_t(state)].firstEdge = int(edges.size()) - 1;
    }
    targets[slot] = target;
}

void SuffixAutomaton::copyTransitions(int from, int to)
{
    if (dense) {
        std::copy_n(rows.get() + size_t(from) * alphabetSize, alphabetSize, rows.get() + size_t(to) * alphabetSize);
        return;
    }
    // setTarget appends to edges and may move them, so the walk goes by index.
    for (int edge = states[size_t(from)].firstEdge; edge >= 0; edge = edges[size_t(edge)].nextEdge)
        setTarget(to, edges[size_t(edge)].code, hashedTarget(from, edges[size_t(edge)].code));
}

int SuffixAutomaton::addState(int length, int link, int firstEnd)
{
    states.push_back(State{length, link, firstEnd, -1});
    const int state = int(states.size()) - 1;
    // The row may hold targets from an earlier build.
    if (dense)
        std::fill_n(rows.get() + size_t(state) * alphabetSize, alphabetSize, -1);
    return state;
}

void SuffixAutomaton::extend(int code, int end)
{
    const int current = addState(length(last) + 1, -1, end);
    int p = last;
    last = current;
    while (p >= 0 && target(p, code) < 0) {
        setTarget(p, code, current);
        p = link(p);
    }
    if (p < 0) {
        states[size_t(current)].link = root;
        return;
    }
    const int q = target(p, code);
    if (length(p) + 1 == length(q)) {
        states[size_t(current)].link = q;
        return;
    }
    // State q also holds longer strings that do not end here, so the shorter ones move to a clone,
    // which keeps q's first end. In "abb", the second "b" splits "b", now ending at 2 and 3, from
    // "ab", which ends only at 2.
    const int clone = addState(length(p) + 1, link(q), firstEnd(q));
    copyTransitions(q, clone);
    // Every state on the suffix path that went to q by this character now goes to the clone.
    for (; p >= 0 && target(p, code) == q; p = link(p))
        setTarget(p, code, clone);
    states[size_t(q)].link = clone;
    states[size_t(current)].link = clone;
}
