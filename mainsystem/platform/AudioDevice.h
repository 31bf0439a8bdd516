#pragma once
// The sound device: secondary buffers of any PCM format mixed into one output, in the manner
// of DirectSound. A buffer is a ring with a play cursor; it plays once or looping, reports
// its cursor, sets events when the cursor reaches its notification positions, and plays at
// an attenuation in hundredths of a decibel (gain 10^(att/2000), -10000 silent). The mixer
// sums every playing buffer at its gain, resamples it to the output rate and clips.
//
// The device also owns the clock its users pace themselves by. With a real output that is
// the system clock; with the manual output nothing plays by itself: render() mixes a given
// number of frames and time advances by exactly that much, so tests drive the refill
// protocol deterministically.
#include "platform/AudioFormat.h"
#include "platform/AudioOutput.h"
#include "platform/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Capability flags, numbered as DirectSound numbers them.
namespace audiocaps {
inline constexpr uint32_t PrimaryMono = 0x1;
inline constexpr uint32_t PrimaryStereo = 0x2;
inline constexpr uint32_t Primary8Bit = 0x4;
inline constexpr uint32_t Primary16Bit = 0x8;
inline constexpr uint32_t EmulatedDriver = 0x20;
} // namespace audiocaps

struct AudioCaps {
    uint32_t flags = 0;
    uint32_t minSecondaryRate = MinBufferRate;
    uint32_t maxSecondaryRate = 0; // the output's real rate
};

enum class AudioOutputKind {
    Automatic, // SDL; without a device the null output, said once on stderr
    Sdl,       // SDL or nothing
    Null,      // no device, real time
    Manual,    // no device, no time: render() drives everything
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(AudioRender)>;

struct AudioDeviceOptions {
    AudioOutputKind output = AudioOutputKind::Automatic;
    uint32_t rate = 48000;          // null and manual outputs; SDL uses the device's rate
    std::optional<AudioCaps> caps;  // replaces the capabilities the output reports
    AudioOutputFactory openOutput;  // replaces how the output is opened (and reopened)
    int watchIntervalMs = 250;      // how often a real output is checked for loss
};

enum class PlayMode { Once, Looping };

class AudioBuffer;

class AudioDevice {
public:
    // Null when the requested output cannot open (Automatic always opens: it falls back to
    // the null output).
    [[nodiscard]] static std::unique_ptr<AudioDevice> create(const AudioDeviceOptions& options = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioCaps caps() const;
    // The primary format must be PCM of 8 or 16 bits, mono or stereo, at a rate within the
    // capabilities' secondary range. The mixer keeps the output's own rate and format: the
    // primary format is what the device was asked for, reported back.
    [[nodiscard]] bool setPrimaryFormat(const PcmFormat& format);
    std::optional<PcmFormat> primaryFormat() const;

    uint32_t outputRate() const;
    std::string outputName() const;

    // A secondary buffer of `bytes` bytes (rounded down to whole frames), silent, stopped,
    // at 0 dB. Null for a format isPlayableFormat refuses or an empty size.
    [[nodiscard]] std::shared_ptr<AudioBuffer> createBuffer(const PcmFormat& format, uint32_t bytes);

    // Mixes `frames` stereo frames of every playing buffer into `out`, advances the play
    // cursors and sets the notification events they pass. The outputs call it from their
    // threads; with the manual output the caller does, and the clock advances with it.
    void render(int16_t* out, size_t frames);

    // The clock: milliseconds (wrapping at 2^32), and a wait over events whose time-out
    // runs on the same clock.
    uint32_t nowMs() const;
    int waitAny(std::span<Event* const> events, int timeoutMs = WaitInfinite);
    int waitAny(std::initializer_list<Event*> events, int timeoutMs = WaitInfinite) {
        return waitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
    }
    // Manual output only: true when `thread` is inside waitAny with none of its events set
    // and its time-out not reached, so it will not run until something happens.
    bool threadBlocked(std::thread::id thread) const;

    // Called (on the device's watch thread) when the output went away and could not be
    // reopened; sound then continues on the null output.
    void setOutputLostHandler(std::function<void()> handler);

    struct Core;

private:
    AudioDevice() = default;
    void watch();
    std::shared_ptr<Core> m_core;
};

class AudioBuffer {
public:
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    const PcmFormat& format() const;
    uint32_t size() const;

    // Copies bytes into the ring at a byte offset, wrapping at its end.
    void write(uint32_t offset, const void* data, uint32_t bytes);
    // Writes silence (0x80 for 8-bit data, 0 for 16-bit).
    void silence(uint32_t offset, uint32_t bytes);

    void play(PlayMode mode);
    void stop();
    bool playing() const;
    // The play cursor in bytes (a whole frame).
    uint32_t position() const;
    void setPosition(uint32_t byteOffset);

    // Each event is set when the play cursor reaches its byte offset: when the frame at
    // that offset starts to play, also right after play() at that offset.
    void setNotifications(std::vector<std::pair<uint32_t, Event*>> positions);

    // Hundredths of a decibel, clamped to -10000..0.
    void setVolume(int32_t attenuation);
    int32_t volume() const;

    struct State; // the mixer's view of the buffer

private:
    friend class AudioDevice;
    AudioBuffer(std::shared_ptr<AudioDevice::Core> core, std::unique_ptr<State> state);
    std::shared_ptr<AudioDevice::Core> m_core;
    std::unique_ptr<State> m_state;
};

} // namespace platform
