#pragma once
// How the bare names of scripts become the names ResourceStream opens, the extra data
// folders on optical media, and the candidate lists of randomly chosen sounds.
//
// Resource folders (script, picture, data, music, effect, voice, movie) are strings ending
// in a backslash, relative to the game folder; the game state holds them and passes them in.
#include "base/ScanString.h"
#include "resource/ResourceStream.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resource {

// The extension wildcard every composed picture, sound and movie name ends in.
inline constexpr std::string_view ExtensionWildcard = ".*";

// The folder defaults of the game state, used until SYSTEM.INI names others.
inline constexpr std::string_view DefaultScriptFolder = "script\\";
inline constexpr std::string_view DefaultPictureFolder = "cg\\";
inline constexpr std::string_view DefaultDataFolder = "data\\";
inline constexpr std::string_view DefaultSoundFolder = "sound\\"; // music, effects, voices
inline constexpr std::string_view DefaultMovieFolder = "mpeg\\";

// A folder value read from a settings file: a backslash is appended unless the value ends
// in one (a trail byte 0x5C of a double-byte character does not count). "" (no key) is the
// game folder itself and stays "", so that a lookup never starts at the file-system root.
ScanString folderValue(std::string_view value);

// folder + name + ".*": how a picture, sound or movie name from a script becomes a stream name.
ScanString compose(std::string_view folder, std::string_view name);
// folder + name + "_a.*": the extra-CG variant of a picture.
ScanString composeExtra(std::string_view folder, std::string_view name);
// Sounds and movies: a name whose last path component already has a dot keeps its own
// extension (folder + name), any other is composed with ".*".
ScanString composeMedia(std::string_view folder, std::string_view name);

// Opens a scene picture: with extraCg the "_a" variant first, then the picture itself.
[[nodiscard]] bool openPicture(ResourceStream& stream, std::string_view folder, std::string_view name,
                               bool extraCg, uint32_t flags = OpenRead);

// Appends every file the pattern finds: the disk first (folder part + "\" + found name, in
// enumeration order); when the disk has none, the members of the archives of the current
// folder whose names begin with the pattern cut at its first "*"; when those give none, the
// same in each data folder in order, stopping at the first that gives any. Answers whether
// anything was appended (the list is unchanged otherwise).
bool listCandidates(std::string_view pattern, std::vector<ScanString>& list);

// The name itself when it exists, else the first data folder + "\" + name that exists.
std::optional<ScanString> resolveOnDataFolders(std::string_view name);

// The data-folder list entries for the optical media mounted now: every iso9660 or udf
// mount point, in descending path order, followed by "\" and dataPath (game.ini DataPath).
// Mount points the code page cannot spell are left out (no engine name could reach them).
std::vector<ScanString> opticalDataFolders(std::string_view dataPath,
                                           const std::string& mountTable = "/proc/self/mounts");
// Appends opticalDataFolders to the data-folder list (start-up, once game.ini is read).
void addOpticalDataFolders(std::string_view dataPath, const std::string& mountTable = "/proc/self/mounts");

} // namespace resource
