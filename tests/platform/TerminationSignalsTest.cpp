// SIGTERM and SIGINT handed over to a callback on a thread of its own; a second signal
// ends the process at once; the previous handlers come back.
#include "platform/TerminationSignals.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

bool waitFor(const std::atomic<int>& value) {
    for (int i = 0; i < 2000 && value.load() == 0; ++i)
        platform::sleepMs(5);
    return value.load() != 0;
}

} // namespace

TEST(TerminationSignals, TheFirstSignalReachesTheCallbackOffTheSignalledThread) {
    for (const int number : {SIGTERM, SIGINT}) {
        struct sigaction before = {};
        sigaction(number, nullptr, &before);
        std::atomic<int> got{0};
        std::thread::id where;
        {
            platform::TerminationSignals signals([&](int n) {
                where = std::this_thread::get_id();
                got.store(n);
            });
            raise(number);
            ASSERT_TRUE(waitFor(got)) << number;
            EXPECT_EQ(got.load(), number);
            EXPECT_NE(where, std::this_thread::get_id());
        }
        struct sigaction after = {};
        sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << "the previous handler is back";
    }
}

TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> got{0};
            platform::TerminationSignals signals([&](int n) { got.store(n); });
            raise(SIGTERM);
            if (!waitFor(got))
                std::_Exit(1);
            // The shut-down the first one started hangs: Ctrl+C again.
            raise(SIGINT);
            std::_Exit(2);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}
