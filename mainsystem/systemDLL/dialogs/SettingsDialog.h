#pragma once
// The settings dialog "设定" (dialog 106): a tab control (1005) over one page at a time and
// the close button 2. The pages: 108 basic, 109 text, 110 sound, 114 version information
// (the system report), 115 shortcut keys. A page is made from the current values when its
// tab is chosen and goes when another is chosen or the dialog closes; leaving 108, 109 or
// 110 stores what the page holds and writes the settings store once ("settings<TAB>saved
// <TAB>PAGE" in the trace). Page 108 takes effect only then; the controls of 109 and 110
// take effect at once. The terminology colour's chooser (dialog 10, "颜色") keeps the game's
// 16 custom colours.
//
// This header is toolkit-free: the attach file and the tests reach the dialog through it.
#include <cstdint>

class OCGame;
class QWidget;

namespace dialogs {

class EngineDialog;

inline constexpr int32_t SettingsDialogId = 106;
inline constexpr int32_t SettingsTabsId = 1005;
inline constexpr int32_t ColourChooserId = 10;
// The colour chooser's red, green and blue values (VALUE 0 to 255 each).
inline constexpr int32_t ColourRedId = 706;
inline constexpr int32_t ColourGreenId = 707;
inline constexpr int32_t ColourBlueId = 708;

// The pages, in the order of their tabs.
inline constexpr int32_t SettingsPages[] = {108, 109, 110, 114, 115};

// The maker's web address, the link of page 114.
inline constexpr const char* MakerAddress = "http://korvane.example/";

// The dialog for the game, opened on its first page (window thread).
EngineDialog* makeSettingsDialog(OCGame& game, QWidget* owner);

struct SettingsDialogResult {
    bool opened = false;          // the dialog was made and shown
    bool picturesChanged = false; // shading or ExtraCG differ from before it opened
};

// The settings entry (window thread): the presentation paused, the dialog run modally over
// the game window, the presentation resumed.
SettingsDialogResult runSettingsDialog(OCGame& game);

} // namespace dialogs
