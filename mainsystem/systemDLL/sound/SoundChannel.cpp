/*
 * Plays one sound at a time from a looping buffer that a worker thread refills half by half. Other
 * threads open a sound and then pass commands through a single slot, which the worker empties
 * between refills. m_mutex guards the channel's state, while m_sendMutex lets one sender in at a
 * time and is taken first when both are needed. Each open begins a playback run, and commands are
 * accepted until that run ends. Opening or releasing first ends the current run, so that the
 * worker is out of the way before the sound is replaced.
 */
#include "sound/SoundChannel.h"

#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "resource/ResourceLookup.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sound {

namespace {

// Folds ASCII letters only; other bytes must match exactly. The sizes are compared first because
// std::equal reads as many characters of b as a has.
bool equalsNoCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

constexpr int FadeTickMs = 100;

} // namespace

SoundChannel::SoundChannel(int index, ChannelContext& context) : m_index(index), m_context(context) {}

SoundChannel::~SoundChannel() { shutdown(); }

// ---------------------------------------------------------------------------------------
// Requests from other threads

bool SoundChannel::open(std::string_view name, uint32_t flags, OpenLevel level) {
    // Done before m_mutex is taken: the worker needs that mutex to leave its run, so waiting for
    // it with the lock held would deadlock.
    endRun();
    ScanString opened;
    {
        std::unique_lock lock(m_mutex);
        if (m_closed || !m_context.audio)
            return false;
        // Read before the flags are replaced, since the candidate list is kept just from one
        // random open to the next.
        const bool wasRandom = (m_flags & play::Random) != 0;
        m_flags = flags;
        releaseLocked();
        // A new generation makes an end notification of the previous sound stale.
        ++m_generation;
        m_endPosted = 0;
        ScanString chosen(name);
        if (flags & play::Random) {
            // Re-picks of the same pattern keep the list; another pattern gets its own.
            if (!wasRandom || !equalsNoCase(m_pattern.view(), name)) {
                m_candidates.clear();
                m_pattern = name;
            }
            if (m_candidates.empty())
                resource::listCandidates(name, m_candidates);
            if (m_candidates.empty())
                return false;
            // 64-bit: rand() * 1000 overflows an int where RAND_MAX is 2^31 - 1.
            int64_t pick = (int64_t(std::rand()) * 1000) % int64_t(m_candidates.size());
            chosen = m_candidates[static_cast<size_t>(pick)];
        } else {
            m_candidates.clear();
            m_pattern.clear();
        }
        try {
            auto source = std::make_unique<MediaSource>();
            if (source->open(chosen.view()) == MediaKind::None)
                return false;
            auto feed = openFeed(*source);
            if (!feed)
                return false;
            const platform::PcmFormat format = feed->format();
            auto buffer = m_context.audio->createBuffer(format, 2 * format.bytesPerSecond());
            if (!buffer)
                return false;
            m_bufferBytes = buffer->size();
            // Reaching offset 0 sets m_half0 and reaching the middle sets m_half1; each tells the
            // worker that the other half has been played and can be refilled.
            buffer->setNotifications({{0, &m_half0}, {m_bufferBytes / 2, &m_half1}});
            feed->seek(0);
            // Handed over once source, feed and buffer all exist. An earlier return destroys the
            // locals in reverse order, the feed before the source it reads from.
            m_source = std::move(source);
            m_feed = std::move(feed);
            m_buffer = std::move(buffer);
            m_reader.attach(m_feed.get(), m_source->loopPoints());
        } catch (...) {
            releaseLocked();
            throw;
        }
        m_name = chosen;
        // The name as asked for, which for a random sound is the pattern and not the pick.
        // takeEndNotification hands it back, so that the same pattern can be opened again.
        m_requested = name;
        if (level == OpenLevel::Full)
            m_level = 100;
        applyVolume();
        // Commands left from before this open mean nothing to the new sound.
        m_command.reset();
        m_commandTaken.set();
        m_finished.reset();
        // A dead worker cannot be reused. Its handle is detached first if still joinable, because
        // assigning over a joinable std::thread terminates the program.
        if (m_run == Run::Dead || !m_worker.joinable()) {
            if (m_worker.joinable())
                m_worker.detach();
            m_run = Run::Starting;
            m_worker = std::thread([this] { workerMain(); });
        } else {
            // Set before the idle worker wakes, so that a command sent right after open is
            // accepted and not refused as belonging to a finished run.
            m_run = Run::Starting;
        }
        m_start.set();
        opened = m_name;
    }
    report::emit("sound", {std::to_string(m_index), "open", opened.view()});
    return true;
}

