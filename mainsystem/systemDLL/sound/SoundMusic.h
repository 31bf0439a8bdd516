#pragma once
// Starting music tracks, shared by BGM and the restart of a saved game's music.
#include "sound/SoundState.h"

namespace sound {

// Opens the track on the channel at the music volume, with its repeat counts and start
// segment; nothing plays yet.
void prepareTrack(SoundState& state, int channel, const MusicRecord& track);
// Releases the next music channel, records the track as the current one, makes the other
// channel the next and prepares the track there. Answers the channel it took.
int startTrack(SoundState& state, const MusicRecord& track);

} // namespace sound
