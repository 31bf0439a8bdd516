#pragma once
// The three files of system-wide data in the save folder, as bytes: save.dat (global
// variables, the last saved slots, the custom colours, the player's sound settings and the
// voice switches), sys01.dat (the read-flag store) and sys02.dat (the seen pictures).
// Writers produce the current versions (4, 1, 1); the save.dat reader also takes versions 0
// to 3, which held the read-flag store and the seen pictures themselves.
//
// Readers never trust a count or a length: nothing is allocated beyond what the rest of the
// file could hold, and the first field that does not fit ends the reading. What was read up
// to there stays in the record; the answer says where reading stopped.
#include "base/ScanString.h"
#include "script/LoadedScript.h"
#include "sound/SoundState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace runtime {

inline constexpr uint32_t SaveDatVersion = 4;
inline constexpr uint32_t ReadFlagFileVersion = 1;
inline constexpr uint32_t SeenPictureFileVersion = 1;
// The global variable count of save.dat is 16 bits wide.
inline constexpr size_t MaxStoredGlobals = 65535;

struct GlobalValue {
    ScanString name;
    ScanString value;
};

struct SaveDat {
    uint32_t version = SaveDatVersion;
    std::vector<GlobalValue> globals;
    // Fields below are valid once the reader has got to them (the flags say so).
    bool hasLastSlots = false;
    int32_t lastSavedSlot = -1;
    int32_t lastSavedSlotNot99 = -1;
    bool hasColours = false;
    std::array<uint8_t, 64> customColours{};
    bool hasSound = false;
    uint32_t soundRecordVersion = 1;
    sound::PlayerSound sound;
    bool hasVoiceSwitches = false;
    std::vector<uint32_t> voiceSwitches;
    // Versions 0 to 3 only: the data sys01.dat and sys02.dat hold from version 4 on.
    bool hasReadFlags = false;
    script::ReadFlagStore readFlags;
    bool hasSeenPictures = false;
    std::vector<ScanString> seenPictures;
};

struct ReadResult {
    bool complete = false; // every field was read
    size_t offset = 0;     // where reading stopped: the end, or the field that did not fit
    explicit operator bool() const { return complete; }
};

// save.dat version 4. At most MaxStoredGlobals globals are written, the count agreeing;
// `globalsCut` (when given) receives how many were left out.
std::vector<uint8_t> writeSaveDat(const SaveDat& data, size_t* globalsCut = nullptr);
std::vector<uint8_t> writeReadFlagFile(const script::ReadFlagStore& store);
std::vector<uint8_t> writeSeenPictureFile(const std::vector<ScanString>& names);

// Each reader first clears what it fills.
ReadResult readSaveDat(std::span<const uint8_t> bytes, SaveDat& data);
ReadResult readReadFlagFile(std::span<const uint8_t> bytes, script::ReadFlagStore& store,
                            uint32_t& version);
ReadResult readSeenPictureFile(std::span<const uint8_t> bytes, std::vector<ScanString>& names,
                               uint32_t& version);

} // namespace runtime
