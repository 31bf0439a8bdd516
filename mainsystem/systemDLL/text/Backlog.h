#pragma once
// The backlog: the message text the player has seen, as the pieces of script text that
// reached the message window, oldest first. Entries are text chunks as received (inline
// tags included), chunks ending with the key-wait tag "<K>", and page separators "\r\r".
// The recollection viewer walks it back page by page. Only the script thread touches it.
#include "base/ScanString.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace text {

class Backlog {
public:
    static constexpr size_t MaxEntries = 300;

    // One piece that reached the message window: cut at every CR CR (the text before
    // them, then a separator entry) and after every "<K>", the rest as one entry; the
    // oldest entries go while more than MaxEntries remain. Nothing is recorded while the
    // skip-next flag is set; the flag is cleared by the piece it skipped.
    void recordText(std::string_view piece);
    void clearBacklog();

    // After a saved game has been read, the piece that runs again is already recorded.
    void setSkipNext(bool skip) { m_skipNext = skip; }
    bool skipNext() const { return m_skipNext; }

    const std::vector<ScanString>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    // The history a saved game holds (the newest MaxEntries of it).
    void restore(std::vector<ScanString> entries);

    // Where the page that ends before index `end` starts (end is the start of the page
    // shown, or size() for the newest page); 0 when nothing above stops the walk.
    size_t pageStart(size_t end) const;
    // The entries from start to end - 1 joined.
    ScanString pageText(size_t start, size_t end) const;

private:
    void trim();

    std::vector<ScanString> m_entries;
    bool m_skipNext = false;
};

// The page separator entry and the key-wait tag as the backlog stores them.
inline constexpr std::string_view BacklogSeparator = "\r\r";

} // namespace text
