#pragma once
// The game's one movie player. The MOVIE tag (script thread) stores its request and posts
// UI request 1; the window thread opens the movie, starts the player's own thread, and
// when the movie has ended (WM_USER+2), releases it and lets the script continue. While a
// movie plays the script thread sits in its idle wait, and the player's input reaches the
// movie from there: a click ends one that may be skipped, a right click or Space pauses
// and resumes it.
//
// A movie is a wait for the player ("wait<TAB>movie"); its end is reported once as
// "movie<TAB>NAME<TAB>WIDTH<TAB>HEIGHT<TAB>SHOWN<TAB>DROPPED<TAB>MS<TAB>HOW".
#include "base/ScanString.h"
#include "sound/MoviePlayback.h"

#include <cstdint>
#include <memory>
#include <mutex>

class OCGame;

namespace sound {

class SoundState;

struct MovieRequest {
    int32_t offsetX = 0; // senterx
    int32_t offsetY = 0; // sentery
    bool maySkip = false;
};

class MoviePlayer {
public:
    MoviePlayer(OCGame& game, SoundState& sound);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Script thread, before the request is posted.
    void setRequest(const MovieRequest& request);

    // Window thread: UI request 1 (the name as composed by the tag), WM_USER+2, and the
    // release at shut-down (the script is not told).
    void play(const ScanString& name);
    void finished();
    void release();

    // Script thread: the idle wait's input code.
    void input(int32_t code);

    bool playing() const;

private:
    struct Running;
    // Stops and joins the player's thread, reports the movie and frees everything.
    void releaseRunning(bool continueScript);
    void endWithout(const ScanString& name, MovieEnd how);
    void continueScript();

    OCGame& m_game;
    SoundState& m_sound;
    mutable std::mutex m_mutex; // guards m_request and m_running against the script thread
    MovieRequest m_request;
    std::unique_ptr<Running> m_running;
};

} // namespace sound
