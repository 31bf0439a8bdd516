#pragma once
// The settings-file dialect of game.ini, SYSTEM.INI and the layout files.
//
// The file is byte text in the game's code page, read whole (resource/SettingsFile.h opens
// one through the resource stream) and searched per request:
//  - lines end at CR LF or at a bare LF; a line starting with "[" is a section header whose
//    name runs to the first "]" (or the line end); a line starting with "'" is a comment;
//    empty lines are skipped;
//  - in other lines "\n" and "\t" become a line feed and a tab; leading tabs are skipped; the
//    key runs to the first tab or "="; the value starts after the following run of tabs,
//    spaces and "=" and runs to the next tab or the line end;
//  - sections and keys match without regard to ASCII case; an empty value counts as missing;
//  - a header that does not match makes the search jump to the next "[" in the text; lines
//    before the first header belong to every section;
//  - each search starts where the previous one found its key (at that section's header) and
//    wraps around once, so reading the keys of one section in order is cheap.
#include "base/ScanString.h"

#include <cstdint>
#include <string_view>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string_view text) : m_text(text) {}

    void setText(std::string_view text);
    bool empty() const { return m_text.empty(); }
    const ScanString& text() const { return m_text; }

    // The value, or an empty string when the key is missing (or its value is empty).
    ScanString get(std::string_view section, std::string_view key);
    // The value read with the number-from-text rule; an empty value reads as 0.
    int32_t getNumber(std::string_view section, std::string_view key);
    // The same with UTF-8 section and key names (the engine's literals), converted once to
    // the game's code page.
    ScanString getUtf8(std::string_view section, std::string_view key);

    // Where the next search starts (a byte offset into the text).
    size_t cursor() const { return m_cursor; }

private:
    ScanString m_text;
    size_t m_cursor = 0;
};
