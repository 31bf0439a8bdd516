#pragma once
// font.ini in the INI dialect of the engine's settings files: sections in square brackets,
// "'" starts a comment line, a key runs to the first tab or "=", its value follows the run
// of tabs, spaces and "=" and runs to the next tab or the line end; names compare without
// regard to ASCII case; lines before any section belong to every section; an empty value
// counts as absent. Text is bytes in the ANSI code page; lines end in CR LF (a bare LF is
// accepted too).
#include <optional>
#include <string>
#include <string_view>

#define FONTSHIM_TESTING_API __attribute__((visibility("default")))

namespace fontshim::ini {

// Whether two section or key names are the same name: equal bytes with ASCII letters folded.
FONTSHIM_TESTING_API bool sameName(std::string_view a, std::string_view b);

// The value of a key, or nothing when the key is absent or empty.
FONTSHIM_TESTING_API std::optional<std::string> read(std::string_view text,
                                                     std::string_view section,
                                                     std::string_view key);

// The text with the key set to the value: its line replaced where the section has it, a
// line added at the end of the section otherwise, the section added at the end when the
// file has none. Every other line is kept as it was.
FONTSHIM_TESTING_API std::string write(std::string_view text, std::string_view section,
                                       std::string_view key, std::string_view value);

// Whole files. readFile answers nothing for a missing file; writeFile replaces the file
// through a temporary beside it, so a failed write leaves the old file whole.
FONTSHIM_TESTING_API std::optional<std::string> readFile(const std::string& path);
FONTSHIM_TESTING_API bool writeFile(const std::string& path, std::string_view text);

} // namespace fontshim::ini
