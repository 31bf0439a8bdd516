#pragma once
// Saved games: a slot's three files in the save folder (the thumbnail "saveNN", the comment
// "commNN.txt", the state "saveNN.dat"), written by SAVE, the save screen and the automatic
// save before a choice menu (slot 99), and restored by the script thread's load hand-over.
//
// A save reads the state of the script thread's subsystems: it runs on the script thread, or
// on the window thread while the script thread waits for it (the popup menu, the save screen
// of an accelerator), never while the script thread runs.
#include "base/ScanString.h"

#include <cstdint>
#include <string>

class OCGame;

namespace runtime {

// Whether the slot has been saved: its thumbnail exists.
bool slotExists(OCGame& game, int32_t slot);

// Saves the game to the slot: the thumbnail (the screen at 8000/width percent, PNG), the
// comment (the page text when empty), the state file, each replacing the old file
// atomically and the state file last; then the last saved slots and the system data.
// A file that cannot be written raises OCErrorException and leaves the slot as it was.
void saveToSlot(OCGame& game, int32_t slot, const ScanString& comment);

// saveToSlot, with a failure shown in the error box (the game goes on); false then.
bool saveOrReport(OCGame& game, int32_t slot, const ScanString& comment);

// Whether the slot's state file can be restored (it exists, is of version 9 or later and
// reads whole). The load entries check this before they hand the load over, so that a
// damaged file is reported once and the game goes on.
bool slotLoadable(OCGame& game, int32_t slot, std::string* why = nullptr);

// Restores the slot (script thread, the load hand-over): the reset of the running game,
// then the saved script, position, choices, variables, scene, message window, sound and
// flags. A file that cannot be read whole restores nothing and raises OCErrorException.
void restoreSlot(OCGame& game, int32_t slot);

// The load entry: slot -1 opens the load screen, whose choice becomes the slot. A slot of
// 0 or more that can be restored becomes the slot to load and the load request is set
// (true); the script thread then serves it. The script and the presentation are paused
// meanwhile. A damaged slot is reported in the error box and nothing happens (false).
bool loadEntry(OCGame& game, int32_t slot);
// The save entry: slot -1 opens the save screen with the comment; another slot is saved
// directly with the page text as its comment.
void saveEntry(OCGame& game, const ScanString& comment, int32_t slot);

// SAVE: `no` saves to that slot with `comment` (empty: the page text); without `no` the
// save screen opens with the comment.
void saveTag(OCGame& game, const ScanString& text);
// LOAD: `No` loads that slot, "new" (any case) the last saved one (nothing when nothing
// was ever saved); without `No` the load screen opens. Leaves through loadException when
// a slot is to be loaded.
void loadTag(OCGame& game, const ScanString& text);

// Fills the runtime hooks restoreSlot, slot99Exists, loadSlot99 and saveGame, the save
// and load screens of the dialog hook (40001, 40002), and registers SAVE and LOAD.
void attachSaveSlots(OCGame& game);

} // namespace runtime
