/*
 * Checks the waiting rules of platform::Event. A wait on several events answers with the lowest
 * signalled index, or with WaitTimedOut, and a timeout of 0 just polls. Manual-reset events stay
 * set, an auto-reset one is used up by a single wait, and a pulse leaves the event reset. Two
 * tests add a second thread to cover wake-ups between threads.
 */
#include "platform/Clock.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Event;
using platform::ResetMode;

TEST(Event, LowestSignalledIndexWins) {
    Event quit, load, input;
    load.set();
    input.set();
    EXPECT_EQ(platform::waitAny({&quit, &load, &input}, 0), 1);
    quit.set();
    EXPECT_EQ(platform::waitAny({&quit, &load, &input}, 0), 0);
    // Manual-reset events stay set after a wait.
    EXPECT_TRUE(quit.isSet());
}

TEST(Event, TimeoutAnswersTimedOut) {
    Event e;
    uint32_t start = platform::tickMs();
    EXPECT_EQ(platform::waitAny({&e}, 30), platform::WaitTimedOut);
    // One less than the 30 ms asked for, to allow for tick rounding.
    EXPECT_GE(platform::tickMs() - start, 29u);
}

TEST(Event, AutoResetIsConsumedByOneWait) {
    Event e(ResetMode::Auto, true);
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    Event a, b;
    std::thread t([&] {
        platform::sleepMs(20);
        b.set();
    });
    EXPECT_EQ(platform::waitAny({&a, &b}), 1);
    t.join();
}

TEST(Event, PulseReleasesWaitersAndLeavesReset) {
    Event e;
    std::atomic<int> woke{0};
    std::thread t([&] {
        if (e.wait(20000))
            ++woke;
    });
    // Give the waiter time to block, then pulse until it has seen one.
    for (int i = 0; i < 2000 && woke == 0; ++i) {
        platform::sleepMs(5);
        e.pulse();
    }
    t.join();
    EXPECT_EQ(woke, 1);
    EXPECT_FALSE(e.isSet());
}
