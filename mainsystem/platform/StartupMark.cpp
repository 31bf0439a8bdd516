/*
 * The first call alone decides, through an atomic flag, whether the start-up line is written;
 * later calls return at once.
 */
#include "StartupMark.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

void markFirstPresent() {
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;
    if (std::getenv("VN_REPORT_FIRST_FRAME")) {
        std::fputs("vnplay: first frame\n", stderr);
        std::fflush(stderr);
    }
}

} // namespace platform
