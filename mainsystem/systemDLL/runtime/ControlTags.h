#pragma once
// The tags the interpreter itself serves: CALC (an expression into a variable), MARKER
// (a jump target; at run time it only reports where the script is), A (a jump when a
// condition holds) and WAIT (the generic wait: time="ms" a limit unless missing or not a
// number, keyskip="FALSE" clears the key-skip flag, sync="TRUE" ends it with the voice).
#include "base/ScanString.h"

class OCGame;

namespace runtime {

void calcTag(OCGame& game, const ScanString& text);
void markerTag(OCGame& game, const ScanString& text);
void aTag(OCGame& game, const ScanString& text);
void waitTag(OCGame& game, const ScanString& text);

// What END does to the choices: the choice menu closed (its items discarded, its layers
// 267, 268 and 269 removed) and the pending choices dropped. Without a choice menu only
// the pending count is cleared.
void closeChoices(OCGame& game);

} // namespace runtime
