#pragma once
// Settings files of the game read through the resource stream, so that they may also be
// members of its package archives.
#include "base/IniFile.h"

#include <string_view>

namespace resource {

// Reads the whole file into `file`; false (and an empty text) when it cannot be opened.
[[nodiscard]] bool openIniFile(IniFile& file, std::string_view name);

// Opens a settings file of the game as named in the game folder, and when that fails in the
// data folder (the dataFolder value, "data\\" by default). False when neither opens.
[[nodiscard]] bool openGameSettingsFile(IniFile& file, std::string_view name, std::string_view dataFolder);

} // namespace resource
