#pragma once
// The name entry "请输入姓名" (dialog 113): the family name in edit 1006 under "姓", the given
// name in edit 1007 under "名", "默认设置" (1008) putting back the names the dialog opened
// with, and the default button "确认" (1). Each edit takes at most its limit in bytes of the
// game's code page (6: three double-byte characters), however the text arrives (keys, the
// desktop's input method, a paste); characters the code page cannot hold are refused, and
// the dialog says why in a short note under the edits.
//
// This header is toolkit-free: the attach file and the tests reach the dialog through it.
#include "base/ScanString.h"

#include <cstdint>

class OCGame;

namespace dialogs {

inline constexpr int32_t NameDialogId = 113;
inline constexpr int32_t FamilyNameEditId = 1006;
inline constexpr int32_t GivenNameEditId = 1007;
inline constexpr int32_t DefaultNamesButtonId = 1008;
// What the window's close ends the dialog with (Escape ends it with IdCancel).
inline constexpr int32_t NameDialogClosed = -1;

// The names the entry with defaults always opens with.
inline constexpr const char* DefaultFamilyNameUtf8 = "Ibiku";
inline constexpr const char* DefaultGivenNameUtf8 = "Tomaru";

// The two names (engine text in the game's code page) and their limits in bytes.
struct NameRecord {
    ScanString first; // the family name, edit 1006
    int32_t firstLimit = 6;
    ScanString second; // the given name, edit 1007
    int32_t secondLimit = 6;
};

enum class NameDialogEnd {
    Confirmed, // "确认" or Enter: the record holds the edited names
    Kept,      // Escape, the window's close: the record is as it was
    Quit,      // the quit request ended the wait: the record is as it was
};

// Runs dialog 113 modally over the game window with the record; from the window thread or
// the script thread (which waits for it as a wait for the player).
NameDialogEnd runNameDialog(OCGame& game, NameRecord& record);

} // namespace dialogs
