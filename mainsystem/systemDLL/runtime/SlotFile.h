#pragma once
// A saved game's state file, saveNN.dat, as bytes. The writer produces version 17; the
// reader takes every version from 9 on (older files restore nothing) with the fields each
// version has: the choice records as three strings up to version 4, the menu mask from 11,
// the reserved words and the automatic text advance from 8. The records of the scene, the
// message window and the sound are their subsystems' own, each given the file version.
//
// The reader never trusts a count or a length: nothing is allocated beyond what the rest of
// the file could hold, and a file cut short anywhere is reported as damaged, so that a
// caller restores nothing from it.
#include "base/ScanString.h"
#include "graphics/SceneRecords.h"
#include "runtime/SystemData.h"
#include "sound/SoundSave.h"
#include "text/ChoiceMenu.h"
#include "text/MessageBox.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace runtime {

inline constexpr uint32_t SlotFileVersion = 17;
inline constexpr uint32_t OldestSlotFileVersion = 9;
inline constexpr uint32_t ChoiceRecordVersion = 1;

struct SlotFile {
    uint32_t version = SlotFileVersion;
    ScanString scriptName;
    uint32_t position = 0; // the entry the game goes on with
    // The pending choices' records. Up to version 4 a record held href, text and condition.
    std::vector<text::ChoiceRecord> choices;
    std::vector<GlobalValue> workVariables;
    graphics::StagedScene scene;
    ScanString messageFont;
    text::MessageWindowRecord messageWindow;
    sound::SavedSound sound;
    uint32_t menuMask = 0; // from version 11
    ScanString discName;
    uint32_t reserved = 0;      // from version 8, as the four words below
    uint32_t autoAdvance = 0;   // 1 while the automatic text advance is on
    uint32_t reservedTail[3] = {0, 0, 0};
};

// The slot's file names in the save folder ("save%02d" is the thumbnail).
ScanString thumbnailFileName(int32_t slot);
ScanString commentFileName(int32_t slot);
ScanString stateFileName(int32_t slot);

std::vector<uint8_t> writeSlotFile(const SlotFile& slot);
// Reads the whole file. Not complete when the version is below 9 (offset 4 then), when
// the file ends inside a field, or when a count cannot be right (more than five choices).
ReadResult readSlotFile(std::span<const uint8_t> bytes, SlotFile& slot);
// The header only: the version, the script name and position, the choices and the work
// variables (what the save screen shows of a slot).
ReadResult readSlotHeader(std::span<const uint8_t> bytes, SlotFile& slot);
// The work variable "date" of the file (any letter case): the in-game date line the save
// screen shows. Empty when the file has none or cannot be read that far.
ScanString slotDateLine(std::span<const uint8_t> bytes);

} // namespace runtime
