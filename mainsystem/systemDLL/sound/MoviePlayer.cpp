#include "sound/MoviePlayer.h"

#include "automation/Capture.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "frame/Settings.h"
#include "graphics/EffectCapture.h"
#include "graphics/GraphicsState.h"
#include "platform/CodePage.h"
#include "sound/MediaSource.h"
#include "sound/SoundState.h"

#include <climits>
#include <cstdio>
#include <set>
#include <thread>

namespace sound {

struct MoviePlayer::Running {
    ScanString name;
    MediaSource source;
    std::unique_ptr<platform::MediaMovieDecoder> decoder;
    std::unique_ptr<MoviePlayback> playback;
    std::unique_ptr<graphics::EffectCapture> capture;
    std::thread thread;
    std::atomic<bool> done{false};
    MovieStats stats;
    uint64_t waitTicket = 0;
    // From a skip or the end until the release the wait is busy: the automation's next act
    // belongs to what follows the movie.
    std::atomic<bool> held{false};
    void hold(PlayerWaitMonitor& waits) {
        if (!held.exchange(true))
            waits.hold();
    }
    bool presentationPaused = false;
    platform::Window* cursorHiddenIn = nullptr;
};

MoviePlayer::MoviePlayer(OCGame& game, SoundState& sound) : m_game(game), m_sound(sound) {}

MoviePlayer::~MoviePlayer() { release(); }

void MoviePlayer::setRequest(const MovieRequest& request) {
    std::lock_guard lock(m_mutex);
    m_request = request;
}

bool MoviePlayer::playing() const {
    std::lock_guard lock(m_mutex);
    return m_running != nullptr;
}

void MoviePlayer::continueScript() { m_game.runEvent.set(); }

namespace {

void redrawScreen(OCGame& game) {
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    if (screen.started())
        screen.invalidate(screen.screenRect(), graphics::PresentNow::Yes);
}

void reportMovie(const ScanString& name, int32_t width, int32_t height, const MovieStats& stats) {
    report::emit("movie", {name.view(), std::to_string(width), std::to_string(height), std::to_string(stats.shown),
                           std::to_string(stats.dropped), std::to_string(stats.ms), movieEndName(stats.how)});
}

} // namespace

void MoviePlayer::endWithout(const ScanString& name, MovieEnd how) {
    MovieStats stats;
    stats.how = how;
    reportMovie(name, 0, 0, stats);
    redrawScreen(m_game);
    continueScript();
}

void MoviePlayer::play(const ScanString& name) {
    releaseRunning(false);
    if (playerSettings().MovieMode == 2) {
        endWithout(name, MovieEnd::Off);
        return;
    }
    MovieRequest request;
    {
        std::lock_guard lock(m_mutex);
        request = m_request;
    }
    auto running = std::make_unique<Running>();
    running->name = name;
    // The script waits for the movie from here on; what the player did before does not count.
    m_game.inputCode = 0;
    m_game.inputEvent.reset();
    m_game.advanceEvent.reset();

    // Only what the media decoder plays is a movie; Ogg, the streaming kind and unknown
    // files end at once, silently.
    if (running->source.open(name.view()) != MediaKind::DirectShow) {
        endWithout(name, MovieEnd::Error);
        return;
    }
    std::string error;
    running->decoder = platform::MediaMovieDecoder::open(running->source.reader(), running->source.extension(), error);
    if (!running->decoder) {
        const std::string shown = platform::toUtf8(name.view());
        std::fprintf(stderr, "movie %s: %s\n", shown.c_str(), error.c_str());
        report::emit("movie-error", {name.view(), error});
        endWithout(name, MovieEnd::Error);
        return;
    }

    graphics::Screen& screen = graphics::graphicsState(m_game).screen;
    const platform::Rect whole = screen.screenRect();
    const platform::Rect place =
        moviePlacement(running->decoder->width(), running->decoder->height(), whole.width(), whole.height(),
                       request.offsetX, request.offsetY, playerSettings().MovieMode == 1);
    const PlayerSound sound = m_sound.playerSound();
    platform::AudioDevice* audio = m_sound.device.audio();
    running->playback = std::make_unique<MoviePlayback>(
        *running->decoder, place, [&screen](const auto& draw) { screen.presentOver(draw); }, audio,
        attenuationFor(sound.musicVolume, 100, sound.musicOff));
    running->playback->stopOn(m_game.quitEvent.event());
    running->capture = std::make_unique<graphics::EffectCapture>(screen, frame::CaptureKind::Movie,
                                                                 name.view(), INT32_MAX);
    graphics::ForcedSteps forced = running->capture->loop(0, INT32_MAX);
    if (!forced.steps.empty())
        running->playback->forceShown(std::set<int64_t>(forced.steps.begin(), forced.steps.end()),
                                      [shown = forced.shown](int64_t index) { shown(static_cast<int32_t>(index)); });

    // The tickers would draw over the pictures; the presentation thread rests meanwhile.
    if (screen.started()) {
        screen.pausePresentation();
        running->presentationPaused = true;
    }
    // The cursor is hidden over the movie, as over a video window.
    if (OCGameApplication* app = theApplication(); app && app->window()) {
        app->window()->setCursorHidden(true);
        running->cursorHiddenIn = app->window();
    }
    Running* r = running.get();
    {
        std::lock_guard lock(m_mutex);
        m_running = std::move(running);
    }
    // The wait begins once the movie is on the screen and the player's input can reach it;
    // a movie that shows nothing is no wait. The movie's end is served on the window thread
    // after the player's thread has ended, so the ticket is there for it.
    PlayerWaitMonitor& waits = m_game.playerWaits;
    OCGame& game = m_game;
    r->playback->onFirstShown([r, &waits, &game] {
        platform::Event* events[] = {game.quitEvent.event(), game.advanceEvent.event()};
        r->waitTicket = waits.begin("movie", events);
    });
    r->thread = std::thread([r, &waits] {
        r->stats = r->playback->run();
        r->hold(waits);
        r->done = true;
        if (OCGameApplication* app = theApplication())
            app->postMovieFinished();
    });
}

void MoviePlayer::finished() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || !m_running->done)
            return; // a stale notification: that movie was released already
    }
    releaseRunning(true);
}

