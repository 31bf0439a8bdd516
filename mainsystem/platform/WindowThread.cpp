/*
 * Keeps one process-wide dispatcher behind a mutex and passes work to it, or runs the work on the
 * calling thread when none is installed.
 */
#include "WindowThread.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
WindowThreadDispatcher g_dispatcher;
} // namespace

void setWindowThreadDispatcher(WindowThreadDispatcher dispatcher) {
    std::lock_guard lock(g_mutex);
    g_dispatcher = std::move(dispatcher);
}

void clearWindowThreadDispatcher() {
    std::lock_guard lock(g_mutex);
    g_dispatcher = {};
}

bool onWindowThread() {
    WindowThreadDispatcher d;
    {
        std::lock_guard lock(g_mutex);
        d = g_dispatcher;
    }
    return !d.isWindowThread || d.isWindowThread();
}

void runOnWindowThread(std::function<void()> fn, Dispatch mode) {
    // Copied so the callbacks run with the mutex released; a callback that came back into these
    // functions would otherwise deadlock on g_mutex.
    WindowThreadDispatcher d;
    {
        std::lock_guard lock(g_mutex);
        d = g_dispatcher;
    }
    if (!d.dispatch || (mode == Dispatch::Blocking && d.isWindowThread && d.isWindowThread())) {
        fn();
        return;
    }
    d.dispatch(std::move(fn), mode);
}

} // namespace platform