void SoundChannel::play(int fadeInMs) {
    emitReport(fadeInMs > 0 ? "fadein" : "play");
    send(ChannelCommand::Play, std::max(fadeInMs, 0));
}

void SoundChannel::stop(int fadeOutMs) {
    emitReport(fadeOutMs > 0 ? "fadeout" : "stop");
    send(ChannelCommand::Stop, std::max(fadeOutMs, 0));
}

void SoundChannel::pause() { send(ChannelCommand::Pause, 0); }

void SoundChannel::seek(int ms) { send(ChannelCommand::Seek, std::max(ms, 0)); }

void SoundChannel::fade(int ms) {
    emitReport("fade");
    send(ChannelCommand::Fade, std::max(ms, 0));
}

void SoundChannel::setLevel(int level) {
    std::lock_guard lock(m_mutex);
    m_level = std::clamp(level, 0, 100);
    applyVolume();
}

void SoundChannel::setMute(bool muted) {
    std::lock_guard lock(m_mutex);
    m_muted = muted;
    applyVolume();
}

// This and the next two calls act on the reader directly instead of through the command slot. They
// affect the next refill; sound already in the buffer is still heard.
void SoundChannel::setRepeatCounts(std::span<const int> counts) {
    std::lock_guard lock(m_mutex);
    m_reader.setRepeatCounts(counts);
}

void SoundChannel::startSegment(int segment) {
    std::lock_guard lock(m_mutex);
    m_reader.startSegment(segment);
}

void SoundChannel::skipSegment() {
    std::lock_guard lock(m_mutex);
    m_reader.skipSegment();
}

void SoundChannel::setStartDelay(int ms) {
    std::lock_guard lock(m_mutex);
    m_startDelayMs = std::max(ms, 0);
}

ChannelPosition SoundChannel::position() {
    std::lock_guard lock(m_mutex);
    return m_feed ? m_feed->position() : ChannelPosition{};
}

// Ends the run before locking, for the same reason as open, and leaves the channel empty but ready
// for another open.
void SoundChannel::release() {
    endRun();
    std::lock_guard lock(m_mutex);
    releaseLocked();
    ++m_generation;
    m_endPosted = 0;
}

// Closes the channel for good: m_closed makes a later open fail. The thread handle is moved out so
// that the join happens without m_mutex, which the worker needs on its way out.
void SoundChannel::shutdown() {
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        worker = std::move(m_worker);
    }
    m_quit.set();
    if (worker.joinable())
        worker.join();
    std::lock_guard lock(m_mutex);
    releaseLocked();
    m_run = Run::Idle;
    m_finished.set();
}

bool SoundChannel::takeEndNotification(ScanString& requestedName, uint32_t& flags) {
    std::lock_guard lock(m_mutex);
    // Accepts a notice once, and only for the sound that posted it. If generation 4 posted and the
    // channel was reopened before the notice was handled, m_endPosted is 0 and the caller gets
    // false.
    if (m_endPosted == 0 || m_endPosted != m_generation || !m_buffer)
        return false;
    m_endPosted = 0;
    requestedName = m_requested;
    flags = m_flags;
    return true;
}

uint32_t SoundChannel::flags() const {
    std::lock_guard lock(m_mutex);
    return m_flags;
}

