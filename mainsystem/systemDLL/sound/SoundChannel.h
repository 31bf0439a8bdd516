#pragma once
// One of the sixteen streamed sound channels. A channel owns a two-second ring buffer of
// its source's output format on the sound device, the media source and its decoder, and a
// worker thread that refills one half of the ring whenever playback reaches the other and
// runs fades on 100 ms time-outs. Other threads talk to the worker through one command at
// a time (code and argument, a command event, and a command-taken event the next sender
// waits for) and through the level, which goes to the buffer directly.
//
// open() and release() create and destroy device objects: the window thread calls them.
#include "base/OCException.h"
#include "base/ScanString.h"
#include "platform/AudioDevice.h"
#include "platform/Event.h"
#include "sound/ChannelFlags.h"
#include "sound/MediaSource.h"
#include "sound/PcmFeed.h"
#include "sound/SegmentReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace sound {

// What the channels share with the device that owns them.
struct ChannelContext {
    platform::AudioDevice* audio = nullptr;
    platform::Event* voiceFinished = nullptr;
    platform::Event* effectFinished = nullptr;
    // A random channel's data has ended: the owner opens it again with a new pick.
    std::function<void(int channel)> postEndNotification;
};

class SoundChannel {
public:
    SoundChannel(int index, ChannelContext& context);
    ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // What an open does with the channel's level: a new sound starts at 100; the next pick
    // of a random sound goes on at the level the channel has.
    enum class OpenLevel { Full, Kept };

    // Prepares the channel on a composed name (with play::Random a pattern to pick from):
    // source, decoder, buffer, worker. Sound starts with play(). False leaves the channel
    // released.
    [[nodiscard]] bool open(std::string_view name, uint32_t flags,
                            OpenLevel level = OpenLevel::Full);
    void play(int fadeInMs = 0);
    void stop(int fadeOutMs = 0);
    void pause();
    void seek(int ms);
    void fade(int ms);
    void setLevel(int level);
    void setMute(bool muted);
    void setRepeatCounts(std::span<const int> counts);
    void startSegment(int segment);
    void skipSegment();
    void setStartDelay(int ms);
    ChannelPosition position();
    // Stops at once and releases the buffer, the decoder and the source.
    void release();
    // Ends the worker and releases everything; the channel opens nothing afterwards.
    void shutdown();

    // True once when the end notification posted for the current open is still due; gives
    // the name and flags that open was asked with.
    bool takeEndNotification(ScanString& requestedName, uint32_t& flags);

    int index() const { return m_index; }
    uint32_t flags() const;
    ScanString name() const;
    MediaKind kind() const;
    bool hasBuffer() const;
    bool playing() const;
    int level() const;
    int scale() const;
    int attenuation() const; // the last one given to the buffer
    uint32_t bufferBytes() const;
    std::vector<uint32_t> loopPoints() const;
    // With the manual clock: the worker is waiting and nothing it waits for has happened.
    bool settled() const;

private:
    enum class Run { Idle, Starting, Running, Dead };
    enum class Step { Continue, End, Quit };
    enum class FadeDirection { None, In, Out };

    void workerMain();
    void endOnError(const OCErrorException& error);
    Step runLoop();
    Step execute(std::unique_lock<std::mutex>& lock, ChannelCommand command, int argument);
    Step fillHalf(int half);
    Step soundOver();
    Step stopNow();
    Step fadeTick();
    void beginFade(FadeDirection direction, int ms, bool fromZero);
    void applyVolume();
    void signalFinished();
    void releaseLocked();
    void endRun();
    bool send(ChannelCommand command, int argument);
    bool sendLocked(ChannelCommand command, int argument);
    void emitReport(const char* operation);

    const int m_index;
    ChannelContext& m_context;

    mutable std::mutex m_mutex; // everything below
    std::mutex m_sendMutex;     // one sender at a time
    Run m_run = Run::Idle;
    bool m_closed = false;
    std::thread m_worker;
    std::vector<std::thread> m_retired; // workers that ended on an error

    platform::Event m_half0, m_half1, m_command, m_commandTaken{platform::ResetMode::Manual, true};
    platform::Event m_quit, m_start, m_finished{platform::ResetMode::Manual, true};
    ChannelCommand m_commandCode = ChannelCommand::End;
    int m_commandArgument = 0;

    uint32_t m_flags = 0;
    ScanString m_name;      // what was opened (the pick of a random open)
    ScanString m_requested; // what open was asked for
    ScanString m_pattern;
    std::vector<ScanString> m_candidates;
    uint64_t m_generation = 0;
    uint64_t m_endPosted = 0; // generation whose end notification is due, 0 for none

    std::unique_ptr<MediaSource> m_source;
    std::unique_ptr<PcmFeed> m_feed;
    std::shared_ptr<platform::AudioBuffer> m_buffer;
    uint32_t m_bufferBytes = 0;
    SegmentReader m_reader;
    std::vector<uint8_t> m_scratch;
    int m_endStage = 0;
    int m_startDelayMs = 0;

    int m_level = 100;
    int m_scale = 100;
    bool m_muted = false;
    int32_t m_attenuation = 0;
    FadeDirection m_fade = FadeDirection::None;
    uint32_t m_fadeStart = 0;
    uint32_t m_nextTick = 0;
    int m_fadeMs = 0;
};

} // namespace sound
