#pragma once
// The tags the interpreter itself serves: CALC (an expression into a variable), MARKER
// (a jump target; at run time it only reports where the script is) and A (a jump when a
// condition holds).
#include "base/ScanString.h"

class OCGame;

namespace runtime {

void calcTag(OCGame& game, const ScanString& text);
void markerTag(OCGame& game, const ScanString& text);
void aTag(OCGame& game, const ScanString& text);

} // namespace runtime
