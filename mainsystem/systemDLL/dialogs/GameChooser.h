#pragma once
// The game chooser vnplay opens when it is given no game folder: the recent games, a folder
// typed or picked in a folder dialog (a folder holding game.ini, or a game.ini file), and a
// game folder dropped onto it. An engine dialog like the others, so that the autoplay acts
// "control", "type", "key" and "screenshot" drive it; the acts it takes are the leading ones
// of the run, the rest are the game's.
#include "automation/Autoplay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dialogs {

inline constexpr int32_t GameChooserId = 120;
inline constexpr int32_t ChooserRecentListId = 1001; // rows: the recent games, newest first
inline constexpr int32_t ChooserFolderEditId = 1002; // the folder (or game.ini) to play
inline constexpr int32_t ChooserBrowseId = 1003;     // opens the folder dialog

// Shows the chooser modally on the calling thread (the window thread, a QApplication
// exists) and answers the chosen game folder, or nothing when it was closed. In a headless
// run a chooser left without acts closes and the run fails.
std::optional<std::string> chooseGame(std::vector<frame::Act>& acts, bool headless);

} // namespace dialogs
