#pragma once
// The PCM formats the sound device and the media decoders speak: 8-bit unsigned or 16-bit
// signed little-endian samples, interleaved channels, any rate.
#include <cstdint>

namespace platform {

struct PcmFormat {
    uint32_t rate = 44100;
    uint16_t channels = 2;
    uint16_t bits = 16;

    uint32_t blockAlign() const { return channels * (bits / 8u); }
    uint32_t bytesPerSecond() const { return rate * blockAlign(); }
    bool operator==(const PcmFormat&) const = default;
};

// The rates a buffer may play at, the range a DirectSound secondary buffer accepts.
inline constexpr uint32_t MinBufferRate = 100;
inline constexpr uint32_t MaxBufferRate = 200000;

// True for the formats a sound buffer can hold: 8 or 16 bits, mono or stereo, a rate in
// [MinBufferRate, MaxBufferRate].
bool isPlayableFormat(const PcmFormat& format);

} // namespace platform
