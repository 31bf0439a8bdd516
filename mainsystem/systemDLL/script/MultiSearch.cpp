/*
 * Builds a state machine from the patterns and runs a text through it with one table lookup per
 * byte. build first makes a trie, then fills its missing transitions from shorter suffixes. search
 * relies on that full table, so it must not follow a build that answered false.
 */
#include "script/MultiSearch.h"

#include <queue>

namespace script {

namespace {
constexpr uint32_t kNone = UINT32_MAX;
}

bool MultiSearch::build(const std::vector<std::string>& patterns, size_t maxStates) {
    m_next.assign(256, kNone);
    m_output.assign(1, -1);
    m_length.clear();
    m_longest = 0;
    // The trie.
    for (uint32_t p = 0; p < patterns.size(); ++p) {
        const std::string& pattern = patterns[p];
        m_length.push_back(static_cast<uint32_t>(pattern.size()));
        m_longest = std::max(m_longest, pattern.size());
        uint32_t state = 0;
        for (unsigned char c : pattern) {
            uint32_t& next = m_next[size_t(state) * 256 + c];
            if (next == kNone) {
                if (m_output.size() >= maxStates)
                    return false;
                next = static_cast<uint32_t>(m_output.size());
                m_output.push_back(-1);
                m_next.resize(m_next.size() + 256, kNone);
            }
            // Read again from the table: the resize may have moved it and left the reference next
            // dangling.
            state = m_next[size_t(state) * 256 + c];
        }
        // An empty pattern gets no output, as it would end at the root, state 0.
        if (!pattern.empty() && m_output[state] < 0)
            m_output[state] = static_cast<int32_t>(p); // equal patterns: the first stands for all
    }
    // Failure links turned into a full transition table, breadth first.
    const size_t states = m_output.size();
    std::vector<uint32_t> fail(states, 0);
    m_outLink.assign(states, kNone);
    std::queue<uint32_t> queue;
    for (unsigned c = 0; c < 256; ++c) {
        uint32_t& next = m_next[c];
        if (next == kNone) {
            next = 0;
        } else {
            fail[next] = 0;
            queue.push(next);
        }
    }
    while (!queue.empty()) {
        uint32_t state = queue.front();
        queue.pop();
        uint32_t f = fail[state];
        // The failure state stands for a shorter text and was completed earlier, so its row and
        // link can be used here. With the patterns "she" and "he", the state for "she" links to
        // the one for "he".
        m_outLink[state] = m_output[f] >= 0 ? f : m_outLink[f];
        for (unsigned c = 0; c < 256; ++c) {
            uint32_t& next = m_next[size_t(state) * 256 + c];
            if (next == kNone) {
                next = m_next[size_t(f) * 256 + c];
            } else {
                fail[next] = m_next[size_t(f) * 256 + c];
                queue.push(next);
            }
        }
    }
    return true;
}

void MultiSearch::search(std::string_view text,
                         const std::function<bool(uint32_t pattern, size_t start)>& found) const {
    if (m_output.empty())
        return;
    uint32_t state = 0;
    const uint32_t* next = m_next.data();
    for (size_t i = 0; i < text.size(); ++i) {
        state = next[size_t(state) * 256 + static_cast<unsigned char>(text[i])];
        for (uint32_t s = m_output[state] >= 0 ? state : m_outLink[state]; s != kNone; s = m_outLink[s]) {
            uint32_t p = static_cast<uint32_t>(m_output[s]);
            // In the text "she" both "she" and "he" end at i = 2; "he" has length 2 and so starts
            // at 1.
            if (!found(p, i + 1 - m_length[p]))
                return;
        }
    }
}

} // namespace script
