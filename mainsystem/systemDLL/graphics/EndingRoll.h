#pragma once
// The ending roll (SYSTEM "ending"): a tall credits picture (layer 200) scrolled up the
// screen one pixel a step in time with the music that plays, side pictures fading in and
// out beside it (layers 201-204), then an end picture and a logo. It runs on the script
// thread, paced by the millisecond clock against deadlines (late steps are not drawn), and
// does not pause the presentation thread.
//
// A click fades the credits out when the roll may be skipped (the music fading over
// 3000 ms); otherwise it does nothing. A quit unwinds through exitException, a load through
// loadException.
//
// The roll is reported as "ending<TAB>STEPS<TAB>DROPPED<TAB>MS" (steps drawn, steps late,
// the milliseconds from the first step to the end of the credits), and serves the captures
// armed for "ending" with its steps numbered from 0.
#include "graphics/StepPacing.h"
#include "runtime/RuntimeSeams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OCGame;

namespace graphics {

inline constexpr int32_t CreditsLayer = 200;
inline constexpr int32_t FirstSideLayer = 201;
inline constexpr int32_t SideSlots = 4;
inline constexpr uint32_t EndingHoldMs = 5000;
inline constexpr uint32_t EndPictureHoldMs = 10000;
inline constexpr int32_t EndingMusicFadeMs = 3000;

// The music track's place, in 100-ns units as the sound channels count it.
struct MusicPlace {
    int64_t current = 0;
    int64_t total = 0;
};

// What the roll asks of the sound: where the current track is (none without one), and the
// track stopped with a fade-out over ms and forgotten, so that a saved game does not bring
// it back. Empty: no music.
struct EndingSound {
    std::function<std::optional<MusicPlace>()> musicPlace;
    std::function<void(int32_t ms)> stopMusic;
};

// The time of one step of the roll in ms for a remaining music time and the credits'
// travel d (its height less the screen's). With r the remaining time in 10-us units:
//   r > 450000 (4.5 s):   ((r - 450000) / d) / 100 ms, the last 4.5 s left for the hold;
//   otherwise:            (r / d) / 100 ms, the roll ending with the music.
// Between 3 s and 4.5 s the second rule holds as below 3 s: too little music is left to
// keep back the 4.5 s, so the credits take what there is. A step of 0 ms (little or no
// music, or a very tall picture) becomes 20 ms, so that the roll is drawn and never runs
// past in a burst of late steps. A credits picture not taller than the screen (d <= 0) is
// timed over its whole height instead (distance), so that it still rolls in.
int32_t endingStepMs(const MusicPlace& place, int32_t d, int32_t distance);

// The side pictures of `file`: only when it holds ';', each piece between them.
std::vector<ScanString> sidePictureNames(std::string_view file);

// The slots' places: layers 201 and 203 at (300, 50), 202 and 204 at (420, 300).
struct SidePlace {
    int32_t x;
    int32_t y;
};
SidePlace sidePlace(int32_t slot);

class MaskedPicture;
class Screen;

// The credits and side pictures of one roll, a step at a time: what one step changes on the
// Screen (the credits moved up a pixel, the side pictures' opacities, or everything fading
// out), without presenting it. The credits layer is the caller's; the side pictures are
// loaded by load (false: nothing in that slot) into the roll's own pictures.
class CreditsRoll {
public:
    using Loader = std::function<bool(MaskedPicture& picture, const ScanString& name)>;
    CreditsRoll(Screen& screen, int32_t screenHeight, int32_t d, std::vector<ScanString> sides, Loader load);
    ~CreditsRoll();
    CreditsRoll(const CreditsRoll&) = delete;
    CreditsRoll& operator=(const CreditsRoll&) = delete;

    // The credits have gone by (y <= -d).
    bool through() const { return m_y <= -m_d; }
    // One step: layer 200 to (0, y), y one up; then the fade-out, or the side pictures.
    void step();
    // The fade-out a click of a roll that may be skipped starts.
    void startFadeOut() { m_fadingOut = true; }
    bool fadingOut() const { return m_fadingOut; }
    // Layer 200 has faded out.
    bool finished() const { return m_finished; }
    // Layers 200-204 each 4 percent less opaque.
    void fadeStep();
    // Layers 201-204 removed (their pictures go with the roll).
    void removeSides();

private:
    void sideStep();

    Screen& m_screen;
    int32_t m_d;
    std::vector<ScanString> m_sides;
    Loader m_load;
    std::vector<std::unique_ptr<MaskedPicture>> m_pictures; // one per slot
    int32_t m_y;
    int32_t m_count = 0;   // c, the steps so far
    int32_t m_fade = 0;    // i, 0-99 through a slot's cross-fade
    int32_t m_slot = 0;    // s
    int32_t m_picture = 0; // j
    int32_t m_threshold = 300;
    int32_t m_interval = 0;
    bool m_sidesOver = false;
    bool m_fadingOut = false;
    bool m_finished = false;
};

// The roll's pace against the clock and the script thread's events (the game's by default).
struct EndingPacing {
    PacingClock clock = systemPacingClock();
};

// SYSTEM "ending".
void endingRoll(OCGame& game, const runtime::EndingRequest& request, const EndingSound& sound,
                const EndingPacing& pacing = {});

} // namespace graphics
