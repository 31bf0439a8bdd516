/*
 * Reads the monotonic clock for ticks and sleeps until an absolute time on that same clock, so
 * setting the wall clock disturbs neither.
 */
#include "Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

namespace {
uint64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
} // namespace

uint32_t tickMs() { return static_cast<uint32_t>(monotonicUs() / 1000u); }

uint64_t tickUs() { return monotonicUs(); }

void sleepMs(uint32_t ms) {
    // An absolute deadline keeps the sleep exact when a signal interrupts it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 0.7 s plus 600 ms becomes 1 s and
    // 300000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace platform
