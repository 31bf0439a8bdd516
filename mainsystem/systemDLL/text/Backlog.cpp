#include "text/Backlog.h"

#include <algorithm>

namespace text {

namespace {

// "<K>" (either case) starting at `at`: the key wait, which ends a chunk.
bool keyWaitAt(std::string_view text, size_t at) {
    return at + 2 < text.size() && text[at] == '<' &&
           (text[at + 1] == 'K' || text[at + 1] == 'k') && text[at + 2] == '>';
}

} // namespace

void Backlog::recordText(std::string_view piece) {
    if (m_skipNext) {
        m_skipNext = false;
        return;
    }
    // Neither '\r' nor '<' is ever the second byte of a double-byte character, so a byte
    // scan finds only real ones.
    size_t chunk = 0;
    size_t at = piece.find_first_of("\r<");
    while (at != std::string_view::npos) {
        if (piece[at] == '\r' && at + 1 < piece.size() && piece[at + 1] == '\r') {
            if (at > chunk)
                m_entries.emplace_back(piece.substr(chunk, at - chunk));
            m_entries.emplace_back(BacklogSeparator);
            chunk = at + 2;
            at = piece.find_first_of("\r<", chunk);
        } else if (keyWaitAt(piece, at)) {
            m_entries.emplace_back(piece.substr(chunk, at + 3 - chunk));
            chunk = at + 3;
            at = piece.find_first_of("\r<", chunk);
        } else {
            at = piece.find_first_of("\r<", at + 1);
        }
    }
    if (chunk < piece.size())
        m_entries.emplace_back(piece.substr(chunk));
    trim();
}

void Backlog::clearBacklog() {
    m_entries.clear();
}

void Backlog::restore(std::vector<ScanString> entries) {
    m_entries = std::move(entries);
    trim();
}

void Backlog::trim() {
    // A piece with several page ends adds several entries: the list is cut back to its
    // bound, not by one entry a piece, so that it never grows past it.
    if (m_entries.size() > MaxEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(
                                                                   m_entries.size() - MaxEntries));
}

size_t Backlog::pageStart(size_t end) const {
    end = std::min(end, m_entries.size());
    bool seen = false;   // an entry has been examined
    bool lone = false;   // the entry examined last was exactly one CR
    bool broken = false; // a separator or a key wait has been passed
    for (size_t i = end; i-- > 0;) {
        const std::string_view entry = m_entries[i].view();
        // Only the entry's first CR or '<' tells what it is.
        const size_t at = entry.find_first_of("\r<");
        if (at == std::string_view::npos) {
            lone = false;
        } else if (entry[at] == '\r') {
            if (at + 1 < entry.size() && entry[at + 1] == '\r') {
                if (broken)
                    return i + 1;
                broken = true;
                lone = false;
            } else if (entry.size() == 1) {
                lone = true;
                if (seen)
                    return i + 1;
            }
        } else if (keyWaitAt(entry, at)) {
            // After the key wait and the lone CR that follows it.
            if (lone && broken)
                return i + 2;
            broken = true;
            lone = false;
        }
        seen = true;
    }
    return 0;
}

ScanString Backlog::pageText(size_t start, size_t end) const {
    end = std::min(end, m_entries.size());
    ScanString text;
    for (size_t i = start; i < end; ++i)
        text.append(m_entries[i].view());
    return text;
}

} // namespace text
