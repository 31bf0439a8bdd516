#pragma once
// The save/load screen (dialog 112): 60 numbered slots shown five rows at a time, each with
// the thumbnail of the saved screen, the date of the save, its comment and the in-game date
// line. In save mode a row is written through the job's save; in load mode the chosen slot
// is the answer. This header is toolkit-free so that the runtime can fill a job without Qt.
//
// Controls: rows 300 to 304 (owner-drawn buttons), the scroll bar 299 (first slot shown,
// 0 to 55), the close button 1.
#include "base/ScanString.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class OCGame;

namespace dialogs {

inline constexpr int32_t SaveLoadScreenId = 112;
inline constexpr int32_t PlayerSlots = 60; // slots 0..59; slot 99 is never shown
inline constexpr int32_t SlotRows = 5;
inline constexpr int32_t FirstRowId = 300;
inline constexpr int32_t SlotScrollBarId = 299;
inline constexpr int32_t LastFirstSlot = PlayerSlots - SlotRows; // 55
inline constexpr int32_t ThumbnailWidth = 80;
inline constexpr int32_t ThumbnailHeight = 60;

// What one row shows of a slot.
struct SlotRow {
    bool exists = false;
    // ThumbnailWidth x ThumbnailHeight pixels, 3 bytes each (blue, green, red), rows top
    // down; empty when the slot is empty. A smaller picture leaves the rest black.
    std::vector<uint8_t> thumbnail;
    ScanString date;     // "----/--/-- --:--:--" when the slot is empty
    ScanString comment;  // already cut: 37 bytes or more keep the first 32 and "..."
    ScanString dateLine; // the in-game date line of the saved position, may be empty
};

// The text an empty slot shows as its date.
inline constexpr const char* EmptySlotDate = "----/--/-- --:--:--";

// The comment as a row shows it: whole up to 36 bytes, else its first 32 bytes and "...".
ScanString cutSlotComment(std::string_view comment);

// A row from the files of the save folder (host path, UTF-8), any letter case of the names
// accepted: the thumbnail "save%02d" (a picture file without extension), "comm%02d.txt" and
// the save file "save%02d.dat", whose bytes go to `dateLine` for the in-game date line. A
// missing thumbnail is an empty slot; a missing comment or save file leaves that text empty.
// The date is the thumbnail's modification time in local time.
SlotRow readSlotRow(const std::string& saveFolder, int32_t slot,
                    const std::function<ScanString(std::span<const uint8_t>)>& dateLine);

// The first slot the screen shows for the last slot saved by hand: -1 and 99 show the top,
// anything past 55 shows the last five.
int32_t firstShownSlot(int32_t lastHandSavedSlot);

struct SaveLoadScreenJob {
    bool saveMode = false;
    ScanString comment;             // the caller's comment, may be empty
    int32_t lastHandSavedSlot = -1; // see firstShownSlot
    bool editComment = false;       // ask for the comment before saving
    // Called on the window thread while the screen is open (and, when the script thread
    // opened it, while that thread waits for it).
    std::function<SlotRow(int32_t slot)> row;
    std::function<ScanString()> defaultComment; // used when `comment` is empty
    std::function<void(int32_t slot, const ScanString& comment)> save; // may throw
};

// Shows the screen (from the window thread or the script thread). Answers the slot chosen in
// load mode; -1 otherwise (closed, cancelled, saved, the quit request). What job.save or
// job.row throws ends the screen and is thrown again here. The screen keeps a copy of the
// job and stops calling it once the quit request is set; opened from the script thread, the
// quit request lets this return before the window thread has closed the screen, so what the
// job's functions capture by reference must outlive the game's run, not only this call.
int32_t runSaveLoadScreen(OCGame& game, const SaveLoadScreenJob& job);

} // namespace dialogs
