#pragma once
// The state fontshim keeps for the process: the face and character set fonts get (read from
// font.ini when the library loads) and the game window it has taken over.
#include <filesystem>
#include <string>

namespace fontshim {

inline constexpr uint16_t CommandChooseFont = 40023;
inline constexpr uint16_t CommandSettings = 40013;
// Japanese fonts (charset 128) become simplified-Chinese ones unless font.ini says otherwise
// or the game is Japanese (code page 932), where they stay Japanese.
inline constexpr int DefaultReplacementCharset = 134;

// The current face in the ANSI code page: font.ini's or the player's; without one "宋体",
// or a Japanese gothic face ("ＭＳ Ｐゴシック", IPA or Noto CJK JP through the platform's
// aliases) when the game is Japanese. The code page is looked at on every call: it is set
// by the engine after the library has loaded.
std::string currentFace();
// The character set that replaces 128: font.ini's FONT_charset, else 134 (128 under 932).
int replacementCharset();
// The player's choice: it becomes the current face and is written to font.ini. False when
// the file could not be written (the face is taken all the same).
bool chooseFace(const std::string& face);
// Reads font.ini of the folder (what loading the library does for the current folder).
void readSettingsOf(const std::filesystem::path& folder);

} // namespace fontshim
