/*
 * Mixes rings of PCM data into one stereo stream and keeps an output playing it. Core holds the
 * state that device and buffers share: AudioBuffer calls change a State under Core::mutex, and
 * Core::render, mostly on the output's thread, reads and advances the same State under that lock.
 * outputMutex guards the output pointer. Neither lock may be held while an output closes, because
 * closing waits for a thread that may be inside render. A watch thread opens and replaces outputs.
 * With the manual output there is no such thread: calls to render move the clock and wake waitAny.
 */
#include "AudioDevice.h"

#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

bool isPlayableFormat(const PcmFormat& format) {
    return (format.bits == 8 || format.bits == 16) && (format.channels == 1 || format.channels == 2) &&
           format.rate >= MinBufferRate && format.rate <= MaxBufferRate;
}

namespace {

// Turns hundredths of a decibel into a 16.16 factor: 0 gives 65536, which leaves samples as they
// are, and -2000 gives 0.1 * 65536, rounded to 6554. At -10000 the formula would still answer 1,
// so the silent end is cut off by hand.
int32_t gainFor(int32_t attenuation) {
    if (attenuation <= -10000)
        return 0;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, attenuation / 2000.0)));
}

std::atomic<bool> g_silentNoticeGiven{false};

} // namespace

struct AudioBuffer::State {
    PcmFormat format;
    uint32_t frames = 0;
    // int16_t storage so that 16-bit samples are read as what they are; bytes go through
    // uint8_t pointers, which may alias anything.
    std::unique_ptr<int16_t[]> storage;
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.get()); }
    bool playing = false;
    bool looping = false;
    bool startPending = false; // the frame under the cursor has not been announced yet
    // The play cursor: a frame, and how far towards the next one it is, in units of
    // 1/output-rate. Exact for every pair of rates, so cursors never drift.
    uint32_t frame = 0;
    uint32_t phase = 0;
    int32_t volume = 0;
    int32_t gain = 65536;
    // The events stay the caller's and must outlive their entries here, since render sets them
    // through these pointers.
    std::vector<std::pair<uint32_t, Event*>> notify; // frame index, event
};

// Owned jointly by the device and its buffers, so a buffer that outlives the device still finds
// the mutex and the list its destructor needs.
struct AudioDevice::Core {
    mutable std::mutex mutex;
    std::vector<AudioBuffer::State*> buffers;
    std::vector<int32_t> mix;
    uint32_t rate = 48000;
    AudioCaps caps;
    std::optional<PcmFormat> primary;

    // The manual clock: frames rendered so far, and the threads waiting on it.
    bool manual = false;
    uint64_t rendered = 0;
    struct Waiter {
        std::thread::id thread;
        std::span<Event* const> events;
        Event* timer;
        uint64_t deadline; // in rendered frames; UINT64_MAX for none
    };
    std::vector<Waiter*> waiters;

    // The output and its watch.
    AudioDeviceOptions options;
    std::mutex outputMutex;
    std::unique_ptr<AudioOutput> output;
    std::function<void()> lostHandler;
    Event quit;
    std::thread watcher;

    // Automatic without a replacement opener: the real output opens on the watch thread.
    bool deferredOpen = false;

    void render(int16_t* out, size_t frames);
    std::unique_ptr<AudioOutput> openPreferred(std::string& error);
    // Plays on `fresh` from now on; the old output is closed outside every lock.
    void replaceOutput(std::unique_ptr<AudioOutput> fresh);
    // Captures a bare Core pointer, so an output must be closed, and its thread gone, before the
    // Core is destroyed.
    AudioRender renderFunction() {
        return [this](int16_t* out, size_t frames) { render(out, frames); };
    }
};

namespace {

template <int Bits, int Channels>
inline void frameAt(const uint8_t* data, uint32_t frame, int32_t& left, int32_t& right) {
    if constexpr (Bits == 16) {
        const int16_t* s = reinterpret_cast<const int16_t*>(data) + size_t(frame) * Channels;
        left = s[0];
        right = Channels == 2 ? s[1] : left;
    } else {
        const uint8_t* s = data + size_t(frame) * Channels;
        // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        left = (int32_t(s[0]) - 128) * 256;
        right = Channels == 2 ? (int32_t(s[1]) - 128) * 256 : left;
    }
}

// How a cursor moves per output frame: `whole` frames and `rem`/`out` of one more.
struct Step {
    // For 44100 into 48000, whole is 0 and rem is 44100: from phase 0 the cursor goes to phase
    // 44100, then to 88200, which carries into the next frame at phase 40200.
    uint32_t whole;
    uint32_t rem;
    uint32_t out;
    // Spares the inner loop a division. Rounding down keeps the result under 32768: at 48000,
    // phase 24000 gives 16383.
    uint64_t fraction15; // phase * fraction15 >> 32 is the phase in 1/32768 of a frame

