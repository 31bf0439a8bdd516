#include "sound/MoviePlayback.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace sound {

namespace {

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How far ahead of the play cursor the sound is decoded, and in what pieces.
constexpr uint32_t RingMs = 2000;
constexpr uint32_t ChunkBytes = 4096;
// The longest the player sleeps at once, so that a stop, a pause or a quit is seen at once
// and the sound buffer is refilled in time.
constexpr int64_t MaxSleepMs = 10;
// How long the end of a movie waits at most for its last picture's time and its sound.
constexpr int64_t MaxTailMs = 3000;

} // namespace

const char* movieEndName(MovieEnd how) {
    switch (how) {
    case MovieEnd::End:
        return "end";
    case MovieEnd::Skip:
        return "skip";
    case MovieEnd::Error:
        return "error";
    case MovieEnd::Off:
        return "off";
    }
    return "end";
}

platform::Rect moviePlacement(int32_t sourceWidth, int32_t sourceHeight, int32_t screenWidth, int32_t screenHeight,
                              int32_t offsetX, int32_t offsetY, bool scaleToWidth) {
    int64_t width = sourceWidth;
    int64_t height = sourceHeight;
    if (scaleToWidth && sourceWidth > 0) {
        width = screenWidth;
        height = int64_t{screenWidth} * sourceHeight / sourceWidth;
    }
    const int64_t left = (screenWidth - width) / 2 + offsetX;
    const int64_t top = (screenHeight - height) / 2 + offsetY;
    return platform::Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
                          static_cast<int32_t>(top + height)};
}

// The movie's sound in a looping ring buffer: `written` runs ahead of `played`, which
// follows the play cursor; the clock is how much has been played.
struct MoviePlayback::AudioFeed {
    std::shared_ptr<platform::AudioBuffer> buffer;
    uint32_t size = 0;
    uint32_t bytesPerSecond = 0;
    uint64_t written = 0;
    uint64_t played = 0;
    uint32_t lastPosition = 0;
    bool ended = false;
    uint64_t endBytes = 0; // where the movie's sound ends in the stream of written bytes
    bool playing = false;
    std::vector<uint8_t> chunk = std::vector<uint8_t>(ChunkBytes);

    void poll() {
        const uint32_t at = buffer->position();
        played += (at + size - lastPosition) % size;
        lastPosition = at;
        // Decoding fell behind: what played meanwhile was stale, carry on from the cursor.
        if (written < played)
            written = played;
    }

    void fill(platform::MediaMovieDecoder& decoder) {
        while (written + ChunkBytes + 4 < played + size) {
            size_t n = ended ? 0 : decoder.readAudio(chunk.data(), ChunkBytes);
            if (n == 0) {
                if (!ended)
                    endBytes = written;
                ended = true;
                std::fill(chunk.begin(), chunk.end(), uint8_t{0});
                n = ChunkBytes;
            }
            buffer->write(static_cast<uint32_t>(written % size), chunk.data(), static_cast<uint32_t>(n));
            written += n;
        }
    }

    int64_t ms() const { return static_cast<int64_t>(played * 1000 / bytesPerSecond); }
};

MoviePlayback::MoviePlayback(platform::MediaMovieDecoder& decoder, platform::Rect place, Present present,
                             platform::AudioDevice* audio, int32_t attenuation)
    : m_decoder(decoder), m_place(place), m_present(std::move(present)) {
    if (audio && decoder.hasAudio()) {
        const platform::PcmFormat format = decoder.audioFormat();
        auto feed = std::make_unique<AudioFeed>();
        feed->bytesPerSecond = format.bytesPerSecond();
        feed->size = feed->bytesPerSecond / 1000 * RingMs;
        feed->buffer = audio->createBuffer(format, feed->size);
        if (feed->buffer) {
            feed->size = feed->buffer->size();
            feed->buffer->setVolume(attenuation);
            m_audio = std::move(feed);
        }
    }
}

MoviePlayback::~MoviePlayback() {
    if (m_audio)
        m_audio->buffer->stop();
}

void MoviePlayback::forceShown(std::set<int64_t> indexes, Shown shown) {
    m_forced = std::move(indexes);
    m_shown = std::move(shown);
}

void MoviePlayback::stop(MovieEnd how) {
    std::lock_guard lock(m_mutex);
    if (!m_stopped) {
        m_stopped = true;
        m_stopHow = how;
    }
    m_wake.notify_all();
}

void MoviePlayback::togglePause() {
    std::unique_lock lock(m_mutex);
    m_pauseToggled = !m_pauseToggled;
    m_wake.notify_all();
    // Back only once the player has taken it: from then on no picture changes.
    m_applied.wait(lock, [this] { return !m_pauseToggled || m_finished; });
}

int64_t MoviePlayback::clockMs() {
    if (m_audio) {
        m_audio->poll();
        return m_audio->ms();
    }
    const int64_t now = m_pausedAt >= 0 ? m_pausedAt : steadyMs();
    return now - m_clockStart;
}

// Sleeps up to ms (at most MaxSleepMs), waking for a stop or a pause change.
void MoviePlayback::waitFor(int64_t ms) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(ms, 1, MaxSleepMs)),
                    [this] { return m_stopped || m_pauseToggled; });
}

