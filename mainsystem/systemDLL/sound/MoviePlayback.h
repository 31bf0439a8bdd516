#pragma once
// Plays one opened movie: keeps its sound flowing into a buffer of the sound device (a
// channel of its own beside the sixteen), and shows each picture when the sound's clock
// reaches it: early pictures wait, late ones are dropped (never the sound). Without sound,
// or without a device, the pictures follow the system clock.
//
// run() is the player's own thread; stop() and togglePause() come from any other.
#include "graphics/Picture.h"
#include "platform/AudioDevice.h"
#include "platform/Event.h"
#include "platform/MediaMovieDecoder.h"
#include "platform/Surface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace sound {

enum class MovieEnd { End, Skip, Error, Off };
const char* movieEndName(MovieEnd how); // "end", "skip", "error", "off"

// Where a movie of the source size goes on the screen: with scaleToWidth as wide as the
// screen (the height in proportion), else at its own size; centred, then moved by the offsets.
platform::Rect moviePlacement(int32_t sourceWidth, int32_t sourceHeight, int32_t screenWidth, int32_t screenHeight,
                              int32_t offsetX, int32_t offsetY, bool scaleToWidth);

struct MovieStats {
    int32_t shown = 0;   // pictures presented
    int32_t dropped = 0; // pictures decoded too late and not shown
    uint32_t ms = 0;     // from the start to the end
    MovieEnd how = MovieEnd::End;
    int64_t maxDriftMs = 0; // the largest distance between a shown picture's time and the clock
    int64_t sumDriftMs = 0; // over every shown picture, for the mean
};

class MoviePlayback {
public:
    // Draws into the screen's picture and shows it (Screen::presentOver).
    using Present = std::function<void(const std::function<void(graphics::Picture& screen)>& draw)>;
    // Called right after picture `index` (from 0, counting every decoded picture) was shown.
    using Shown = std::function<void(int64_t index)>;

    MoviePlayback(platform::MediaMovieDecoder& decoder, platform::Rect place, Present present,
                  platform::AudioDevice* audio, int32_t attenuation);
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Pictures with these indexes are shown even when late, and `shown` is told of them.
    void forceShown(std::set<int64_t> indexes, Shown shown);

    // Called once, on the player's thread, right after the first picture was shown.
    void onFirstShown(std::function<void()> firstShown) { m_firstShown = std::move(firstShown); }
    // A set event (the quit request) stops the movie as stop(Skip) does.
    void stopOn(platform::Event* quit) { m_quit = quit; }

    // Until the end of the pictures or a stop; answers what happened.
    MovieStats run();
    void stop(MovieEnd how);
    // Returns once the player has paused or resumed (or has ended).
    void togglePause();
    bool paused() const { return m_paused; }

private:
    struct AudioFeed;
    int64_t clockMs();
    void holdLastPicture(MovieStats& stats, int64_t untilMs, int64_t audioOffset);
    void waitFor(int64_t ms);
    bool draw(int64_t ptsMs);

    platform::MediaMovieDecoder& m_decoder;
    platform::Rect m_place;
    Present m_present;
    std::unique_ptr<AudioFeed> m_audio;
    std::set<int64_t> m_forced;
    Shown m_shown;
    platform::Event* m_quit = nullptr;
    std::function<void()> m_firstShown;
    std::vector<uint8_t> m_scratch;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_applied; // a pause change taken, or the end
    bool m_finished = false;
    bool m_stopped = false;
    MovieEnd m_stopHow = MovieEnd::Skip;
    bool m_pauseToggled = false;
    std::atomic<bool> m_paused{false};
    // The clock without sound: steady milliseconds, less the time spent paused.
    int64_t m_clockStart = 0;
    int64_t m_pausedAt = -1;
};

} // namespace sound