    Step(uint32_t sourceRate, uint32_t outputRate)
        : whole(sourceRate / outputRate), rem(sourceRate % outputRate), out(outputRate),
          fraction15((uint64_t(1) << 47) / outputRate) {}
};

// Adds the buffer's frames, resampled by linear interpolation, into the stereo
// accumulator. Answers how many output frames it produced (fewer when a buffer that plays
// once reaches its end).
template <int Bits, int Channels>
size_t mixBuffer(AudioBuffer::State& b, int32_t* acc, size_t frames, const Step& step) {
    const uint8_t* data = b.bytes();
    const uint32_t n = b.frames;
    const int32_t gain = b.gain;
    uint32_t index = b.frame;
    uint32_t phase = b.phase;
    size_t i = 0;
    for (; i < frames; ++i) {
        int32_t left, right;
        frameAt<Bits, Channels>(data, index, left, right);
        if (phase != 0) {
            const auto frac = static_cast<int32_t>((uint64_t(phase) * step.fraction15) >> 32);
            // When looping, the frame after the last is the first; a buffer that plays once holds
            // its last frame instead of reading past the data.
            const uint32_t next = index + 1 < n ? index + 1 : (b.looping ? 0 : index);
            int32_t left1, right1;
            frameAt<Bits, Channels>(data, next, left1, right1);
            // Cannot overflow: the widest difference, 65535, times the largest frac, 32767, is
            // 2147385345, just below 2^31.
            left += ((left1 - left) * frac) >> 15;
            right += ((right1 - right) * frac) >> 15;
        }
        // A sample of -32768 at full gain makes exactly -2^31, the lowest int32_t, so a gain above
        // 65536 would overflow.
        acc[2 * i] += (left * gain) >> 16;
        acc[2 * i + 1] += (right * gain) >> 16;
        index += step.whole;
        phase += step.rem;
        if (phase >= step.out) {
            phase -= step.out;
            ++index;
        }
        if (index >= n) {
            if (!b.looping) {
                ++i;
                break;
            }
            // Modulo rather than one subtraction, because a large step can pass a short ring
            // several times: with 3 frames, index 2 plus 7 lands on 0.
            index %= n;
        }
    }
    b.frame = index;
    b.phase = phase;
    return i;
}

using MixFn = size_t (*)(AudioBuffer::State&, int32_t*, size_t, const Step&);

MixFn mixFunctionFor(const PcmFormat& f) {
    if (f.bits == 16)
        return f.channels == 2 ? mixBuffer<16, 2> : mixBuffer<16, 1>;
    return f.channels == 2 ? mixBuffer<8, 2> : mixBuffer<8, 1>;
}

} // namespace

void AudioDevice::Core::render(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex);
    mix.assign(frames * 2, 0);
    for (AudioBuffer::State* b : buffers) {
        if (!b->playing)
            continue;
        const Step step(b->format.rate, rate);
        const uint32_t startFrame = b->frame;
        const uint32_t startPhase = b->phase;
        size_t produced = mixFunctionFor(b->format)(*b, mix.data(), frames, step);
        // Frames that started to play during this call: those the cursor moved onto, and
        // the one under it when playback (re)started.
        uint64_t advanced = uint64_t(step.whole) * produced + (startPhase + uint64_t(step.rem) * produced) / rate;
        // advanced repeats mixBuffer's cursor arithmetic in one step, without wrapping: 480 output
        // frames at 48000 move a 44100 buffer 441 frames. A buffer that ran out is rewound, and
        // advanced is cut to the distance to its last frame, so that the rewind does not set an
        // event at offset 0.
        if (!b->looping && startFrame + advanced >= b->frames) {
            b->playing = false;
            b->frame = 0;
            b->phase = 0;
            advanced = b->frames - 1 - startFrame;
        }
        for (auto& [frame, event] : b->notify) {
            // The way forward around the ring: with 1000 frames, a start at 900 and 200 frames
            // advanced, an event at 50 is 150 away and is set, while one at 200 is 300 away and is
            // not. Adding b->frames first keeps the difference from going below zero.
            uint64_t distance = (uint64_t(frame) + b->frames - startFrame) % b->frames;
            // Distance 0 is the frame the cursor already stood on. startPending keeps it from
            // being announced again by each call that begins on it, unless the cursor went a whole
            // round.
            bool reached = advanced >= b->frames || (distance == 0 ? b->startPending : distance <= advanced);
            if (reached)
                event->set();
        }
        b->startPending = false;
    }
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    rendered += frames;
    if (manual) {
        // The lock keeps each Waiter and its timer from leaving their thread's stack during this
        // loop, as waitAny must take the same lock to unregister.
        for (Waiter* w : waiters) {
            if (w->deadline <= rendered)
                w->timer->set();
        }
    }
}