ScanString SoundChannel::name() const {
    std::lock_guard lock(m_mutex);
    return m_name;
}

MediaKind SoundChannel::kind() const {
    std::lock_guard lock(m_mutex);
    return m_source ? m_source->kind() : MediaKind::None;
}

bool SoundChannel::hasBuffer() const {
    std::lock_guard lock(m_mutex);
    return m_buffer != nullptr;
}

bool SoundChannel::playing() const {
    std::lock_guard lock(m_mutex);
    return m_buffer && m_buffer->playing();
}

int SoundChannel::level() const {
    std::lock_guard lock(m_mutex);
    return m_level;
}

int SoundChannel::scale() const {
    std::lock_guard lock(m_mutex);
    return m_scale;
}

int SoundChannel::attenuation() const {
    std::lock_guard lock(m_mutex);
    return m_attenuation;
}

uint32_t SoundChannel::bufferBytes() const {
    std::lock_guard lock(m_mutex);
    return m_bufferBytes;
}

std::vector<uint32_t> SoundChannel::loopPoints() const {
    std::lock_guard lock(m_mutex);
    return m_reader.loopPoints();
}

bool SoundChannel::settled() const {
    std::thread::id worker;
    {
        std::lock_guard lock(m_mutex);
        if (!m_worker.joinable() || m_run == Run::Dead)
            return true;
        worker = m_worker.get_id();
    }
    return m_context.audio->threadBlocked(worker);
}

// Requests to a channel that holds no sound change nothing and are not reported.
void SoundChannel::emitReport(const char* operation) {
    if (!report::active())
        return;
    ScanString name;
    {
        std::lock_guard lock(m_mutex);
        if (!m_buffer)
            return;
        name = m_name;
    }
    report::emit("sound", {std::to_string(m_index), operation, name.view()});
}

// A sender waits until the worker has taken the previous command. A worker that is not
// in a playback run takes no commands: its sound has ended or was never started, so there
// is nothing to act on.
bool SoundChannel::send(ChannelCommand command, int argument) {
    std::lock_guard sendLock(m_sendMutex);
    return sendLocked(command, argument);
}

bool SoundChannel::sendLocked(ChannelCommand command, int argument) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_worker.joinable() || m_run == Run::Idle || m_run == Run::Dead)
                return false;
            // m_commandTaken being set means the slot is empty. Code and argument are stored
            // before m_command is signalled, all under the lock, so the worker sees a complete
            // command.
            if (m_commandTaken.isSet()) {
                m_commandCode = command;
                m_commandArgument = argument;
                m_commandTaken.reset();
                m_command.set();
                return true;
            }
        }
        // Waits without m_mutex, which the worker needs to take the command. m_finished is in the
        // list because a run may end with the slot still full; the next pass then sees the idle
        // state and gives up.
        if (platform::waitAny({&m_quit, &m_commandTaken, &m_finished}) == 0)
            return false;
    }
}

// Ends the current playback run and waits until the worker has left it.
void SoundChannel::endRun() {
    // Keeping m_sendMutex over both steps stops another sender from slipping in between End and
    // the worker's exit. When the command is refused there is no run to wait for.
    std::lock_guard sendLock(m_sendMutex);
    if (sendLocked(ChannelCommand::End, 0))
        platform::waitAny({&m_quit, &m_finished});
}

// ---------------------------------------------------------------------------------------
// The worker

