#pragma once
// The voice classes of game.ini: section "音声" lists the classes (speakers) with whether
// their voices play, section "テスト音声" the voices the settings dialog's test button
// picks from. A class's index is its position in the file.
#include "base/ScanString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sound {

struct VoiceClass {
    ScanString name;
    bool enabled = false;
};

struct VoiceClassTable {
    std::vector<VoiceClass> classes;
    std::vector<ScanString> testVoices;

    // The index a voice of this class plays under: the first entry of that name, else the
    // entry "その他"; -1 when that entry is disabled or there is none.
    int32_t playableIndex(std::string_view className) const;
};

// Reads both sections from the text of game.ini (code-page bytes, CR and/or LF line ends).
// Table lines: "\n", "\t" and "\0" become a line feed, a tab and nothing, then the line
// splits at tabs, "=" and spaces into the class name and a number (1 enables it). Test
// lines: the first field before a tab or space. Lines starting with "'" are comments.
VoiceClassTable readVoiceClasses(std::string_view gameIni);

} // namespace sound
