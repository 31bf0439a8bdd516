#pragma once
// The player's sound switches and volumes, the voice classes' switches and the test
// voice, as the settings dialog changes them (window thread), and the player sound
// settings record of the persistent data. Every function does nothing (or answers the
// defaults) when the game has no sound state.
#include "resource/ResourceStream.h"
#include "sound/SoundState.h"

#include <vector>

class OCGame;

namespace sound {

PlayerSound playerSound(OCGame& game);
// Music off pauses both music channels; on plays the current track again.
void setMusicOff(OCGame& game, bool off);
// Effects off pauses the effect slots that hold ordinary effects; on plays them again.
void setEffectsOff(OCGame& game, bool off);
// Voices off stops the voice and pauses the spoken effects; on plays them again.
void setVoicesOff(OCGame& game, bool off);
// A class switched off stops its voice and pauses its spoken effects; on plays them again.
void setVoiceClassEnabled(OCGame& game, int32_t classIndex, bool enabled);
// Volumes 0 to 100: the music channels; the ordinary effects at their own levels; the
// voice slots 0 to 4 and 9 and the spoken effects.
void setMusicVolume(OCGame& game, int32_t volume);
void setEffectVolume(OCGame& game, int32_t volume);
void setVoiceVolume(OCGame& game, int32_t volume);

// The voice classes of game.ini with their switches (the dialog's character boxes); the
// game has character voices when there is at least one.
std::vector<VoiceClass> voiceClasses(OCGame& game);
// Sets the switches in table order (a saved list longer than the table is cut).
void setVoiceSwitches(OCGame& game, const std::vector<bool>& enabled);

// One of the test voices at random in voice slot 9 (channel 15), at the voice volume.
void playTestVoice(OCGame& game);

// The record: seven 32-bit values, 1 (its version), music off, effects off, voices off,
// music volume, voice volume, effect volume.
void writePlayerSoundRecord(resource::ResourceStream& stream, const PlayerSound& settings);
// Values out of range (a damaged file) are brought into range.
PlayerSound readPlayerSoundRecord(resource::ResourceStream& stream);
// The game's settings written, and read and applied.
void savePlayerSound(OCGame& game, resource::ResourceStream& stream);
void loadPlayerSound(OCGame& game, resource::ResourceStream& stream);

} // namespace sound
