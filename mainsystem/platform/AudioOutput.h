#pragma once
// Where mixed sound goes: an SDL2 audio device, or a null output that consumes samples in
// real time so that a machine without sound plays on at the right pace. Both pull 16-bit
// stereo frames from a render function on a thread of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Fills `frames` interleaved stereo 16-bit frames.
using AudioRender = std::function<void(int16_t* out, size_t frames)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual uint32_t rate() const = 0;
    // "sdl:pulseaudio", "null"...
    virtual std::string name() const = 0;
    // True once the device has gone away (unplugged, server gone); polled by the device.
    virtual bool lost() = 0;
};

// Opens the default SDL audio device at its own rate (SDL's audio subsystem only; SDL's
// signal handlers stay off). Answers null with the reason in `error` when no device opens.
[[nodiscard]] std::unique_ptr<AudioOutput> openSdlOutput(AudioRender render, std::string& error);

// An output without a device: renders `rate` frames per second of real time and drops them.
[[nodiscard]] std::unique_ptr<AudioOutput> openNullOutput(AudioRender render, uint32_t rate);

} // namespace platform
