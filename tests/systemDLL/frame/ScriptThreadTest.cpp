// The script thread: its events, the priority of its waits, the idle wait, the load
// hand-over and the selection timer.
#include "FrameHarness.h"

#include "automation/RunStatus.h"
#include "base/OCException.h"

#include <gtest/gtest.h>

#include <functional>

using frametest::GameHarness;

TEST(OCEvent, OperationsOnCreatedAndUncreatedEvents) {
    OCEvent e;
    e.set(); // not created: nothing happens
    EXPECT_FALSE(e.isSet());
    e.create(true, true);
    EXPECT_TRUE(e.isSet());
    platform::Event* first = e.event();
    e.create(true, false); // only when none exists yet
    EXPECT_EQ(e.event(), first);
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.isSet());
    e.close();
    EXPECT_FALSE(e.isCreated());
}

TEST(OCThreadHandle, RunsWaitsAndReportsTheEnd) {
    OCThreadHandle handle;
    platform::Event go;
    // The body blocks until go is set, so the thread is sure to be running for the next two checks
    // and the 10 ms wait has to time out.
    handle.start([&] { go.wait(); });
    EXPECT_TRUE(handle.isRunning());
    EXPECT_FALSE(handle.waitFor(10));
    go.set();
    EXPECT_TRUE(handle.waitFor(2000));
    EXPECT_FALSE(handle.isRunning());
}

