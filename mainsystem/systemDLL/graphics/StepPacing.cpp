/*
 * Plays the levels of a loop against an injected clock. Each pass of run draws or drops one level,
 * then gives the time left to waitFor, which turns the woken event into an exception, an early end
 * or a plain timeout. The counts add to the caller's tally, which run never clears.
 */
#include "graphics/StepPacing.h"

#include "base/OCException.h"
#include "platform/Clock.h"

#include <optional>

namespace graphics {

PacingClock systemPacingClock() {
    PacingClock c;
    c.now = [] { return platform::tickMs(); };
    c.wait = [](std::span<platform::Event* const> events, uint32_t ms) {
        return platform::waitAny(events, static_cast<int>(ms));
    };
    return c;
}

StepPacer::StepPacer(PacingEvents events, PlayerWaitMonitor* monitor, PacingClock clock)
    : m_events(events), m_monitor(monitor), m_clock(std::move(clock)) {}

bool StepPacer::waitFor(uint32_t ms) {
    // The order matters: the index returned by the wait selects the outcome below, and with
    // several signalled the lowest wins, so quit beats load.
    platform::Event* events[] = {m_events.quit, m_events.load, m_events.advance};
    const std::span<platform::Event* const> list(events);
    const int woke = m_clock.wait(list, ms);
    if (woke == 0)
        throw exitException();
    if (woke == 1)
        throw loadException();
    return woke == 2;
}

void StepPacer::run(const StepRun& steps, const std::function<void(int32_t level)>& render,
                    PacingTally& tally, const ForcedSteps* forced) {
    if (steps.empty())
        return;
    auto draw = [&](int32_t step, int32_t level) {
        render(level);
        ++tally.rendered;
        tally.lastDrawn = true;
        if (forced && forced->contains(step) && forced->shown)
            forced->shown(step);
    };
    int32_t step = 0;
    {
        platform::Event* events[] = {m_events.quit, m_events.load, m_events.advance};
        std::optional<PlayerWaitScope> scope;
        if (m_monitor)
            scope.emplace(*m_monitor, "transition", std::span<platform::Event* const>(events));
        uint32_t deadline = m_clock.now();
        bool late = false;
        for (const int32_t level : steps.levels) {
            if (late && !(forced && forced->contains(step))) {
                ++tally.dropped;
                tally.lastDrawn = false;
            } else {
                draw(step, level);
            }
            ++step;
            // Moves from the old deadline, not from now, so lateness carries over. With 20 ms
            // steps from 1000 and a first render ending at 1050, steps 1 and 2 drop (deadlines
            // 1020, 1040) and step 3 is drawn at 1060.
            deadline += steps.stepMs;
            // The signed difference stays right when the 32-bit clock wraps.
            const auto ahead = static_cast<int32_t>(deadline - m_clock.now());
            late = ahead <= 0;
            if (waitFor(late ? 0 : static_cast<uint32_t>(ahead))) {
                tally.advanced = true;
                break;
            }
        }
    }
    if (steps.hasFinal)
        draw(static_cast<int32_t>(steps.levels.size()), steps.finalLevel);
}

} // namespace graphics
