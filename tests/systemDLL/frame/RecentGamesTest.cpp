/*
 * Exercises the list of recently played games against real files in throwaway folders. Recording
 * and reading go through the same file path, so the tests see what survives a round trip: order,
 * one entry per folder, the upper limit and the handling of damaged lines. Two further tests cover
 * where the list is kept, which depends on environment variables, and how a chosen path is turned
 * into a game folder.
 */
#include "frame/RecentGames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed with its contents at the end of the scope.
struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vn-recent-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of the
        // string.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not leave a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::vector<std::string> folders(const std::vector<frame::RecentGame>& games) {
    std::vector<std::string> out;
    for (const frame::RecentGame& g : games)
        out.push_back(g.folder);
    return out;
}

} // namespace

TEST(RecentGames, NewestFirstOnePerFolderAtMostTwenty) {
    TempFolder t;
    // The vnplay folder does not exist yet: reading must give an empty list, and the first
    // recording must create the folder.
    const std::string file = (t.path / "vnplay" / "recent-games").string();
    EXPECT_TRUE(frame::readRecentGames(file).empty());
    ASSERT_TRUE(frame::recordRecentGame({"/games/a", "星の庭", "2026-12-20 10:00"}, file));
    ASSERT_TRUE(frame::recordRecentGame({"/games/b", "星之庭", "2026-12-20 11:00"}, file));
    // Recording /games/a again moves it to the front and replaces its name and time instead of
    // adding a second entry.
    ASSERT_TRUE(frame::recordRecentGame({"/games/a", "星の庭 2", "2026-12-21 09:30"}, file));
    const std::vector<frame::RecentGame> games = frame::readRecentGames(file);
    ASSERT_EQ(folders(games), (std::vector<std::string>{"/games/a", "/games/b"}));
    EXPECT_EQ(games[0].name, "星の庭 2");
    EXPECT_EQ(games[0].lastPlayed, "2026-12-21 09:30");
    EXPECT_EQ(games[1].name, "星之庭");

    // The times are equal, so the order can only come from the order of recording. Of n0 to n29
    // the last twenty stay, n29 down to n10, and a and b drop out.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(frame::recordRecentGame({"/games/n" + std::to_string(i), "n", "2026-12-21 10:00"}, file));
    const std::vector<frame::RecentGame> many = frame::readRecentGames(file);
    ASSERT_EQ(many.size(), frame::MaxRecentGames);
    EXPECT_EQ(many.front().folder, "/games/n29");
    EXPECT_EQ(many.back().folder, "/games/n10");
}

TEST(RecentGames, DamagedLinesAndUnstorableFieldsAreLeftOut) {
    TempFolder t;
    const std::string file = (t.path / "recent-games").string();
    // Only the lines for a and c have exactly three fields with a folder filled in. The last one
    // also shows that a CR LF ending is accepted.
    std::ofstream(file) << "# comment\n2026-12-20 10:00\t/games/a\tA\n\nonly one field\n"
                           "2026-12-20\t/games/b\tB\textra\n2026-12-20 10:00\t\tno folder\r\n2026-12-19 08:00\t/games/c\tC\r\n";
    EXPECT_EQ(folders(frame::readRecentGames(file)), (std::vector<std::string>{"/games/a", "/games/c"}));
    // A tab separates the fields, so a folder containing one is refused, while in a name tabs and
    // line breaks turn into spaces.
    EXPECT_FALSE(frame::recordRecentGame({"/games/tab\there", "x", "2026-12-21 10:00"}, file));
    ASSERT_TRUE(frame::recordRecentGame({"/games/d", "two\tparts\nof a name", "2026-12-21 10:00"}, file));
    const std::vector<frame::RecentGame> games = frame::readRecentGames(file);
    // The new entry plus a and c: the refused folder left nothing behind.
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].name, "two parts of a name");
}

TEST(RecentGames, TheFileLivesInTheUsersConfigFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(frame::recentGamesPath(), "/somewhere/config/vnplay/recent-games");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(frame::recentGamesPath(), std::string(home) + "/.config/vnplay/recent-games");
    }
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (saved)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

TEST(RecentGames, AChosenPathIsAGameFolderWhenItHoldsGameIni) {
    TempFolder t;
    fs::create_directories(t.path / "game" / "script");
    // Upper case on purpose: the name has to be found whatever its case, also on a case-sensitive
    // file system.
    std::ofstream(t.path / "game" / "GAME.INI") << "[x]\r\n";
    fs::create_directories(t.path / "empty");
    fs::create_directories(t.path / "folder-named" / "game.ini");
    std::ofstream(t.path / "other.ini") << "";
    const std::string game = (t.path / "game").string();
    // The expected folder is in plain form: a trailing slash, the file name and "script/.." are
    // all reduced to the game folder itself.
    struct Case {
        std::string path;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {game, game},
        {game + "/", game},
        {game + "/GAME.INI", game},
        {game + "/script/..", game},
        {(t.path / "empty").string(), std::nullopt},
        {(t.path / "folder-named").string(), std::nullopt}, // a folder called game.ini is no game.ini
        {(t.path / "other.ini").string(), std::nullopt},
        {(t.path / "missing").string(), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame::gameFolderOf(c.path), c.folder) << c.path;
}
