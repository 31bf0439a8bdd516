/*
 * Keeps the list of played games in a small text file and finds the game folder behind a chosen
 * path. The folder string identifies an entry: recordRecentGame reads the whole list, drops the
 * entry with the same folder, puts the new one in front and replaces the file. gameFolderOf yields
 * paths in one normalized form, which lets repeated plays of a game match.
 */
#include "frame/RecentGames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace frame {

namespace {

namespace fs = std::filesystem;

bool isGameIniName(const fs::path& p) {
    std::string name = p.filename().string();
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of a UTF-8 name can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "game.ini";
}

// A field may hold anything but the separators of the file.
bool storable(const std::string& field) { return field.find_first_of("\t\r\n") == std::string::npos; }

} // namespace

std::string recentGamesPath() {
    fs::path config;
    // A variable that is set but empty counts as unset. With neither variable usable, the list
    // goes under the temporary directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        config = fs::temp_directory_path();
    return (config / "vnplay" / "recent-games").string();
}

std::vector<RecentGame> readRecentGames(const std::string& path) {
    std::vector<RecentGame> games;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos)
            continue;
        // The file's order differs from the struct's: for "T<TAB>/g/a<TAB>A", first is 1 and
        // second is 6, giving folder "/g/a", name "A" and lastPlayed "T".
        RecentGame g{line.substr(first + 1, second - first - 1), line.substr(second + 1), line.substr(0, first)};
        if (g.folder.empty())
            continue;
        games.push_back(std::move(g));
    }
    return games;
}

bool recordRecentGame(const RecentGame& game, const std::string& path) {
    // A separator in the folder or time refuses the entry, since an altered folder would name
    // another place. The name is only shown text, so its separators become spaces instead.
    if (game.folder.empty() || !storable(game.folder) || !storable(game.lastPlayed))
        return false;
    RecentGame entry = game;
    if (!storable(entry.name))
        std::replace_if(entry.name.begin(), entry.name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    std::vector<RecentGame> games = readRecentGames(path);
    // Folders are compared as exact strings, so "/g/a" and "/g/a/" would count as two games.
    std::erase_if(games, [&](const RecentGame& g) { return g.folder == entry.folder; });
    games.insert(games.begin(), entry);
    if (games.size() > MaxRecentGames)
        games.resize(MaxRecentGames);

    std::error_code ec;
    // A failure here is not checked at once; the stream below then cannot open, and the test after
    // the flush returns false.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "# The games vnplay played: last played, folder, name; newest first.\n";
        for (const RecentGame& g : games)
            out << g.lastPlayed << '\t' << g.folder << '\t' << g.name << '\n';
        // Flushing first brings out errors of buffered writes, so a partly written list never
        // replaces the old one.
        out.flush();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string nowForRecentGames() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::optional<std::string> gameFolderOf(const std::string& path) {
    std::error_code ec;
    if (path.empty())
        return std::nullopt;
    // Normalizing works on the text alone: "/g/a/../b/" becomes "/g/b/", keeping its last slash
    // and leaving symbolic links unresolved.
    const fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    if (fs::is_regular_file(p, ec))
        return isGameIniName(p) ? std::optional<std::string>(p.parent_path().string()) : std::nullopt;
    if (!fs::is_directory(p, ec))
        return std::nullopt;
    for (const auto& entry : fs::directory_iterator(p, ec)) {
        if (isGameIniName(entry.path()) && entry.is_regular_file(ec)) {
            std::string folder = p.string();
            // The size test keeps the root "/" from being stripped to an empty string.
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            return folder;
        }
    }
    return std::nullopt;
}

} // namespace frame
