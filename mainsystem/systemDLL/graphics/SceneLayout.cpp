/*
 * Fills the two position tables from their layout files and looks names up in them. Both tables
 * share the section names and the search, and differ only in the fields they read.
 */
#include "graphics/SceneLayout.h"

namespace graphics {

namespace {

constexpr int Sections = 10;

ScanString sectionName(int i) { return ScanString::format("ALIGN%d", i); }

// Scans in file order and returns a copy, so the answer stays valid when the table changes later.
template <typename Entry>
std::optional<Entry> findEntry(const std::vector<Entry>& entries, std::string_view name) {
    for (const Entry& e : entries) {
        if (textrules::equalsNoCase(e.name, name))
            return e;
    }
    return std::nullopt;
}

} // namespace

void PositionTable::read(IniFile& file) {
    m_entries.clear();
    // A section without a name is skipped and does not end the loop: if ALIGN3 has none, ALIGN4 is
    // still read.
    for (int i = 0; i < Sections && !file.empty(); ++i) {
        const ScanString section = sectionName(i);
        AlignEntry e;
        e.x = file.getNumber(section, "alignX");
        e.y = file.getNumber(section, "alignY");
        e.name = file.get(section, "alignname");
        if (!e.name.empty())
            m_entries.push_back(std::move(e));
    }
}

std::optional<AlignEntry> PositionTable::find(std::string_view name) const {
    return findEntry(m_entries, name);
}

// The result is a copy, so changing it does not move the position. An added name stays until the
// next read.
AlignEntry PositionTable::lookupOrAdd(std::string_view name) {
    if (std::optional<AlignEntry> e = find(name))
        return *e;
    m_entries.push_back(AlignEntry{ScanString(name), 0, 0});
    return m_entries.back();
}

void FaceTable::read(IniFile& file) {
    m_entries.clear();
    for (int i = 0; i < Sections && !file.empty(); ++i) {
        const ScanString section = sectionName(i);
        FaceEntry e;
        e.left = file.getNumber(section, "Left");
        e.top = file.getNumber(section, "Top");
        e.box = file.getNumber(section, "message");
        e.name = file.get(section, "alignname");
        if (!e.name.empty())
            m_entries.push_back(std::move(e));
    }
}

std::optional<FaceEntry> FaceTable::find(std::string_view name) const {
    return findEntry(m_entries, name);
}

} // namespace graphics
