#pragma once
// The click wait: the message window's wait for the player at the end of a page and at K,
// also used by the picture gallery. It shows the wait cursor, offers the shown choice
// items as buttons, and blocks in the selection wait until a click, a key, a picked
// button, the time limit or auto-advance ends it. A term link picked during the wait opens
// its explanation in the term box and the wait goes on; a jump choice is carried out.
#include "base/ScanString.h"

#include <cstdint>
#include <optional>

class OCGame;

namespace runtime {

inline constexpr int32_t NoTimeLimit = -1;

// The generic wait of WAIT and of the sound tags: skip mode returns at once; otherwise the
// selection wait runs until the time limit (NoTimeLimit: none), a click or key when keySkip
// is set, the end of the voice (sync) or of the sound effect (effect), or a picked item.
// The recollection result opens the backlog and a picked text link shows its file, and the
// wait goes on; a picked jump is carried out. Throws exitException and loadException.
void genericWait(OCGame& game, int32_t timeLimitMs, bool keySkip, bool sync, bool effect);

// Answers 1 when the player picked a jump during the wait (the jump has been carried
// out), otherwise 0. Throws exitException and loadException out of the selection wait.
int32_t clickWait(OCGame& game, int32_t timeLimitMs = NoTimeLimit);

// The explanation of a term link: the text of the file the link names in the script
// folder (".*" added when the name has no '.'), its line ends as CR; none when no file
// opens (nothing is then shown and the wait goes on).
std::optional<ScanString> termText(OCGame& game, const ScanString& href);

// The selection object made ready for a wait (nothing chosen yet), and closed after one
// (no buttons, no highlight); shared with the other waits of the runtime.
void prepareSelection(OCGame& game);
void closeSelection(OCGame& game);

} // namespace runtime
