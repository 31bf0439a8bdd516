#pragma once
// The game's system data on disk: the save folder, and save.dat, sys01.dat and sys02.dat
// read at start-up and written after every slot save, at the end of the script and at
// shut-down (runtime hooks loadPersistentData and savePersistentData).
//
// The save folder is "SAVE" in the game folder (the current folder). When that cannot be
// written (a mounted disc, a system folder) it is $XDG_DATA_HOME/korvane/<game name>/SAVE,
// for reading as for writing. It is decided once, at the first read or write.
#include <string>
#include <string_view>

class OCGame;

namespace runtime {

// The save folder for a game folder and a game name (UTF-8): gameFolder/SAVE (an existing
// one in any letter case) when it can be written or created, else the per-user folder.
std::string chooseSaveFolder(const std::string& gameFolder, std::string_view gameNameUtf8);
// The game's save folder, decided on the first call.
const std::string& saveFolder(OCGame& game);
// The host path of a file of the save folder: an existing spelling in any letter case
// (saves copied from Windows), else the name as given.
std::string saveFilePath(const std::string& folder, std::string_view fileName);

// A file of the save folder that could not be written (errno rc): said on stderr, raised as
// the engine's OCErrorException.
[[noreturn]] void writeFailed(const std::string& path, int rc);

// Read system data: save.dat when it exists; sys01.dat and sys02.dat when its version is 4
// or more. A damaged file ends the reading quietly; what was read stays.
void readSystemData(OCGame& game);
// Write system data: the current script's read flags into the store, then save.dat,
// sys01.dat, sys02.dat, each replacing the old file atomically. A file that cannot be
// written raises OCErrorException and keeps the earlier file.
void writeSystemData(OCGame& game);

// Fills the runtime hooks loadPersistentData and savePersistentData.
void attachPersistentData(OCGame& game);

} // namespace runtime
