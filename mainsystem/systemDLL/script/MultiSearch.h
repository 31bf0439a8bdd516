#pragma once
// Finds every occurrence of any of a set of byte patterns in one pass over a text
// (Aho-Corasick with a full transition table), so that work over many patterns stays
// linear in the text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

class MultiSearch {
public:
    // At most maxStates automaton states (about 1 KiB each); build fails beyond that.
    [[nodiscard]] bool build(const std::vector<std::string>& patterns, size_t maxStates = 1 << 16);

    // Calls found(pattern, start) for every occurrence, overlapping ones included, in the
    // order of their end positions; positions are offsets into text. found answers false
    // to stop early.
    void search(std::string_view text,
                const std::function<bool(uint32_t pattern, size_t start)>& found) const;

    size_t longest() const { return m_longest; }

private:
    std::vector<uint32_t> m_next;      // state * 256 + byte -> state
    std::vector<int32_t> m_output;     // state -> pattern ending here, or -1
    std::vector<uint32_t> m_outLink;   // state -> next state on the suffix chain with an output
    std::vector<uint32_t> m_length;    // pattern -> length
    size_t m_longest = 0;
};

} // namespace script