bool MoviePlayback::draw(int64_t ptsMs) {
    bool converted = false;
    m_present([&](graphics::Picture& screen) {
        const platform::Rect whole{0, 0, screen.width(), screen.height()};
        const int32_t w = m_place.width();
        const int32_t h = m_place.height();
        if (w <= 0 || h <= 0 || screen.bits() != 24)
            return;
        const bool inside = m_place.left >= 0 && m_place.top >= 0 && m_place.right <= whole.right &&
                            m_place.bottom <= whole.bottom;
        if (inside) {
            // Bottom-up rows: a negative stride walks the screen's rows downward.
            converted = m_decoder.convert(screen.row(m_place.top) + size_t(m_place.left) * 3, -screen.stride(), w, h);
            return;
        }
        const size_t rowBytes = size_t(w) * 3;
        m_scratch.resize(rowBytes * size_t(h));
        converted = m_decoder.convert(m_scratch.data(), static_cast<int>(rowBytes), w, h);
        if (!converted)
            return;
        const int32_t x0 = std::max(m_place.left, 0);
        const int32_t x1 = std::min(m_place.right, whole.right);
        for (int32_t y = std::max(m_place.top, 0); y < std::min(m_place.bottom, whole.bottom) && x0 < x1; ++y) {
            const uint8_t* from = m_scratch.data() + size_t(y - m_place.top) * rowBytes + size_t(x0 - m_place.left) * 3;
            std::memcpy(screen.pixel(x0, y), from, size_t(x1 - x0) * 3);
        }
    });
    (void)ptsMs;
    return converted;
}

// After the last picture: it stays for its time and the sound plays out, unless the movie
// is stopped meanwhile (a pause asked for now is taken and let go: the end is near).
void MoviePlayback::holdLastPicture(MovieStats& stats, int64_t untilMs, int64_t audioOffset) {
    const int64_t deadline = steadyMs() + MaxTailMs;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped) {
                stats.how = m_stopHow;
                return;
            }
            if (m_quit && m_quit->isSet()) {
                stats.how = MovieEnd::Skip;
                return;
            }
            if (m_pauseToggled) {
                m_pauseToggled = false;
                m_applied.notify_all();
            }
        }
        if (m_audio)
            m_audio->fill(m_decoder);
        const int64_t now = clockMs() + audioOffset;
        const bool soundDone = !m_audio || (m_audio->ended && m_audio->played >= m_audio->endBytes);
        if ((now >= untilMs && soundDone) || steadyMs() >= deadline)
            return;
        waitFor(soundDone ? untilMs - now : 10);
    }
}

MovieStats MoviePlayback::run() {
    MovieStats stats;
    const int64_t started = steadyMs();
    m_clockStart = started;
    int64_t audioOffset = 0;
    if (m_audio) {
        m_audio->fill(m_decoder);
        audioOffset = m_decoder.audioStartMs();
        m_audio->buffer->play(platform::PlayMode::Looping);
        m_audio->playing = true;
    }
    const double rate = m_decoder.frameRate();
    const int64_t frameMs = rate > 0 ? std::max<int64_t>(1, static_cast<int64_t>(1000 / rate)) : 40;
    int64_t index = 0;
    int64_t pts = 0;
    int64_t lastPts = 0;
    bool have = m_decoder.nextFrame(pts);
    if (!have)
        stats.how = MovieEnd::Error;
    bool pausedNow = false;
    while (have) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped) {
                stats.how = m_stopHow;
                break;
            }
            if (m_quit && m_quit->isSet()) {
                stats.how = MovieEnd::Skip;
                break;
            }
            if (m_pauseToggled) {
                m_pauseToggled = false;
                m_applied.notify_all();
                pausedNow = !pausedNow;
                m_paused = pausedNow;
                if (pausedNow) {
                    m_pausedAt = steadyMs();
                    if (m_audio)
                        m_audio->buffer->stop();
                } else {
                    m_clockStart += steadyMs() - m_pausedAt;
                    m_pausedAt = -1;
                    if (m_audio)
                        m_audio->buffer->play(platform::PlayMode::Looping);
                }
            }
        }
        if (pausedNow) {
            waitFor(MaxSleepMs);
            continue;
        }
        if (m_audio)
            m_audio->fill(m_decoder);
        // The sound's first sample belongs at audioOffset of the movie's time.
        const int64_t now = clockMs() + audioOffset;
        const bool forced = m_forced.count(index) != 0;
        if (pts > now) {
            waitFor(pts - now);
            continue;
        }
        if (now - pts > frameMs && !forced) {
            ++stats.dropped;
        } else if (draw(pts)) {
            ++stats.shown;
            const int64_t late = (clockMs() + audioOffset) - pts;
            stats.maxDriftMs = std::max(stats.maxDriftMs, late);
            stats.sumDriftMs += late;
            if (forced && m_shown)
                m_shown(index);
            if (stats.shown == 1 && m_firstShown)
                m_firstShown();
        }
        ++index;
        lastPts = pts;
        have = m_decoder.nextFrame(pts);
    }
    if (stats.how == MovieEnd::End && index > 0)
        holdLastPicture(stats, lastPts + frameMs, audioOffset);
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_applied.notify_all();
    }
    stats.ms = static_cast<uint32_t>(steadyMs() - started);
    if (m_audio)
        m_audio->buffer->stop();
    return stats;
}

} // namespace sound
