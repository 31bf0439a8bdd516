#pragma once
// Pacing the steps of an animated loop against the millisecond clock. The deadline starts
// at the clock; each step is rendered unless the step before it was late, then the
// deadline moves on by the step time. Before the deadline the thread waits for it; past it
// the next step is marked late and skipped, so a slow machine drops steps instead of
// stretching the effect. The final level is rendered after the loop, always (when the loop
// has one).
//
// Every wait (and a look between late steps) watches three events of the script thread:
// quit ends the game (exitException), load unwinds to the load (loadException), and
// advance - a click, Enter or Space - ends the loop at once, leaving the final level to
// show. Given a monitor, the waits are reported as waits for the player (PlayerWaitScope);
// the game's transitions give none (Transition.cpp).
#include "automation/PlayerWait.h"
#include "graphics/TransitionEffects.h"
#include "platform/Event.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace graphics {

struct PacingClock {
    std::function<uint32_t()> now;
    // Waits up to ms (0: only looks) for the events; the lowest signalled index, or -1.
    std::function<int(std::span<platform::Event* const> events, uint32_t ms)> wait;
};
PacingClock systemPacingClock();

struct PacingEvents {
    platform::Event* quit = nullptr;
    platform::Event* load = nullptr;
    platform::Event* advance = nullptr;
};

// What the loops of one transition came to, for its report.
struct PacingTally {
    int32_t rendered = 0;
    int32_t dropped = 0;
    bool advanced = false;  // a click ended a loop
    bool lastDrawn = false; // the last step a loop came to was rendered, not dropped
};

// Steps of one loop (0-based over its levels, the final level last) that are rendered even
// when they are late, each followed by shown(step) once it is on screen.
struct ForcedSteps {
    std::vector<int32_t> steps;
    std::function<void(int32_t step)> shown;

    bool contains(int32_t step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
};

class StepPacer {
public:
    StepPacer(PacingEvents events, PlayerWaitMonitor* monitor, PacingClock clock = systemPacingClock());

    // Runs the loop; render draws and shows one level. Throws exitException and
    // loadException out of a wait.
    void run(const StepRun& steps, const std::function<void(int32_t level)>& render,
             PacingTally& tally, const ForcedSteps* forced = nullptr);

    uint32_t now() const { return m_clock.now(); }

private:
    // Answers true when the loop is to end (advance).
    bool waitFor(uint32_t ms);

    PacingEvents m_events;
    PlayerWaitMonitor* m_monitor;
    PacingClock m_clock;
};

} // namespace graphics