std::unique_ptr<AudioOutput> AudioDevice::Core::openPreferred(std::string& error) {
    if (options.openOutput) {
        auto out = options.openOutput(renderFunction());
        if (!out)
            error = "the output did not open";
        return out;
    }
    if (options.output == AudioOutputKind::Null)
        return openNullOutput(renderFunction(), options.rate);
    return openSdlOutput(renderFunction(), error);
}

std::unique_ptr<AudioDevice> AudioDevice::create(const AudioDeviceOptions& options) {
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    auto core = std::make_shared<Core>();
    device->m_core = core;
    core->options = options;
    core->rate = options.rate;
    core->manual = options.output == AudioOutputKind::Manual;
    core->deferredOpen = options.output == AudioOutputKind::Automatic && !options.openOutput;
    if (core->deferredOpen) {
        // Opening a real output can take a few hundred milliseconds (sound servers asked in
        // turn, ALSA's configuration read): the mixer starts on the null output, in real
        // time, and the watch thread moves it to the real one as soon as that opens, so
        // that the game's first picture does not wait for the sound card.
        core->output = openNullOutput(core->renderFunction(), options.rate);
        core->rate = core->output->rate();
    } else if (!core->manual) {
        std::string error;
        core->output = core->openPreferred(error);
        if (!core->output) {
            if (options.output != AudioOutputKind::Automatic)
                return nullptr;
            if (!g_silentNoticeGiven.exchange(true))
                std::fprintf(stderr, "sound: no audio device (%s); the game runs silent\n", error.c_str());
            core->output = openNullOutput(core->renderFunction(), options.rate);
        }
        core->rate = core->output->rate();
    }
    core->caps = options.caps.value_or(AudioCaps{
        audiocaps::PrimaryMono | audiocaps::PrimaryStereo | audiocaps::Primary8Bit | audiocaps::Primary16Bit,
        MinBufferRate, core->rate});
    // Started last, because the thread works on the finished Core and may replace the output at
    // once. A manual device has neither output nor watcher.
    if (!core->manual)
        core->watcher = std::thread([d = device.get()] { d->watch(); });
    return device;
}

// The watcher is joined first: while it runs, it could put a new output in place of the one closed
// here.
AudioDevice::~AudioDevice() {
    m_core->quit.set();
    if (m_core->watcher.joinable())
        m_core->watcher.join();
    // Closing the output waits for its thread, which may be inside render: never hold the
    // mixer's lock here.
    std::unique_ptr<AudioOutput> output;
    {
        std::lock_guard lock(m_core->outputMutex);
        output = std::move(m_core->output);
    }
    output.reset();
}

void AudioDevice::Core::replaceOutput(std::unique_ptr<AudioOutput> fresh) {
    {
        std::lock_guard lock(mutex);
        rate = fresh->rate();
        // Clearing the phase moves a cursor back by less than one source frame. Kept as it was, a
        // phase of 47000 from a 48000 output would be more than a whole frame at 44100.
        for (AudioBuffer::State* b : buffers)
            b->phase = 0; // measured in the old rate's units
    }
    std::unique_ptr<AudioOutput> old;
    {
        std::lock_guard lock(outputMutex);
        old = std::exchange(output, std::move(fresh));
    }
    old.reset(); // waits for the old output's thread, which may be inside render
}