void MoviePlayer::release() { releaseRunning(false); }

void MoviePlayer::releaseRunning(bool continueAfter) {
    std::unique_ptr<Running> running;
    {
        std::lock_guard lock(m_mutex);
        running = std::move(m_running);
    }
    if (!running)
        return;
    running->playback->stop(MovieEnd::Skip);
    if (running->thread.joinable())
        running->thread.join();
    running->playback.reset();
    running->capture.reset(); // a capture of a picture the movie never came to fails here
    reportMovie(running->name, running->decoder->width(), running->decoder->height(), running->stats);
    if (running->waitTicket)
        m_game.playerWaits.end(running->waitTicket);
    if (running->held)
        m_game.playerWaits.release();
    if (running->cursorHiddenIn) {
        if (OCGameApplication* app = theApplication(); app && app->window() == running->cursorHiddenIn)
            running->cursorHiddenIn->setCursorHidden(false);
    }
    graphics::Screen& screen = graphics::graphicsState(m_game).screen;
    if (running->presentationPaused)
        screen.resumePresentation();
    redrawScreen(m_game);
    if (continueAfter)
        continueScript();
}

void MoviePlayer::input(int32_t code) {
    std::lock_guard lock(m_mutex);
    if (!m_running || m_running->done)
        return;
    MoviePlayback& playback = *m_running->playback;
    if (code == 1) {
        if (m_request.maySkip && !playback.paused()) {
            m_running->hold(m_game.playerWaits);
            playback.stop(MovieEnd::Skip);
        }
    } else if (code == 2 || code == 32) {
        playback.togglePause();
    }
}

} // namespace sound
