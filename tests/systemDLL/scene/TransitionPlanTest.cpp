/*
 * Checks the step plans of transitions and the pacer that plays them, with no screen and no real
 * clock. planTransition turns an effect name and a total time into a before and an after StepRun;
 * StepPacer then hands levels to a render callback and waits out the rest of each step. Loop joins
 * the pacer to three events, a wait monitor and a FakeTime whose clock moves only by render costs
 * and unsignalled waits, so that waits, drops and exits can be expected as exact numbers.
 */
#include "base/OCException.h"
#include "graphics/StepPacing.h"
#include "graphics/TransitionEffects.h"

#include <gtest/gtest.h>

#include <vector>

using namespace graphics;

TEST(TransitionEffects, NamesCompareWithoutCase) {
    struct Case {
        const char* name;
        Effect effect;
    };
    // Several names map to None just as the empty one does; a name that matches nothing, such as
    // "wipe03", is taken as a rule picture instead.
    const Case cases[] = {
        {"", Effect::None},          {"FADE", Effect::Fade},        {"Fade", Effect::Fade},
        {"rAsTeR", Effect::Raster},  {"SPIRAL", Effect::Spiral},    {"WhiteOut", Effect::Whiteout},
        {"BLACKOUT", Effect::Blackout}, {"Transform", Effect::Transform}, {"NOIZE", Effect::Noize},
        {"Blind", Effect::Blind},    {"OVER", Effect::None},        {"Slash2", Effect::None},
        {"TINY", Effect::None},      {"Normal", Effect::None},      {"under", Effect::None},
        {"wipe03", Effect::RulePicture},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectNamed(c.name), c.effect) << c.name;
}