void SoundChannel::workerMain() {
    try {
        // One pass is one playback run; the thread is kept between sounds and sleeps until open
        // sets m_start.
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                m_run = Run::Running;
                m_start.reset();
            }
            Step end = runLoop();
            {
                std::lock_guard lock(m_mutex);
                // The worker releases the sound itself, before it reports the run as finished, so
                // whoever waited finds the channel already empty.
                if (m_flags & play::ReleaseWhenDone)
                    releaseLocked();
                m_run = Run::Idle;
                m_finished.set();
            }
            if (end == Step::Quit)
                return;
            if (m_context.audio->waitAny({&m_quit, &m_start}) == 0)
                return;
        }
    } catch (const OCErrorException& error) {
        endOnError(error);
    } catch (const OCException& error) {
        // A code without a message (a refused allocation) is as much this channel's error.
        endOnError(OCErrorException(error.code(), ScanString()));
    } catch (const std::exception& error) {
        endOnError(errorFromUtf8(0, error.what()));
    }
}

// An error ends this channel only: it is released, no sender stays blocked on it, and the
// player is told.
void SoundChannel::endOnError(const OCErrorException& error) {
    {
        std::lock_guard lock(m_mutex);
        releaseLocked();
        m_run = Run::Dead;
        // Both events wake a blocked sender, which then finds the run dead and returns.
        m_commandTaken.set();
        m_finished.set();
        // A thread cannot join itself, so it lets go of its own handle. If shutdown has already
        // taken the handle, m_worker is not joinable and shutdown does the joining.
        if (m_worker.joinable() && m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
    }
    // From here on the thread touches nothing of the channel.
    showErrorBox(error);
}

SoundChannel::Step SoundChannel::runLoop() {
    for (;;) {
        // A fade ticks every 100 ms on its own schedule, whatever else wakes the loop.
        int timeout = platform::WaitInfinite;
        {
            std::lock_guard lock(m_mutex);
            if (m_fade != FadeDirection::None)
                timeout = std::max(0, static_cast<int32_t>(m_nextTick - m_context.audio->nowMs()));
        }
        int which = m_context.audio->waitAny({&m_quit, &m_command, &m_half0, &m_half1}, timeout);
        std::unique_lock lock(m_mutex);
        Step step = Step::Continue;
        switch (which) {
        case 0:
            if (m_buffer)
                m_buffer->stop();
            return Step::Quit;
        case 1: {
            // Copied before the slot is marked empty, because execute may drop the lock for a
            // start delay and a sender can then store the next command.
            ChannelCommand command = m_commandCode;
            int argument = m_commandArgument;
            m_command.reset();
            m_commandTaken.set();
            step = execute(lock, command, argument);
            break;
        }
        case 2:
            // Playback has just entered half 0, so half 1 is the one free to be refilled.
            m_half0.reset();
            step = fillHalf(1);
            break;
        case 3:
            m_half1.reset();
            step = fillHalf(0);
            break;
        default:
            if (m_fade != FadeDirection::None) {
                const uint32_t now = m_context.audio->nowMs();
                // Counts from the due time, not from now: a tick due at 1100 and handled at 1130
                // is followed by one at 1200. Handled at 1250, the next would be past and is moved
                // to 1350.
                m_nextTick += FadeTickMs;
                if (static_cast<int32_t>(m_nextTick - now) <= 0)
                    m_nextTick = now + FadeTickMs; // fell behind: do not tick in a burst
                step = fadeTick();
            }
            break;
        }
        if (step != Step::Continue)
            return step;
    }
}

SoundChannel::Step SoundChannel::execute(std::unique_lock<std::mutex>& lock, ChannelCommand command, int argument) {
    switch (command) {
    case ChannelCommand::End:
        if (m_buffer)
            m_buffer->stop();
        return Step::End;
    case ChannelCommand::Play: {
        if (argument > 0) {
            beginFade(FadeDirection::In, argument, true);
        } else {
            m_fade = FadeDirection::None;
            m_scale = 100;
            applyVolume();
        }
        if (m_startDelayMs > 0) {
            const int delay = m_startDelayMs;
            // The lock is dropped so that other threads can still use the channel during the
            // delay. Just m_quit cuts the wait short; a command sent meanwhile stays in the slot
            // until this one is done.
            lock.unlock();
            const bool quit = m_context.audio->waitAny({&m_quit}, delay) == 0;
            lock.lock();
            if (quit) {
                if (m_buffer)
                    m_buffer->stop();
                return Step::Quit;
            }
        }
        if (!m_buffer)
            return Step::Continue;
        // Notifications left from before would refill the half about to play.
        m_half0.reset();
        m_half1.reset();
        m_endStage = 0;
        // Only the buffer goes back to its start. The reader keeps its place, so a segment chosen
        // with startSegment before playing is where the sound begins.
        m_buffer->setPosition(0);
        Step step = fillHalf(0);
        if (step == Step::Continue && m_buffer)
            m_buffer->play(platform::PlayMode::Looping);
        return step;
    }
    case ChannelCommand::Stop:
        if (argument > 0) {
            beginFade(FadeDirection::Out, argument, false);
            return Step::Continue;
        }
        return stopNow();
    case ChannelCommand::Pause:
        // A sound that releases itself when done cannot be paused; the request ends it.
        if (m_flags & play::ReleaseWhenDone)
            return stopNow();
        if (m_buffer)
            m_buffer->stop();
        return Step::Continue;
    case ChannelCommand::Seek: {
        if (!m_buffer)
            return Step::Continue;
        // Remembered because the buffer has to stop for the refill; a sound that was not playing
        // stays silent at its new position.
        const bool wasPlaying = m_buffer->playing();
        m_buffer->stop();
        m_buffer->setPosition(0);
        m_half0.reset();
        m_half1.reset();
        m_reader.seekMs(argument);
        m_endStage = 0;
        Step step = fillHalf(0);
        if (step == Step::Continue && wasPlaying)
            m_buffer->play(platform::PlayMode::Looping);
        return step;
    }
    case ChannelCommand::Fade:
        beginFade(FadeDirection::In, argument, false);
        return Step::Continue;
    }
    return Step::Continue;
}

// A fade runs from its start time: a fade that takes over from a running one (or from the
// current scale) starts as far back as the scale has already come.
void SoundChannel::beginFade(FadeDirection direction, int ms, bool fromZero) {
    const uint32_t now = m_context.audio->nowMs();
    if (direction == FadeDirection::In) {
        // The scale drops to 0 just when no fade is running, so a fade-in that interrupts a
        // fade-out rises from the present volume without a jump.
        if (fromZero && m_fade == FadeDirection::None)
            m_scale = 0;
        // With the scale at 40 and 2000 ms, the start lies 800 ms back and 1200 ms remain. A
        // fade-out from the same scale counts as 1200 ms done.
        m_fadeStart = now - static_cast<uint32_t>(int64_t(m_scale) * ms / 100);
    } else {
        m_fadeStart = now - static_cast<uint32_t>(int64_t(100 - m_scale) * ms / 100);
    }
    m_fade = direction;
    m_fadeMs = ms;
    m_nextTick = now + FadeTickMs;
    applyVolume();
}

SoundChannel::Step SoundChannel::fadeTick() {
    const uint32_t elapsed = m_context.audio->nowMs() - m_fadeStart;
    // A fade of 0 ms fails this test at its first tick and goes straight to the end, so the
    // division below never has a zero divisor.
    if (elapsed < static_cast<uint32_t>(m_fadeMs)) {
        const int part = static_cast<int>(int64_t(elapsed) * 100 / m_fadeMs);
        m_scale = m_fade == FadeDirection::In ? part : 100 - part;
        applyVolume();
        return Step::Continue;
    }
    if (m_fade == FadeDirection::In) {
        m_fade = FadeDirection::None;
        m_scale = 100;
        applyVolume();
        return Step::Continue;
    }
    // A finished fade-out is the end of the sound: whoever waits for it may go on.
    stopNow();
    // stopNow puts the scale back to 100, so the 0 has to be set after it.
    m_scale = 0;
    applyVolume();
    signalFinished();
    // Ends the run even for a sound that is kept, so later commands are refused until the next
    // open.
    return Step::End;
}

SoundChannel::Step SoundChannel::fillHalf(int half) {
    if (!m_buffer)
        return Step::Continue;
    const uint32_t halfBytes = m_bufferBytes / 2;
    const uint32_t offset = static_cast<uint32_t>(half) * halfBytes;
    // m_endStage makes sure the last data is heard. The half in which the data ends sets stage 1;
    // when that half starts playing, the other one is silenced and stage 2 set; when it has played
    // out, the sound is over.
    if (m_endStage >= 2)
        return soundOver();
    if (m_endStage == 1) {
        m_buffer->silence(offset, halfBytes);
        m_endStage = 2;
        // Posted while the last half with data is starting to play, which gives the receiver time
        // to prepare the next pick. The generation is noted so that takeEndNotification can
        // recognise a stale notice.
        if ((m_flags & play::Random) && m_context.postEndNotification) {
            m_endPosted = m_generation;
            m_context.postEndNotification(m_index);
        }
        return Step::Continue;
    }
    m_scratch.resize(halfBytes);
    SegmentReader::Fill got = m_reader.fill(m_scratch.data(), halfBytes, (m_flags & play::Loop) != 0);
    // A looping sound does not reach soundOver by itself, so its waiter is let go when the data
    // first wraps.
    if (got.wraps > 0)
        signalFinished();
    m_buffer->write(offset, m_scratch.data(), static_cast<uint32_t>(got.bytes));
    if (got.ended) {
        // The rest of the half still holds older sound and would be heard again if left.
        m_buffer->silence(offset + static_cast<uint32_t>(got.bytes), halfBytes - static_cast<uint32_t>(got.bytes));
        m_endStage = 1;
    }
    return Step::Continue;
}

SoundChannel::Step SoundChannel::soundOver() {
    signalFinished();
    // The buffer is only stopped here; workerMain releases it once the run has ended. A sound that
    // is kept is rewound instead, and its run goes on so that it can be played again.
    if (m_flags & play::ReleaseWhenDone) {
        m_buffer->stop();
        return Step::End;
    }
    return stopNow();
}

// Puts the sound back to its beginning at full scale. Rewinding the reader also clears the repeat
// counts, so they have to be set again for a repeated play. Pending half events are dropped, or
// they would trigger a refill of a stopped buffer.
SoundChannel::Step SoundChannel::stopNow() {
    if (m_buffer) {
        m_buffer->stop();
        m_buffer->setPosition(0);
    }
    m_half0.reset();
    m_half1.reset();
    m_reader.rewind();
    m_endStage = 0;
    m_fade = FadeDirection::None;
    m_scale = 100;
    applyVolume();
    return (m_flags & play::ReleaseWhenDone) ? Step::End : Step::Continue;
}

void SoundChannel::applyVolume() {
    m_attenuation = attenuationFor(m_level, m_scale, m_muted);
    if (m_buffer)
        m_buffer->setVolume(m_attenuation);
}

// Reached at the natural end, after a finished fade-out and at a loop's wrap. A plain stop does
// not signal.
void SoundChannel::signalFinished() {
    if ((m_flags & play::SignalVoice) && m_context.voiceFinished)
        m_context.voiceFinished->set();
    if ((m_flags & play::SignalEffect) && m_context.effectFinished)
        m_context.effectFinished->set();
}

// The caller holds m_mutex. The order follows who points at whom: the buffer stops signalling
// first, the reader lets go of the feed before it is destroyed, and the feed goes before its
// source. Name, flags and level are kept.
void SoundChannel::releaseLocked() {
    if (m_buffer) {
        m_buffer->stop();
        m_buffer->setNotifications({});
    }
    m_buffer.reset();
    m_reader.detach();
    m_feed.reset();
    m_source.reset();
    m_bufferBytes = 0;
    m_endStage = 0;
    m_fade = FadeDirection::None;
    m_half0.reset();
    m_half1.reset();
}

} // namespace sound
