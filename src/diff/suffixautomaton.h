#ifndef TAVIK_SUFFIXAUTOMATON_H
#define TAVIK_SUFFIXAUTOMATON_H

#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// The suffix automaton of one text: the smallest automaton that accepts every substring
// of the text. Each state stands for the substrings that end at the same set of
// positions; it knows the longest of them, its suffix link and where its strings first
// end. The storage is kept from one build to the next.
class SuffixAutomaton
{
public:
    SuffixAutomaton();

    void build(QStringView text);

    static constexpr int root = 0;
    // The state reached from state by the character, or -1.
    int next(int state, char16_t c) const
    {
        const int code = codeOf(c);
        return code < 0 ? -1 : target(state, code);
    }
    // Whether the character occurs in the text at all.
    bool hasCharacter(char16_t c) const { return codeOf(c) >= 0; }
    // Length of the longest string of the state.
    int length(int state) const { return states[size_t(state)].length; }
    // The state of the longest suffix that ends at more positions; -1 for the root.
    int link(int state) const { return states[size_t(state)].link; }
    // The end (exclusive) of the first occurrence of the state's strings in the text.
    int firstEnd(int state) const { return states[size_t(state)].firstEnd; }
    // The state holding the suffix of the given length of the state's longest string.
    int ancestorOfLength(int state, int length) const;
    // The links followed by ancestorOfLength since the automaton was made.
    qint64 linksFollowed() const { return followed; }

private:
    struct State
    {
        int length;
        int link;
        int firstEnd;
        int firstEdge; // in the hashed form: the list of the state's character codes
    };
    struct Edge
    {
        int code;
        int nextEdge;
    };

    int codeOf(char16_t c) const { return stamps[c] == stamp ? codes[c] : -1; }
    void numberCharacters(QStringView text);

    // Transitions by character code: a row of alphabetSize targets per state while that
    // fits, otherwise an open-addressing table keyed by state and code.
    int target(int state, int code) const
    {
        return dense ? rows[size_t(state) * alphabetSize + size_t(code)] : hashedTarget(state, code);
    }
    void setTarget(int state, int code, int target);
    void copyTransitions(int from, int to);
    int hashedTarget(int state, int code) const;
    size_t findSlot(std::uint64_t key) const;

    int addState(int length, int link, int firstEnd);
    void extend(int code, int end);

    std::vector<State> states;
    std::vector<std::uint32_t> stamps;
    std::vector<std::uint16_t> codes;
    std::uint32_t stamp = 0;
    size_t alphabetSize = 0;

    bool dense = true;
    // Grown as needed and never cleared as a whole: each state fills its own row.
    std::unique_ptr<int[]> rows;
    size_t rowCapacity = 0;
    std::vector<Edge> edges;
    std::vector<std::uint64_t> keys;
    std::vector<int> targets;
    size_t mask = 0;
    int shift = 0;
    int last = 0;
    mutable qint64 followed = 0;
};

#endif
