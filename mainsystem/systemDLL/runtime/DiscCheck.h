#pragma once
// DISC and the disc check: a game that spans several discs names the disc the next script
// needs; the disc is there when its marker file "<game name>_<disc>.INI" opens (quietly,
// on disk or in an archive of the game or a data folder). While it is missing the player is
// asked to insert it, with Retry and Cancel; Cancel quits the game.
#include "base/ScanString.h"

#include <string_view>

class OCGame;

namespace runtime {

// The disc check for `disc` (empty: the current disc name); nothing when that is empty.
// Throws exitException when the player cancels. Script thread.
void discCheck(OCGame& game, std::string_view disc);
// The disc check in the form the saved-game loader uses: for the current disc name.
inline void discCheck(OCGame& game) { discCheck(game, {}); }

// DISC name="...": the disc check, then the name becomes the current disc name (written
// into every saved game).
void discTag(OCGame& game, const ScanString& text);

} // namespace runtime
