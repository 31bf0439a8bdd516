#pragma once
// The tags the interpreter itself serves: CALC (an expression into a variable), MARKER
// (a jump target; at run time it only reports where the script is), A (a jump when a
// condition holds) and WAIT (the generic wait: time="ms" a limit unless missing or not a
// number, keyskip="FALSE" clears the key-skip flag, sync="TRUE" ends it with the voice)
// and END (option="close", any case, ends the script; any other END goes back to the menu
// script).
#include "base/ScanString.h"

class OCGame;

namespace runtime {

void calcTag(OCGame& game, const ScanString& text);
void markerTag(OCGame& game, const ScanString& text);
void aTag(OCGame& game, const ScanString& text);
void waitTag(OCGame& game, const ScanString& text);
void endTag(OCGame& game, const ScanString& text);

// Back to the game's menu script (game.ini `menu`, or `start` when it has none), as END
// and the popup menu's "return to the title" do: save mode off, the choice menu and the
// pending choices gone, layers 267 to 269 removed, every sound stopped, the message
// windows cleared, the work variables deleted (the global ones stay), the scene cleared,
// no slot to load, the jump, the save, skip and recollection commands available again,
// the backlog emptied. The debugger bridge is reset before the jump and after it. Always
// leaves through loadException, which the script thread serves by starting over at the
// menu script's first entry.
[[noreturn]] void returnToMenuScript(OCGame& game);

// What END does to the choices: the choice menu closed (its items discarded, its layers
// 267, 268 and 269 removed) and the pending choices dropped. Without a choice menu only
// the pending count is cleared.
void closeChoices(OCGame& game);

} // namespace runtime
