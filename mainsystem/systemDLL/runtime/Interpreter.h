#pragma once
// The interpreter: one entry at a time on the script thread. Each step takes the next
// entry, marks it read, reports it ("tag"), lets pending choices take precedence and hands
// the entry's text to the handler of its code (runtime/TagDispatch.h). Skip mode stops at
// the first entry never executed before unless the player's SkipMessage setting is on.
//
// Reports: "tag<TAB>CODE<TAB>TEXT" (CODE four lower-case hex digits) for every entry taken,
// "title<TAB>FILE[LABEL]" (or FILE alone) on every load, jump and MARKER.
#include "base/ScanString.h"

#include <cstdint>
#include <string_view>

class OCGame;

namespace runtime {

// One step. False when the script has ended (no entry left and no choices pending, or a
// handler asked to end). Throws exitException once the script has been unloaded at
// shut-down.
bool step(OCGame& game);

// Moves execution to a file and/or label: 'file', 'file#label' or '#label' (the script
// folder and ".*" as script names have them). A file that cannot be opened leaves an empty
// script, whose next step ends it.
void jump(OCGame& game, std::string_view target);
// Loads a file named as it stands (a file dropped on the window) as the current script,
// at the start of the next step (any thread).
void loadScriptFile(OCGame& game, std::string_view fileName);

// The next entry and step back of the handlers that look around them (A); both take and
// copy the entry into the reader as a step does.
bool nextEntry(OCGame& game);
bool stepBack(OCGame& game);
// Whether the entry at the position has been executed before.
bool currentEntryRead(OCGame& game);

// END "close": the step running the handler answers that the script has ended.
void requestScriptEnd(OCGame& game);

// Skip mode off with its indicator: skip mode, the stop-sounds flag and the indicator flag
// cleared, the indicator hidden, the screen refreshed.
void endSkipMode(OCGame& game);
// The repaint after skipping: the staged scene with the "fade" transition of 700 ms.
void skipRepaint(OCGame& game);

// The game-state reset of the start of play and of every load.
void resetGameState(OCGame& game);
// The start of play: the jump to the start script, then the game-state reset.
void startPlay(OCGame& game, std::string_view startScript);

// The choices collected so far presented as a menu (through the choice seam).
void presentChoices(OCGame& game);

// "title" for the file and label (the file alone when the label is empty).
void reportTitle(std::string_view fileName, std::string_view label);

} // namespace runtime