void AudioDevice::watch() {
    Core& core = *m_core;
    if (core.deferredOpen) {
        std::string error;
        if (std::unique_ptr<AudioOutput> real = core.openPreferred(error))
            core.replaceOutput(std::move(real));
        else if (!g_silentNoticeGiven.exchange(true))
            std::fprintf(stderr, "sound: no audio device (%s); the game runs silent\n", error.c_str());
    }
    // The wait is both the polling interval and the way out, since setting quit ends the loop. The
    // interval is held at 1 ms or more, so a zero or negative option never reaches it.
    while (!core.quit.wait(std::max(core.options.watchIntervalMs, 1))) {
        bool lost;
        {
            std::lock_guard lock(core.outputMutex);
            lost = core.output && core.output->lost();
        }
        if (!lost)
            continue;
        std::unique_ptr<AudioOutput> old;
        {
            std::lock_guard lock(core.outputMutex);
            old = std::move(core.output);
        }
        std::string oldName = old->name();
        old.reset();
        std::string error;
        std::unique_ptr<AudioOutput> fresh = core.openPreferred(error);
        bool reopened = fresh != nullptr;
        if (reopened) {
            std::fprintf(stderr, "sound: %s went away; playing on %s\n", oldName.c_str(), fresh->name().c_str());
        } else {
            std::fprintf(stderr, "sound: %s went away and no other output opens (%s); the game runs silent\n",
                         oldName.c_str(), error.c_str());
            uint32_t rate;
            {
                std::lock_guard lock(core.mutex);
                rate = core.rate;
            }
            // The null output never reports a loss, so after this the loop keeps polling but makes
            // no further attempt at a real output.
            fresh = openNullOutput(core.renderFunction(), rate);
        }
        core.replaceOutput(std::move(fresh));
        if (!reopened) {
            std::function<void()> handler;
            {
                std::lock_guard lock(core.mutex);
                // Copied so that it can be called with no lock held; a handler that calls back
                // into the device would otherwise deadlock on the mutex.
                handler = core.lostHandler;
            }
            if (handler)
                handler();
        }
    }
}

AudioCaps AudioDevice::caps() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->caps;
}

bool AudioDevice::setPrimaryFormat(const PcmFormat& format) {
    std::lock_guard lock(m_core->mutex);
    const AudioCaps& caps = m_core->caps;
    if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2) ||
        format.rate < caps.minSecondaryRate || format.rate > caps.maxSecondaryRate)
        return false;
    m_core->primary = format;
    return true;
}

std::optional<PcmFormat> AudioDevice::primaryFormat() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->primary;
}

uint32_t AudioDevice::outputRate() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->rate;
}

std::string AudioDevice::outputName() const {
    if (m_core->manual)
        return "manual";
    std::lock_guard lock(m_core->outputMutex);
    return m_core->output ? m_core->output->name() : "none";
}

std::shared_ptr<AudioBuffer> AudioDevice::createBuffer(const PcmFormat& format, uint32_t bytes) {
    if (!isPlayableFormat(format))
        return nullptr;
    uint32_t frames = bytes / format.blockAlign();
    if (frames == 0)
        return nullptr;
    auto state = std::make_unique<AudioBuffer::State>();
    state->format = format;
    state->frames = frames;
    size_t size = size_t(frames) * format.blockAlign();
    // Rounded up, because 8-bit mono data can have an odd number of bytes: 5 bytes take 3
    // elements.
    state->storage = std::make_unique<int16_t[]>((size + 1) / 2);
    std::memset(state->bytes(), format.bits == 8 ? 0x80 : 0, size);
    std::shared_ptr<AudioBuffer> buffer(new AudioBuffer(m_core, std::move(state)));
    std::lock_guard lock(m_core->mutex);
    m_core->buffers.push_back(buffer->m_state.get());
    return buffer;
}

void AudioDevice::render(int16_t* out, size_t frames) { m_core->render(out, frames); }

uint32_t AudioDevice::nowMs() const {
    if (!m_core->manual)
        return tickMs();
    std::lock_guard lock(m_core->mutex);
    return static_cast<uint32_t>(m_core->rendered * 1000 / m_core->rate);
}

// On the manual clock a time-out is one more event: timer goes behind the caller's events and
// render sets it at the deadline, so the real wait can be endless. A time-out of 0 needs no clock
// and goes straight to the platform's wait.
int AudioDevice::waitAny(std::span<Event* const> events, int timeoutMs) {
    if (!m_core->manual || timeoutMs == 0)
        return platform::waitAny(events, timeoutMs);
    Event timer;
    std::vector<Event*> all(events.begin(), events.end());
    all.push_back(&timer);
    Core::Waiter waiter{std::this_thread::get_id(), events, &timer, UINT64_MAX};
    {
        std::lock_guard lock(m_core->mutex);
        if (timeoutMs > 0) {
            // Rounded up to whole frames so that the wait is not cut short: 1 ms at 44100 is 44.1
            // frames and becomes 45. The same lock covers registering the waiter, so no render can
            // slip in between.
            waiter.deadline = m_core->rendered + (uint64_t(timeoutMs) * m_core->rate + 999) / 1000;
        }
        m_core->waiters.push_back(&waiter);
    }
    int index = platform::waitAny(all, WaitInfinite);
    {
        // Must happen before waiter and timer go out of scope, or render would follow dangling
        // pointers.
        std::lock_guard lock(m_core->mutex);
        auto& w = m_core->waiters;
        w.erase(std::remove(w.begin(), w.end(), &waiter), w.end());
    }
    return index == static_cast<int>(events.size()) ? WaitTimedOut : index;
}

