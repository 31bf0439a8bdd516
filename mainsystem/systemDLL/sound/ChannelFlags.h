#pragma once
// The sixteen sound channels, their play flags and the volume law.
#include <cstdint>

namespace sound {

inline constexpr int ChannelCount = 16;
inline constexpr int MusicChannel = 0;     // 0 and 1, used alternately
inline constexpr int EffectChannel = 2;    // effect slot n is channel n + 2 (slots 0 to 3)
inline constexpr int VoiceChannel = 6;     // voice slot n is channel n + 6 (slots 0 to 9)
inline constexpr int VoiceTestChannel = 15;
inline constexpr int InterfaceFirstChannel = 8; // channels 8 to 12 play interface sounds
inline constexpr int InterfaceLastChannel = 12;

// Play flags of an open request.
namespace play {
inline constexpr uint32_t Loop = 0x1;
inline constexpr uint32_t Random = 0x2;
inline constexpr uint32_t ReleaseWhenDone = 0x4;
inline constexpr uint32_t SignalVoice = 0x10;
inline constexpr uint32_t SignalEffect = 0x20;
inline constexpr uint32_t Spoken = 0x40;        // an effect slot's sound has a voice class
inline constexpr uint32_t EffectMask = 0x1FF00; // the named effects; carried, not applied
} // namespace play

// The commands a channel's worker takes.
enum class ChannelCommand : int {
    End = 0,   // stop at once and end the playback run
    Play = 1,  // argument: fade-in ms
    Stop = 2,  // argument: fade-out ms
    Pause = 3,
    Seek = 4,  // argument: ms
    Fade = 5,  // argument: ms, from the current scale up to full scale
};

// Attenuation in hundredths of a decibel for a level and a fade scale (both 0..100):
// -(10000 - level * scale)^2 / 20000, or -10000 when muted.
constexpr int32_t attenuationFor(int level, int scale, bool muted = false) {
    if (muted)
        return -10000;
    int64_t rest = 10000 - int64_t(level) * scale;
    return static_cast<int32_t>(-(rest * rest) / 20000);
}

// A channel's playback position and length, in 100-ns units.
struct ChannelPosition {
    int64_t current = 0;
    int64_t total = 0;
};

} // namespace sound
