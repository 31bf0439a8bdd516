#pragma once
// Running work on the window thread (the thread that called run() and owns the window).
// The window host installs a dispatcher when it starts; without one (tests, tools) the
// work runs at once on the calling thread.
#include <functional>

namespace platform {

enum class Dispatch {
    Blocking, // run and wait for it to finish (a sent request)
    Queued,   // queue it and return at once (a posted request)
};

// Runs fn on the window thread. When already there, a blocking call runs fn at once
// (it never waits on itself).
void runOnWindowThread(std::function<void()> fn, Dispatch mode = Dispatch::Blocking);

// True on the window thread, or always when no dispatcher is installed.
bool onWindowThread();

// Installed by the window host. The dispatcher must honour the mode; isWindowThread tells
// whether the calling thread is the window thread.
struct WindowThreadDispatcher {
    std::function<void(std::function<void()>, Dispatch)> dispatch;
    std::function<bool()> isWindowThread;
};
void setWindowThreadDispatcher(WindowThreadDispatcher dispatcher);
void clearWindowThreadDispatcher();

} // namespace platform
