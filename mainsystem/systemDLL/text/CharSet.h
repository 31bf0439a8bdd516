#pragma once
// A set of characters of the code page (the no-start and no-end sets of line breaking).
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

class CharSet {
public:
    CharSet() = default;
    // Every character of the code-page text.
    explicit CharSet(std::string_view text);
    bool contains(uint32_t code) const;
    bool empty() const { return m_codes.empty(); }

private:
    std::vector<uint32_t> m_codes; // sorted
};

// The sets a box gets when it is restored from a saved game (and the backlog's, which has
// more no-start characters), in the game's code page.
CharSet builtInNoStart();
CharSet builtInNoEnd();
CharSet backlogNoStart();

} // namespace text
