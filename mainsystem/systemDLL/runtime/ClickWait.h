#pragma once
// The click wait: the message window's wait for the player at the end of a page and at K,
// also used by the picture gallery. It shows the wait cursor, offers the shown choice
// items as buttons, and blocks in the selection wait until a click, a key, a picked
// button, the time limit or auto-advance ends it. A term link picked during the wait opens
// its explanation in the term box and the wait goes on; a jump choice is carried out.
#include <cstdint>

class OCGame;

namespace runtime {

inline constexpr int32_t NoTimeLimit = -1;

// Answers 1 when the player picked a jump during the wait (the jump has been carried
// out), otherwise 0. Throws exitException and loadException out of the selection wait.
int32_t clickWait(OCGame& game, int32_t timeLimitMs = NoTimeLimit);

// The selection object made ready for a wait (nothing chosen yet), and closed after one
// (no buttons, no highlight); shared with the other waits of the runtime.
void prepareSelection(OCGame& game);
void closeSelection(OCGame& game);

} // namespace runtime