// Levels 0 to 254 in twos make 128 steps, and 1600 / 128 rounds down to 12 ms. The transform goes
// out in 23 steps (0 to 44 in twos) and returns in 46 (46 down to 1); its 69 ms is 1600 / 23
// rounded down, not 1600 / 46.
TEST(TransitionEffects, EveryEffectsTwoHalves) {
    struct Case {
        const char* name;
        int32_t beforeKind, beforeFirst, beforeLast, beforeFinal;
        size_t beforeSteps;
        int32_t afterKind, afterFirst, afterLast, afterFinal;
        size_t afterSteps;
        uint32_t afterStepMs;
    };
    // total 1600 ms: steps of 12 ms, the transform's return steps of 69 ms
    const Case cases[] = {
        {"fade", -1, 0, 0, 0, 0, 0, 0, 254, 255, 128, 12},
        {"raster", -1, 0, 0, 0, 0, 5, 0, 254, 256, 128, 12},
        {"spiral", 6, 0, 254, 255, 128, 6, 256, 2, 0, 128, 12},
        {"whiteout", 3, 0, 254, 256, 128, 0, 0, 254, 256, 128, 12},
        {"blackout", 3, 0, 254, 256, 128, 0, 0, 254, 256, 128, 12},
        {"transform", 2, 0, 44, 46, 23, 2, 46, 1, 0, 46, 69},
        {"noize", -1, 0, 0, 0, 0, 1, 0, 254, 255, 128, 12},
        {"anything", -1, 0, 0, 0, 0, 1, 0, 254, 255, 128, 12},
        {"blind", -1, 0, 0, 0, 0, 4, 0, 254, 255, 128, 12},
        {"over", -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0},
        {"", -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const EffectPlan plan = planTransition(c.name, 1600);
        EXPECT_EQ(plan.before.kind, c.beforeKind) << c.name;
        EXPECT_EQ(plan.after.kind, c.afterKind) << c.name;
        // The table marks an empty half by kind -1; the zeros beside it are fillers and are not
        // compared.
        if (!plan.before.empty()) {
            // The size must hold before front and back are read, as both are undefined on an empty
            // vector.
            ASSERT_EQ(plan.before.levels.size(), c.beforeSteps) << c.name;
            EXPECT_EQ(plan.before.levels.front(), c.beforeFirst) << c.name;
            EXPECT_EQ(plan.before.levels.back(), c.beforeLast) << c.name;
            EXPECT_EQ(plan.before.finalLevel, c.beforeFinal) << c.name;
            EXPECT_EQ(plan.before.stepMs, 12u) << c.name;
        }
        if (!plan.after.empty()) {
            ASSERT_EQ(plan.after.levels.size(), c.afterSteps) << c.name;
            EXPECT_EQ(plan.after.levels.front(), c.afterFirst) << c.name;
            EXPECT_EQ(plan.after.levels.back(), c.afterLast) << c.name;
            EXPECT_EQ(plan.after.finalLevel, c.afterFinal) << c.name;
            EXPECT_EQ(plan.after.stepMs, c.afterStepMs) << c.name;
        }
    }
    // The built-in rule effect gives its picture in lower case whatever the spelling asked for; an
    // unknown name is itself the picture's name.
    EXPECT_EQ(planTransition("NOIZE", 1600).rulePicture, "noize");
    EXPECT_EQ(planTransition("wipe03", 1600).rulePicture, "wipe03");
    EXPECT_TRUE(planTransition("fade", 1600).rulePicture.empty());
}

// An empty time falls back to 1600 ms and a negative one is held at 0. "5" gives 500 ms, and 500 /
// 128 rounds down to steps of 3 ms.
TEST(TransitionEffects, TimeInTenthsOfASecond) {
    EXPECT_EQ(transitionTotalMs(""), 1600u);
    EXPECT_EQ(transitionTotalMs("5"), 500u);
    EXPECT_EQ(planTransition("fade", transitionTotalMs("5")).after.stepMs, 3u);
    EXPECT_EQ(transitionTotalMs("7"), 700u);
    EXPECT_EQ(transitionTotalMs("0"), 0u);
    EXPECT_EQ(transitionTotalMs("-3"), 0u);
}

// The arguments after the effect are the full level, the level step and the step time. 256 in
// eights gives 32 levels ending at 248, with 256 kept apart as the final level; the spiral's
// second half runs down from 256 to 16 and finishes on 0. A fade has no first half, whatever the
// numbers.
TEST(TransitionEffects, HalvesOfTheCallersChoosing) {
    const StepRun out = beforeRun(Effect::Whiteout, 256, 8, 5);
    EXPECT_EQ(out.levels.size(), 32u);
    EXPECT_EQ(out.levels.back(), 248);
    EXPECT_EQ(out.finalLevel, 256);
    EXPECT_EQ(out.stepMs, 5u);
    const StepRun in = afterRun(Effect::Spiral, 256, 16, 5);
    EXPECT_EQ(in.levels.front(), 256);
    EXPECT_EQ(in.levels.back(), 16);
    EXPECT_EQ(in.finalLevel, 0);
    EXPECT_TRUE(beforeRun(Effect::Fade, 256, 2, 12).empty());
}

namespace {

// A clock that only moves when the loop renders or waits.
struct FakeTime {
    uint32_t now = 1000;
    uint32_t renderCost = 0;
    std::vector<uint32_t> waits;
    int signalAtWait = -1; // the wait (0-based) at which `signal` is set
    platform::Event* signal = nullptr;

    // Both functions hold this, so the FakeTime has to outlive the pacer that uses them.
    PacingClock clock() {
        PacingClock c;
        c.now = [this] { return now; };
        c.wait = [this](std::span<platform::Event* const> events, uint32_t ms) {
            // The number of waits so far is the index of this one. Setting the signal before the
            // events are looked at lets the same wait return it.
            if (static_cast<int>(waits.size()) == signalAtWait && signal)
                signal->set();
            waits.push_back(ms);
            // The lowest set index wins, and a signalled wait returns without moving the clock or
            // resetting the event.
            for (size_t i = 0; i < events.size(); ++i)
                if (events[i]->isSet())
                    return static_cast<int>(i);
            now += ms;
            return -1;
        };
        return c;
    }
};

struct Loop {
    platform::Event quit, load, advance;
    PlayerWaitMonitor monitor;
    FakeTime time;
    std::vector<int32_t> rendered;

    // The order of the events is their priority: quit, load, advance. Rendered levels are kept in
    // the Loop rather than returned, so they can still be read after the pacer throws and the
    // tally is lost.
    PacingTally run(const StepRun& steps, const ForcedSteps* forced = nullptr) {
        StepPacer pacer({&quit, &load, &advance}, &monitor, time.clock());
        PacingTally tally;
        pacer.run(steps, [&](int32_t level) {
            rendered.push_back(level);
            time.now += time.renderCost;
        }, tally, forced);
        return tally;
    }
};

// hasFinal keeps its default, under which the final level is rendered; the forced-step test
// overwrites it.
StepRun steps(std::vector<int32_t> levels, int32_t finalLevel, uint32_t stepMs) {
    StepRun r;
    r.kind = 0;
    r.levels = std::move(levels);
    r.finalLevel = finalLevel;
    r.stepMs = stepMs;
    return r;
}

} // namespace

TEST(StepPacing, OnTimeStepsWaitForTheirDeadlines) {
    Loop loop;
    loop.time.renderCost = 4;
    const PacingTally t = loop.run(steps({0, 2, 4}, 255, 12));
    EXPECT_EQ(loop.rendered, (std::vector<int32_t>{0, 2, 4, 255}));
    // Each 4 ms render leaves 8 of the 12 ms to wait. There are three waits for four renders
    // because nothing follows the final level.
    EXPECT_EQ(loop.time.waits, (std::vector<uint32_t>{8, 8, 8}));
    EXPECT_EQ(t.rendered, 4);
    EXPECT_EQ(t.dropped, 0);
}

TEST(StepPacing, LateStepsAreDroppedButNeverTheLast) {
    Loop loop;
    loop.time.renderCost = 20; // every render overruns a 12 ms step
    const PacingTally t = loop.run(steps({0, 2, 4, 6, 8}, 255, 12));
    // 0 renders and overshoots its deadline by 8 ms, so 2 is skipped; after that skipped
    // step the clock is 4 ms before the deadline again, so 4 renders, and so on. The final
    // level renders whatever happened before it.
    EXPECT_EQ(loop.rendered, (std::vector<int32_t>{0, 4, 8, 255}));
    // The final level counts as rendered: 0, 4, 8 and 255 against the dropped 2 and 6.
    EXPECT_EQ(t.dropped, 2);
    EXPECT_EQ(t.rendered, 4);
}

TEST(StepPacing, AdvanceEndsTheLoopAtOnceWithTheFinalLevel) {
    Loop loop;
    loop.time.signal = &loop.advance;
    // Wait 1 is the one after level 2, so 4, 6 and 8 are passed over without being counted as
    // dropped.
    loop.time.signalAtWait = 1;
    const PacingTally t = loop.run(steps({0, 2, 4, 6, 8}, 255, 12));
    EXPECT_EQ(loop.rendered, (std::vector<int32_t>{0, 2, 255}));
    EXPECT_TRUE(t.advanced);
    EXPECT_EQ(t.dropped, 0);
    EXPECT_TRUE(loop.advance.isSet()); // left for the next half to see
}

TEST(StepPacing, QuitAndLoadUnwind) {
    {
        Loop loop;
        loop.time.signal = &loop.quit;
        loop.time.signalAtWait = 0;
        loop.advance.set(); // quit beats advance
        // Both events are set by the first wait; with advance ahead of quit in the list, the run
        // would end normally on 255 instead of throwing.
        EXPECT_THROW(loop.run(steps({0, 2}, 255, 12)), exitException);
        EXPECT_EQ(loop.rendered, (std::vector<int32_t>{0}));
    }
    {
        Loop loop;
        loop.time.signal = &loop.load;
        loop.time.signalAtWait = 1;
        EXPECT_THROW(loop.run(steps({0, 2, 4}, 255, 12)), loadException);
        EXPECT_FALSE(loop.monitor.waiting()); // the wait for the player ended with it
    }
}

TEST(StepPacing, TheLoopIsAWaitForThePlayer) {
    Loop loop;
    bool waitingDuringRender = false;
    StepPacer pacer({&loop.quit, &loop.load, &loop.advance}, &loop.monitor, loop.time.clock());
    PacingTally tally;
    pacer.run(steps({0}, 255, 12), [&](int32_t level) {
        // Only the first level is sampled, so that the final render cannot overwrite the result.
        if (level == 0)
            waitingDuringRender = loop.monitor.waiting();
    }, tally);
    EXPECT_TRUE(waitingDuringRender);
    // The kind stays readable after the wait has ended.
    EXPECT_EQ(loop.monitor.kind(), "transition");
    EXPECT_FALSE(loop.monitor.waiting());
}

// Forced and shown steps are indices into levels, and the final level takes the next index: with
// {0, 2}, step 2 is 255. In the first case, counted from the start, 0 renders until 20 ms and the
// forced 2 until 40. The slots of 4 and 6 began at 24 and 36, so both are dropped; 6 ends at 48,
// which leaves 8 ms to wait, and 8 renders on time.
TEST(StepPacing, ForcedStepsRenderEvenWhenLateAndTheLastStepIsTold) {
    struct Case {
        const char* what;
        std::vector<int32_t> levels;
        bool hasFinal;
        std::vector<int32_t> forced;
        std::vector<int32_t> rendered;
        std::vector<int32_t> shown;
        bool lastDrawn;
    };
    // Every render costs 20 ms of 12 ms steps, so a step after a rendered one is late.
    const Case cases[] = {
        // 2 is late but forced; 4 and 6 are dropped, after which the clock is ahead again.
        {"a late step forced", {0, 2, 4, 6, 8}, true, {1}, {0, 2, 8, 255}, {1}, true},
        {"the final level forced", {0, 2}, true, {2}, {0, 255}, {2}, true},
        {"a loop without a final level ends on a dropped step", {0, 2}, false, {}, {0}, {}, false},
        {"its last step forced", {0, 2}, false, {1}, {0, 2}, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.time.renderCost = 20;
        StepRun run = steps(c.levels, 255, 12);
        run.hasFinal = c.hasFinal;
        std::vector<int32_t> shown;
        ForcedSteps forced{c.forced, [&](int32_t step) {
                               // Shown right after its own render, before anything else is drawn.
                               EXPECT_EQ(loop.rendered.back(), step < static_cast<int32_t>(c.levels.size())
                                                                   ? c.levels[static_cast<size_t>(step)]
                                                                   : 255);
                               shown.push_back(step);
                           }};
        const PacingTally t = loop.run(run, &forced);
        EXPECT_EQ(loop.rendered, c.rendered);
        EXPECT_EQ(shown, c.shown);
        // Every step ends up either rendered or dropped, and the final level adds one only where
        // the run has it.
        EXPECT_EQ(t.rendered + t.dropped, static_cast<int32_t>(c.levels.size()) + (c.hasFinal ? 1 : 0));
        EXPECT_EQ(t.lastDrawn, c.lastDrawn);
    }
}
