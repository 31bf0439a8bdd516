#pragma once
// The engine's sound device: the platform sound device with its primary format, the
// sixteen channels, their operation requests, and the voice-finished and effect-finished
// events every channel may signal. One per game.
//
// Opening and releasing channels happens on the window thread. The script thread stores
// the name and flags in the channel's request and calls requestOperation(), which runs
// operation() there and reads the result back; the window thread's handler of UI request
// 5 calls uiRequest(lParam) with lParam = operation << 16 | channel.
#include "base/ScanString.h"
#include "platform/AudioDevice.h"
#include "platform/Event.h"
#include "sound/SoundChannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace sound {

// Written by the sound commands, read on the window thread.
struct ChannelRequest {
    ScanString name;
    uint32_t flags = 0;
    int result = 0;
};

enum ChannelOperation : int {
    OperationOpen = 0,    // the request's name and flags; the result goes into the request
    OperationPlay = 1,    // play without fade
    OperationStop = 2,    // stop at once
    OperationRelease = 3, // stop at once and release
};

// The primary format for the device's capabilities: 44100 Hz when secondary buffers go to
// 44100, 11025 below 22050, else 22050; 16 bits and stereo when the device offers them.
platform::PcmFormat primaryFormatFor(const platform::AudioCaps& caps);

class SoundDevice {
public:
    SoundDevice();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the output and sets the primary format. Failures raise OCErrorException with
    // the player's message; a device that emulates its driver is announced in a box.
    void start(const platform::AudioDeviceOptions& options = {});
    // Stops every channel, ends their workers, releases the buffers and the device.
    void stopAll();
    bool started() const { return m_audio != nullptr; }
    platform::AudioDevice* audio() { return m_audio.get(); }

    SoundChannel& channel(int index) { return *m_channels.at(static_cast<size_t>(index)); }
    ChannelRequest& request(int index) { return m_requests.at(static_cast<size_t>(index)); }
    platform::Event& voiceFinished() { return m_voiceFinished; }
    platform::Event& effectFinished() { return m_effectFinished; }

    // Stop with a fade (0: at once); index -1 stops every channel.
    void stop(int index, int fadeOutMs = 0);

    // Window thread: carries out a channel operation and answers its result (open: 1 on
    // success, 0 on failure; the others 0).
    int operation(int channel, int op);
    int uiRequest(uint32_t lParam) { return operation(static_cast<int>(lParam & 0xFFFF), static_cast<int>(lParam >> 16)); }
    // Any other thread: clears the request's result, has the window thread carry out the
    // operation, and answers the result.
    int requestOperation(int channel, int op);

    // Window thread: a random channel's sound has ended; it is opened again as it was
    // asked to be (a new pick) and played at the level it had. Stale notifications are
    // ignored.
    void endNotification(int channel);
    // Where end notifications go (the frame posts them to the window, which then calls
    // endNotification). It is called on the channel's worker and must only queue: running
    // endNotification there would wait for that very worker. Without one they are queued to
    // the window thread, or, when there is none, to a thread of the device's own.
    void setEndNotifier(std::function<void(int channel)> notifier);

    // Called on the device's watch thread when the sound output went away and could not be
    // reopened (sound then goes on silent); the frame asks the player from there.
    void setOutputLostHandler(std::function<void()> handler);

    // With the manual clock: every channel's worker is waiting with nothing to do.
    bool settled() const;

private:
    void postEnd(int channel);
    struct Notifier;

    std::unique_ptr<platform::AudioDevice> m_audio;
    platform::Event m_voiceFinished;
    platform::Event m_effectFinished;
    ChannelContext m_context;
    std::array<std::unique_ptr<SoundChannel>, ChannelCount> m_channels;
    std::array<ChannelRequest, ChannelCount> m_requests;
    std::function<void(int)> m_endNotifier;
    std::function<void()> m_outputLost;
    std::unique_ptr<Notifier> m_notifier;
    std::atomic<bool> m_stopping{false};
};

} // namespace sound
