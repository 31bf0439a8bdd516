/*
 * Turns batches of debugger reports into the state a window can show: a capped tag log, a variable
 * table and the scene. apply() handles a batch in order, converting its text to UTF-8, and returns
 * a Changes record saying which parts to refresh. Variables are found through an index from
 * prefixed, case-folded name to row number, which has to be rebuilt whenever rows move.
 */
#include "DebugState.h"

#include "TextCodec.h"

#include <algorithm>

namespace debugger {

namespace {

// Folds ASCII letters only. Names arrive already in UTF-8, where the bytes of other characters are
// 0x80 or above and so pass through unchanged.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string tagName(std::string_view text) {
    if (text.empty() || text.front() != '<')
        return {};
    // Starts past the '<' and stops at a blank, '>' or the end of the text: "</B>" gives "/B", and
    // an unclosed "<BG" still gives "BG".
    size_t end = 1;
    while (end < text.size() && text[end] != ' ' && text[end] != '>' && text[end] != '\t' && text[end] != '\r' &&
           text[end] != '\n')
        ++end;
    return std::string(text.substr(1, end - 1));
}

DebugState::Changes DebugState::apply(const std::deque<Report>& reports) {
    Changes changes;
    for (const Report& r : reports) {
        switch (r.kind) {
        case ReportKind::Code:
            // The number keeps counting through trims and resets, and the title is the one in
            // force at this point of the batch.
            m_tags.push_back(TagRow{++m_tagCount, r.number, toUtf8(r.first, m_codePage), m_title});
            ++changes.tagsAdded;
            break;
        case ReportKind::Reg:
            setVariable(toUtf8(r.first, m_codePage), toUtf8(r.second, m_codePage), r.number != 0, changes);
            break;
        case ReportKind::Title:
            m_title = toUtf8(r.first, m_codePage);
            changes.title = true;
            break;
        case ReportKind::Background:
            m_background = toUtf8(r.first, m_codePage);
            changes.scene = true;
            break;
        case ReportKind::Bustup:
            // Reports for slots 5 and up are ignored.
            if (r.number < BustupSlots) {
                m_bustups[r.number] = toUtf8(r.first, m_codePage);
                changes.scene = true;
            }
            break;
        case ReportKind::Glass:
            m_glass = {toUtf8(r.first, m_codePage), toUtf8(r.second, m_codePage), toUtf8(r.third, m_codePage)};
            changes.scene = true;
            break;
        case ReportKind::Reset: {
            // The scene starts afresh and so does the game in progress: its work variables
            // go (the globals stay, and are reported again by a new game).
            clearScene();
            changes.scene = true;
            // Moves globals to the front in their existing order; the variables from firstWork on
            // are the ones to drop.
            const auto firstWork = std::stable_partition(m_variables.begin(), m_variables.end(),
                                                         [](const VariableRow& v) { return v.global; });
            if (firstWork != m_variables.end()) {
                m_variables.erase(firstWork, m_variables.end());
                // Removing rows shifts later ones: of global A, work x, global B, B moves from row
                // 2 to 1. Only globals remain, hence the single prefix.
                m_index.clear();
                for (size_t i = 0; i < m_variables.size(); ++i)
                    m_index.emplace("g:" + folded(m_variables[i].name), i);
                changes.variablesRebuilt = true;
                // Row numbers gathered earlier in this batch refer to the old layout.
                changes.variables.clear();
            }
            break;
        }
        case ReportKind::GameEnded:
            m_ended = true;
            changes.ended = true;
            break;
        }
    }
    if (m_tags.size() > MaxTags) {
        changes.tagsDropped = m_tags.size() - MaxTags;
        m_tags.erase(m_tags.begin(), m_tags.begin() + static_cast<std::ptrdiff_t>(changes.tagsDropped));
        // With 10 rows held and 100050 added, 60 are dropped, 50 of them from this very batch, so
        // only 100000 count as added.
        changes.tagsAdded = std::min(changes.tagsAdded, MaxTags);
    }
    return changes;
}

void DebugState::setVariable(const std::string& name, const std::string& value, bool global, Changes& changes) {
    // A global and a work variable may share a name (the global shadows it): each has its row.
    const std::string key = (global ? "g:" : "w:") + folded(name);
    auto it = m_index.find(key);
    size_t row;
    if (it == m_index.end()) {
        row = m_variables.size();
        m_variables.push_back(VariableRow{name, value, global});
        m_index.emplace(key, row);
    } else {
        row = it->second;
        m_variables[row].value = value;
    }
    // After a rebuild the whole list is read anew, so single rows are no longer noted. Otherwise a
    // variable set twice in a batch is listed twice.
    if (!changes.variablesRebuilt)
        changes.variables.push_back(row);
}

// Leaves the title, the tag log and the ended flag as they are.
void DebugState::clearScene() {
    m_background.clear();
    for (std::string& s : m_bustups)
        s.clear();
    for (std::string& s : m_glass)
        s.clear();
}

} // namespace debugger