// Sets up to three events before the wait begins, so that priority alone decides which is served.
// The outcome is told by the way the wait is left: a normal return means input, exitException
// means quit, and the disc check hook marks a load.
TEST(ScriptThread, SelectionWaitPriorityIsQuitThenLoadThenInput) {
    struct Case {
        const char* what;
        bool quit, load, input;
        const char* outcome;
    };
    const Case cases[] = {
        {"load beats input", false, true, true, "load"},
        {"quit beats load and input", true, true, true, "exit"},
        {"input alone", false, false, true, "input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        std::mutex m;
        std::string outcome;
        // Ends the script at its second step. After a load the first step does not run to its end,
        // and the script is stepped again.
        std::atomic<int> steps{0};
        h.game().hooks.runtime.discCheck = [&] {
            std::lock_guard lock(m);
            // Writes only into an empty outcome, so a load served after another result cannot hide
            // that result. In the other direction, a wait that returned normally after the load
            // would overwrite "load" with "input" and fail the case.
            if (outcome.empty())
                outcome = "load";
        };
        ASSERT_TRUE(h.start([&](OCGame& g) {
            if (steps++ > 0)
                return false;
            g.inputCode = 27;
            if (c.quit)
                g.quitEvent.set();
            if (c.load)
                g.loadEvent.set();
            if (c.input)
                g.inputEvent.set();
            try {
                h.push(g.selectionWait(false, false, false));
                std::lock_guard lock(m);
                outcome = "input";
            } catch (const exitException&) {
                std::lock_guard lock(m);
                outcome = "exit";
                // Passed on so that the script thread sees the quit too. Swallowed here, it would
                // let the step return true and the script would go on.
                throw;
            }
            return true;
        }));
        // Polls for at most about 10 seconds (2000 times 5 ms), so a thread that hangs fails the
        // check below instead of blocking the test run.
        for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
            platform::sleepMs(5);
        EXPECT_FALSE(h.game().threadRunning());
        std::lock_guard lock(m);
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(ScriptThread, IdleWaitServesALoadRequestOnlyWhileTheScriptMayRun) {
    GameHarness h;
    std::atomic<int> steps{0};
    std::atomic<int> loads{0};
    // Starts at a number that is not the requested slot, so the 3 expected at the end can only
    // come from the restore hook.
    std::atomic<int> restored{-100};
    h.game().hooks.runtime.discCheck = [&] { ++loads; };
    h.game().hooks.runtime.restoreSlot = [&](int32_t slot) { restored = slot; };
    ASSERT_TRUE(h.start([&](OCGame& g) {
        const int n = ++steps;
        if (n == 1) {
            // A dialog pauses the script, and a load is asked for meanwhile.
            g.slotToLoad = 3;
            g.pause();
            g.loadEvent.set();
            return true;
        }
        // Step 2 returns true and step 3 false, so the final count of 3 proves that the script was
        // stepped again after the pause and then ended by itself.
        return n < 3;
    }));
    for (int i = 0; i < 5000 && steps < 1; ++i)
        platform::sleepMs(2);
    // Leaves time for a load or a second step that should not happen to show up in the counters.
    platform::sleepMs(50);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(h.game().loadEvent.isSet()); // kept, not lost
    // Lifts the pause made in step 1. The load event is still set, so the idle wait now serves it
    // with slot 3, and only then does the script reach its third step.
    h.game().run();                          // the dialog ends
    for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
        platform::sleepMs(5);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(restored, 3);
    EXPECT_EQ(steps, 3); // the script went on after the load
    EXPECT_FALSE(h.game().loadEvent.isSet());
}

// Both events are set within one step, so the idle wait finds them together. One step and no load
// show that quit is looked at first.
TEST(ScriptThread, QuitInTheIdleWaitEndsWithoutServingTheLoad) {
    GameHarness h;
    std::atomic<int> loads{0};
    std::atomic<int> steps{0};
    h.game().hooks.runtime.discCheck = [&] { ++loads; };
    ASSERT_TRUE(h.start([&](OCGame& g) {
        ++steps;
        g.loadEvent.set();
        g.quitEvent.set();
        return true;
    }));
    for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
        platform::sleepMs(5);
    EXPECT_FALSE(h.game().threadRunning());
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(loads, 0);
}

TEST(ScriptThread, EndOfTheScriptSavesAndClosesTheWindowWithoutAsking) {
    GameHarness h;
    std::atomic<int> saves{0};
    h.game().hooks.runtime.savePersistentData = [&] { ++saves; };
    ASSERT_TRUE(h.start([](OCGame&) { return false; }));
    for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
        platform::sleepMs(5);
    EXPECT_EQ(saves, 1);
    // The script thread only queues the close. The window is destroyed when the queue is run here,
    // on the test's thread.
    h.windows.runQueued(); // the close the thread posted
    EXPECT_TRUE(h.app.destroyed());
    EXPECT_TRUE(h.boxes.boxes().empty());
}

TEST(ScriptThread, AnEngineErrorShowsTheErrorBoxAndEndsTheThread) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* text;
    };
    // A plain OCException (a refused allocation) has a code and no message.
    const Case cases[] = {
        {"with a message", [] { throw errorFromUtf8(0x2A, "壊れた"); }, "エラーが発生しました。\nCode 0x2a :壊れた"},
        {"code only", [] { throw OCException(0xC0000017); }, "エラーが発生しました。\nCode 0xc0000017 :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run status is shared by the whole process. Without the reset, the "error" left by
        // the first case would let the second pass without setting anything.
        frame::resetRunStatus();
        GameHarness h;
        h.boxes.answer(platform::Answer::Ok);
        ASSERT_TRUE(h.start([&](OCGame&) -> bool {
            c.raise();
            return true;
        }));
        for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
            platform::sleepMs(5);
        const auto boxes = h.boxes.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_TRUE(boxes[0].caption.empty());
        // Compares the topmost bit alone, since the style may carry other bits as well.
        EXPECT_EQ(boxes[0].style & platform::mb::Topmost, platform::mb::Topmost);
        EXPECT_EQ(frame::endReason(), "error");
        EXPECT_TRUE(frame::runFailed());
    }
    frame::resetRunStatus();
}

TEST(SelectionTimer, FiresRestartsAndCancels) {
    // Declared before the timer, so it is destroyed after it: the timer's thread is given a
    // pointer to this event.
    platform::Event quit;
    SelectionTimer timer;
    timer.startThread(&quit);
    timer.start(10);
    EXPECT_TRUE(timer.fired().wait(2000));
    // A cancelled timer that had not begun its wait never fires.
    timer.fired().reset();
    timer.cancel();
    EXPECT_FALSE(timer.fired().wait(60));
    // Restarting with a long period replaces a short one that is running.
    timer.start(5000);
    // Gives the timer's thread a chance to begin the 5000 ms wait. The check below allows only
    // 2000 ms, so it passes only if the second start really replaces the long period with 10 ms.
    platform::sleepMs(5);
    timer.start(10);
    EXPECT_TRUE(timer.fired().wait(2000));
    // The quit request ends the thread.
    quit.set();
    for (int i = 0; i < 2000 && timer.threadRunning(); ++i)
        platform::sleepMs(5);
    EXPECT_FALSE(timer.threadRunning());
}
