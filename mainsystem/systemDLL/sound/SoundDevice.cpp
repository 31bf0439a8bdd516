/*
 * Builds the sixteen channels around one shared context and moves device work onto a thread that
 * may do it. start() opens the output and gives every channel a fresh object; stopAll() undoes
 * this and also runs first in start() and in the destructor. Script requests pass through a
 * per-channel request slot and a blocking hop to operation(). An ended random sound travels the
 * other way: a worker calls postEnd(), which hands the channel number to another thread, and
 * endNotification() there reopens and plays it.
 */
#include "sound/SoundDevice.h"

#include "base/OCException.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/WindowThread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace sound {

namespace {
// DirectSound's results, which the error box shows as the error's code.
constexpr uint32_t ResultNoDriver = 0x88780078;
constexpr uint32_t ResultGeneric = 0x80004005;
constexpr uint32_t ResultBadFormat = 0x88780064;
} // namespace

platform::PcmFormat primaryFormatFor(const platform::AudioCaps& caps) {
    platform::PcmFormat format;
    // A maximum of 48000 gives 44100, 30000 gives 22050 and 16000 gives 11025. Zero would also
    // give 11025, but start() rejects it before calling here.
    format.rate = caps.maxSecondaryRate >= 44100 ? 44100 : caps.maxSecondaryRate < 22050 ? 11025 : 22050;
    format.bits = (caps.flags & platform::audiocaps::Primary16Bit) ? 16 : 8;
    format.channels = (caps.flags & platform::audiocaps::PrimaryStereo) ? 2 : 1;
    return format;
}

// Carries end notifications when no window thread takes them (tools, tests): a channel's
// worker must never open its own channel again itself.
struct SoundDevice::Notifier {
    explicit Notifier(SoundDevice& device) : thread([this, &device] { run(device); }) {}
    ~Notifier() {
        // A notification being handled is finished first, because the join waits for run() to come
        // back to its wait; entries still queued may be dropped.
        quit.set();
        thread.join();
    }
    void post(int channel) {
        std::lock_guard lock(mutex);
        queue.push_back(channel);
        wake.set();
    }
    bool idle() {
        std::lock_guard lock(mutex);
        return queue.empty() && !busy;
    }
    void run(SoundDevice& device) {
        while (platform::waitAny({&quit, &wake}) == 1) {
            int channel;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) {
                    // Reset under the mutex that post() holds while it sets the event, so a
                    // channel queued right after the empty check keeps its wake-up.
                    wake.reset();
                    continue;
                }
                channel = queue.front();
                queue.pop_front();
                // Set before the lock is let go: the queue may be empty while the channel is still
                // being reopened, and idle() must not report true then.
                busy = true;
            }
            // Called without the mutex, since reopening can wait for a channel's worker, and a
            // worker may itself be blocked in post().
            device.endNotification(channel);
            std::lock_guard lock(mutex);
            busy = false;
        }
    }

    std::mutex mutex;
    std::deque<int> queue;
    bool busy = false;
    platform::Event wake;
    platform::Event quit;
    // Declared last so that the mutex, queue and events exist before run() starts using them.
    std::thread thread;
};

SoundDevice::SoundDevice() {
    m_context.voiceFinished = &m_voiceFinished;
    m_context.effectFinished = &m_effectFinished;
    m_context.postEndNotification = [this](int channel) { postEnd(channel); };
    // Channels exist even before start(), so channel() is valid on a device that was never opened;
    // the context's audio pointer is still null then.
    for (int i = 0; i < ChannelCount; ++i)
        m_channels[static_cast<size_t>(i)] = std::make_unique<SoundChannel>(i, m_context);
}

SoundDevice::~SoundDevice() { stopAll(); }

