#pragma once
// What the rest of the engine asks of sound: the BGM, SE and VOICE tags, the stops the
// interpreter makes when skipping and at the end of a click wait, the interface sounds of
// buttons, and stopping every channel before a saved game is loaded. Every function does
// nothing when the game has no sound state.
#include "base/ScanString.h"

#include <string_view>

class OCGame;

namespace sound {

class SoundState;

// Fills the game's sound hooks, registers the tag handlers and makes the sound state.
void attachSound(OCGame& game);
// Fills the SYSTEM "ending" seam: the ending roll over the current music track.
void attachEndingRoll(OCGame& game);

// The tags (script thread). In skip mode SE and VOICE do nothing; BGM always runs.
void bgmTag(OCGame& game, std::string_view entryText);
void seTag(OCGame& game, std::string_view entryText);
void voiceTag(OCGame& game, std::string_view entryText);
// MOVIE: while the skip indicator is shown it does nothing; otherwise the message boxes
// are hidden and the movie requested (see MoviePlayer.h).
void movieTag(OCGame& game, std::string_view entryText);
// A movie's name: src as it stands when it has a backslash, else in the movie folder; ".*"
// appended when the name has no dot.
ScanString movieName(std::string_view movieFolder, std::string_view src);
void bgmCommand(SoundState& state, std::string_view entryText);
void seCommand(SoundState& state, std::string_view entryText);
void voiceCommand(SoundState& state, std::string_view entryText);

// Voice slot 0 stopped at once when it holds a sound (the end of a click wait).
void stopVoiceSlot0(OCGame& game);
// Skip mode resumed after a choice: voice slot 0 stopped, the effect slots stopped at
// once and released, their names forgotten and their levels back to 100.
void stopVoiceAndEffectSlots(OCGame& game);
// Every channel stopped at once (before a saved game is loaded); buffers are kept.
void stopAllChannels(OCGame& game);
// The return to the title: every channel stopped at once, and the track and the looping
// effects they played forgotten, so that a game saved afterwards does not restore them.
void stopAllSound(OCGame& game);

// A button's hover or click sound on one of the channels 8 to 12; an empty name stops
// and releases the channel it would have used.
void playInterfaceSound(OCGame& game, std::string_view name);
// Channels 8 to 12 stopped at once and released (choices shown, a game loaded).
void stopInterfaceSounds(OCGame& game);

} // namespace sound
