#pragma once
// The sound state of a saved game: the current track and the four effect slots, with the
// fields the file's format version has. Loading starts the remembered music and the
// remembered (looping) effects again.
#include "resource/ResourceStream.h"
#include "sound/SoundState.h"

#include <array>
#include <cstdint>

class OCGame;

namespace sound {

struct SavedSound {
    MusicRecord music;
    std::array<EffectSlotRecord, EffectSlotCount> effects;

    friend bool operator==(const SavedSound&, const SavedSound&) = default;
};

// Fields by version: music name (all), loop flag and effect flags (4), repeat-count text
// and start segment (14); per slot name and play flags (all), repeat-count text and start
// segment (16), level (15), voice-class index (17).
void writeSavedSound(resource::ResourceStream& stream, const SavedSound& sound, uint32_t version);
// Fields the version lacks keep their defaults; damaged values are brought into range.
SavedSound readSavedSound(resource::ResourceStream& stream, uint32_t version);

// The game's sound state written, and read and restarted (music without a fade, the
// looping effects at their levels; what the switches silence stays silent).
void saveSoundState(OCGame& game, resource::ResourceStream& stream, uint32_t version);
SavedSound savedSound(OCGame& game);
void restoreSound(OCGame& game, SavedSound sound);
void loadSoundState(OCGame& game, resource::ResourceStream& stream, uint32_t version);

} // namespace sound
