#pragma once
// The motion effects QUAKE, FLASH and ANIM (SCROLL is in Scroll.h): they animate the scene
// over the staged layers on the script thread, paced by the millisecond clock, and wait on
// the quit, load and advance events of the script thread (quit throws exitException, load
// throws loadException).
//
// Each effect that runs is reported as "motion<TAB>KIND<TAB>STEPS<TAB>DROPPED<TAB>MS": KIND
// in lower case, the steps rendered, the steps dropped because they were late, and the
// milliseconds from the tag's start to its end. Each serves the captures armed for its kind
// (automation/Capture.h), its steps numbered from 0.
#include "graphics/StepPacing.h"

#include <cstdint>
#include <span>
#include <string_view>

class OCGame;

namespace graphics {
class Screen;
}

namespace graphics {

// The FLASH picture's layer.
inline constexpr int32_t FlashLayerId = 389;

// QUAKE: count shakes of 4 steps each, time ms a step (50 when empty): step i moves the
// background, the bust-ups and the picture layers by (x, y) when i mod 4 is 0 or 3 and by
// (-x, -y) when it is 1 or 2, so that every 4 steps end where they began. Without count, or
// while skipping or with SkipEffect on, only the message boxes are hidden. A click removes
// the pauses between the steps, never the steps.
void quakeTag(OCGame& game, std::string_view entryText);
// The displacement of quake step i.
struct Displacement {
    int32_t dx = 0;
    int32_t dy = 0;
    friend bool operator==(const Displacement&, const Displacement&) = default;
};
Displacement quakeStep(int64_t i, int32_t x, int32_t y);
// A step's move: the background, the bust-ups and the picture layers by d, together under
// the Screen lock (layers that do not exist are left out).
void moveQuakeLayers(Screen& screen, Displacement d);

// FLASH: count times (at least 1) a colour ("#RRGGBB"), a picture of the picture folder or
// black covers the screen on layer 389 for `wait` tenths of a second, brought in with the
// transition `before` (default `effect`) and taken away with `after` (default `before`),
// each half lasting `time` tenths (16 when empty) in steps of 2 levels.
void flashTag(OCGame& game, std::string_view entryText);
// "#" and six hexadecimal digits: the Windows colour value (red in the low byte).
bool flashColour(std::string_view src, uint32_t& colour);

// ANIM: the pictures "src%03d" from start to end at 10 a second in picture record num's
// layer (records 0-4: ids 1, 8, 9, 10, 11; other records do nothing), at (x, y); a frame
// that does not load repeats the one before; a click jumps to the end. MovieMode 2 shows
// only the frame `still`. The last frame (or the still) becomes the record's staged
// picture, so that saved games keep it.
void animTag(OCGame& game, std::string_view entryText);

// The waits of the motion loops: steps on deadlines that move on by the step time from the
// loop's start; a step whose deadline has passed makes the next one late. Quit and load
// throw; the answer says whether advance was set.
class MotionPacer {
public:
    MotionPacer(OCGame& game, PacingClock clock = systemPacingClock());
    // Waits for the end of a step of stepMs; marks the next step late when the deadline has
    // already passed (and then only looks at the events).
    bool waitStep(uint32_t stepMs);
    bool late() const { return m_late; }
    uint32_t now() const { return m_clock.now(); }

private:
    PacingEvents m_events;
    PacingClock m_clock;
    uint32_t m_deadline;
    bool m_late = false;
};

// One planned step of an effect: drawn (presentDirect) unless the pacer says it is late and
// no capture wants it, counted as rendered or dropped, and handed to the capture that wants it.
void presentMotionStep(Screen& screen, const MotionPacer& pacer, const ForcedSteps& forced, int64_t step,
                       int64_t& rendered, int64_t& dropped);

// Hides every visible message box and face with the message wipe, as the effects do first.
void hideBoxesForMotion(OCGame& game);

// The trace line of an effect.
void reportMotion(std::string_view kind, int64_t rendered, int64_t dropped, uint32_t startMs);

} // namespace graphics