bool AudioDevice::threadBlocked(std::thread::id thread) const {
    std::lock_guard lock(m_core->mutex);
    for (const Core::Waiter* w : m_core->waiters) {
        if (w->thread != thread)
            continue;
        // A wait whose time is up does not count as blocked, even if its thread has not yet woken
        // and unregistered.
        if (w->deadline <= m_core->rendered || w->timer->isSet())
            return false;
        return std::none_of(w->events.begin(), w->events.end(), [](Event* e) { return e->isSet(); });
    }
    return false;
}

void AudioDevice::setOutputLostHandler(std::function<void()> handler) {
    std::lock_guard lock(m_core->mutex);
    m_core->lostHandler = std::move(handler);
}

AudioBuffer::AudioBuffer(std::shared_ptr<AudioDevice::Core> core, std::unique_ptr<State> state)
    : m_core(std::move(core)), m_state(std::move(state)) {}

// Taking the lock waits out a render in progress, and the entry is gone before m_state is freed.
AudioBuffer::~AudioBuffer() {
    std::lock_guard lock(m_core->mutex);
    auto& list = m_core->buffers;
    list.erase(std::remove(list.begin(), list.end(), m_state.get()), list.end());
}

const PcmFormat& AudioBuffer::format() const { return m_state->format; }

uint32_t AudioBuffer::size() const { return m_state->frames * m_state->format.blockAlign(); }

// Copies at most one ring's worth, in up to two pieces: 30 bytes at offset 90 of a 100-byte ring
// put 10 at the end and 20 at the start. createBuffer refuses empty buffers, so total is never 0
// in the modulo.
void AudioBuffer::write(uint32_t offset, const void* data, uint32_t bytes) {
    std::lock_guard lock(m_core->mutex);
    const uint32_t total = size();
    const uint8_t* from = static_cast<const uint8_t*>(data);
    offset %= total;
    bytes = std::min(bytes, total);
    uint32_t first = std::min(bytes, total - offset);
    std::memcpy(m_state->bytes() + offset, from, first);
    std::memcpy(m_state->bytes(), from + first, bytes - first);
}

void AudioBuffer::silence(uint32_t offset, uint32_t bytes) {
    std::lock_guard lock(m_core->mutex);
    const uint32_t total = size();
    const int value = m_state->format.bits == 8 ? 0x80 : 0;
    offset %= total;
    bytes = std::min(bytes, total);
    uint32_t first = std::min(bytes, total - offset);
    std::memset(m_state->bytes() + offset, value, first);
    std::memset(m_state->bytes(), value, bytes - first);
}

// Goes on from wherever the cursor stands. On a buffer that is already playing it changes the mode
// only, without announcing the current frame again.
void AudioBuffer::play(PlayMode mode) {
    std::lock_guard lock(m_core->mutex);
    if (!m_state->playing)
        m_state->startPending = true;
    m_state->playing = true;
    m_state->looping = mode == PlayMode::Looping;
}

void AudioBuffer::stop() {
    std::lock_guard lock(m_core->mutex);
    m_state->playing = false;
}

bool AudioBuffer::playing() const {
    std::lock_guard lock(m_core->mutex);
    return m_state->playing;
}

uint32_t AudioBuffer::position() const {
    std::lock_guard lock(m_core->mutex);
    return m_state->frame * m_state->format.blockAlign();
}

// Rounds down to a frame and wraps: in a 100-frame ring of 16-bit stereo, byte 410 is frame 102,
// which lands on frame 2.
void AudioBuffer::setPosition(uint32_t byteOffset) {
    std::lock_guard lock(m_core->mutex);
    uint32_t frame = (byteOffset / m_state->format.blockAlign()) % m_state->frames;
    m_state->frame = frame;
    m_state->phase = 0;
    m_state->startPending = true;
}

void AudioBuffer::setNotifications(std::vector<std::pair<uint32_t, Event*>> positions) {
    std::lock_guard lock(m_core->mutex);
    m_state->notify.clear();
    for (auto& [offset, event] : positions)
        m_state->notify.emplace_back((offset / m_state->format.blockAlign()) % m_state->frames, event);
}

// Both forms are kept: gain for the mixer, and the clamped attenuation for volume() to report.
void AudioBuffer::setVolume(int32_t attenuation) {
    attenuation = std::clamp(attenuation, -10000, 0);
    std::lock_guard lock(m_core->mutex);
    m_state->volume = attenuation;
    m_state->gain = gainFor(attenuation);
}

int32_t AudioBuffer::volume() const {
    std::lock_guard lock(m_core->mutex);
    return m_state->volume;
}

} // namespace platform
