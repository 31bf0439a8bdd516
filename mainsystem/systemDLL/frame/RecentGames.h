#pragma once
// The games vnplay has played, for the game chooser: kept in the user's config folder
// ($XDG_CONFIG_HOME/vnplay/recent-games, ~/.config when the variable is unset) as UTF-8
// lines "LAST PLAYED<TAB>FOLDER<TAB>NAME", newest first, one line per folder.
#include <optional>
#include <string>
#include <vector>

namespace frame {

struct RecentGame {
    std::string folder;     // absolute host path
    std::string name;       // the game's title from game.ini, in UTF-8
    std::string lastPlayed; // local time, "YYYY-MM-DD HH:MM"
};

inline constexpr size_t MaxRecentGames = 20;

std::string recentGamesPath();
// Newest first; lines that are not three fields are skipped. Empty when there is no file.
std::vector<RecentGame> readRecentGames(const std::string& path = recentGamesPath());
// Puts the game first (an older line of its folder goes), keeps at most MaxRecentGames and
// writes the file through a temporary beside it. False when it could not be written.
bool recordRecentGame(const RecentGame& game, const std::string& path = recentGamesPath());
// The current local time in the form of RecentGame::lastPlayed.
std::string nowForRecentGames();

// The game folder a chosen path stands for: the folder itself when it holds game.ini (in
// any letter case), the folder of a chosen game.ini file; nothing for anything else.
std::optional<std::string> gameFolderOf(const std::string& path);

} // namespace frame
