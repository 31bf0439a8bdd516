#pragma once
// The position tables of the scene, read from the layout files at start-up:
//   ALIGN.INI  sections ALIGN0-ALIGN9: alignX, alignY, alignname  -> where bust-ups stand
//   FACE.INI   sections ALIGN0-ALIGN9: Left, Top, message, alignname -> where faces sit,
//              and the message box each belongs to
// Names compare without case; the first section with a name wins.
#include "base/IniFile.h"
#include "base/ScanString.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace graphics {

struct AlignEntry {
    ScanString name;
    int32_t x = 0;
    int32_t y = 0;
};

class PositionTable {
public:
    // Replaces the table with the sections of ALIGN.INI (an empty file: an empty table).
    void read(IniFile& file);
    std::optional<AlignEntry> find(std::string_view name) const;
    // The offset of a position name; a name not in the table is added with (0, 0).
    AlignEntry lookupOrAdd(std::string_view name);
    const std::vector<AlignEntry>& entries() const { return m_entries; }

private:
    std::vector<AlignEntry> m_entries;
};

struct FaceEntry {
    ScanString name;
    int32_t left = 0;
    int32_t top = 0;
    int32_t box = 0; // the message box number
};

class FaceTable {
public:
    void read(IniFile& file);
    std::optional<FaceEntry> find(std::string_view name) const;
    const std::vector<FaceEntry>& entries() const { return m_entries; }

private:
    std::vector<FaceEntry> m_entries;
};

} // namespace graphics