void SoundDevice::start(const platform::AudioDeviceOptions& options) {
    stopAll();
    // Held locally until the format is accepted: a throw below destroys it and leaves started()
    // false and m_stopping true.
    std::unique_ptr<platform::AudioDevice> audio = platform::AudioDevice::create(options);
    if (!audio)
        throw errorFromUtf8(ResultNoDriver, "プライマリバッファが取得できませんでした。");
    const platform::AudioCaps caps = audio->caps();
    if (caps.maxSecondaryRate == 0)
        throw errorFromUtf8(ResultGeneric, "デバイス能力が取得できませんでした。");
    if (caps.flags & platform::audiocaps::EmulatedDriver) {
        platform::messageBox(platform::fromUtf8("DirectSoundをエミュレーション動作で使用します。"),
                             platform::fromUtf8("警告"), platform::mb::Ok | platform::mb::Topmost);
    }
    if (!audio->setPrimaryFormat(primaryFormatFor(caps)))
        throw errorFromUtf8(ResultBadFormat, "フォーマットが設定できませんでした。");
    audio->setOutputLostHandler([this] {
        if (m_outputLost)
            m_outputLost();
    });
    m_audio = std::move(audio);
    m_context.audio = m_audio.get();
    // stopAll() shut the previous channels down for good, so a restart needs new ones.
    for (int i = 0; i < ChannelCount; ++i)
        m_channels[static_cast<size_t>(i)] = std::make_unique<SoundChannel>(i, m_context);
    m_notifier = std::make_unique<Notifier>(*this);
    m_stopping = false;
}

void SoundDevice::stopAll() {
    // Set first so that notifications arriving from here on are ignored instead of reopening a
    // channel.
    m_stopping = true;
    // The notifier may be inside an open: ending the channels lets it return.
    for (auto& channel : m_channels)
        channel->shutdown();
    // Joined while the device still exists, because its thread may be inside a channel's open.
    m_notifier.reset();
    m_context.audio = nullptr;
    m_audio.reset();
}

void SoundDevice::stop(int index, int fadeOutMs) {
    // Any negative index means all channels; one past the last throws from the array's at().
    if (index >= 0) {
        channel(index).stop(fadeOutMs);
        return;
    }
    for (auto& channel : m_channels)
        channel->stop(fadeOutMs);
}

int SoundDevice::operation(int channelIndex, int op) {
    if (channelIndex < 0 || channelIndex >= ChannelCount)
        return 0;
    SoundChannel& ch = channel(channelIndex);
    ChannelRequest& req = request(channelIndex);
    switch (op) {
    case OperationOpen:
        req.result = ch.open(req.name.view(), req.flags) ? 1 : 0;
        return req.result;
    case OperationPlay:
        ch.play(0);
        return 0;
    case OperationStop:
        ch.stop(0);
        return 0;
    case OperationRelease:
        ch.stop(0);
        ch.release();
        return 0;
    default:
        return 0;
    }
}

int SoundDevice::requestOperation(int channelIndex, int op) {
    if (channelIndex < 0 || channelIndex >= ChannelCount)
        return 0;
    ChannelRequest& req = request(channelIndex);
    // Only an open writes the result, so the other operations answer this zero. The dispatch must
    // block, as the result is read right after it.
    req.result = 0;
    platform::runOnWindowThread([&] { operation(channelIndex, op); }, platform::Dispatch::Blocking);
    return req.result;
}

void SoundDevice::endNotification(int channelIndex) {
    if (m_stopping || channelIndex < 0 || channelIndex >= ChannelCount)
        return;
    SoundChannel& ch = channel(channelIndex);
    ScanString name;
    uint32_t flags = 0;
    // Answers true once per posted end, so a duplicate, or one overtaken by a newer open, stops
    // here.
    if (!ch.takeEndNotification(name, flags))
        return;
    // A new pick carries on the sound the script asked for at the level it was given (the
    // tag's vol and the player's volume).
    if (ch.open(name.view(), flags, SoundChannel::OpenLevel::Kept))
        ch.play(0);
}

void SoundDevice::setEndNotifier(std::function<void(int)> notifier) { m_endNotifier = std::move(notifier); }

void SoundDevice::setOutputLostHandler(std::function<void()> handler) { m_outputLost = std::move(handler); }

// Runs on a channel's worker.
void SoundDevice::postEnd(int channel) {
    if (m_endNotifier) {
        m_endNotifier(channel);
        return;
    }
    if (!platform::onWindowThread()) {
        platform::runOnWindowThread([this, channel] { endNotification(channel); }, platform::Dispatch::Queued);
        return;
    }
    // No window thread: queued work would run right here, on the worker itself.
    if (m_notifier)
        m_notifier->post(channel);
}

bool SoundDevice::settled() const {
    if (m_notifier && !m_notifier->idle())
        return false;
    for (const auto& channel : m_channels) {
        if (!channel->settled())
            return false;
    }
    return true;
}

} // namespace sound
