#pragma once
// Qt-only, private to the platform: the window-thread dispatcher behind runOnWindowThread.
//
// Calls wait in a queue of our own under a mutex; another thread only pushes a call and
// wakes the window thread through an eventfd that a socket notifier watches there. No Qt
// call is made off the window thread, so every hand-over is ordered by the mutex and the
// descriptor, both visible to the thread sanitizer.
#include "platform/Event.h"
#include "platform/WindowThread.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace platform {

class Dispatcher {
public:
    // On the window thread.
    Dispatcher();
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Runs fn on the window thread: queued, or blocking until it has run. A blocking
    // caller gives way once giveWay() is set; its call is then dropped unless it already runs.
    void dispatch(std::function<void()> fn, Dispatch mode);
    Event& giveWay() { return m_giveWay; }
    // On the window thread, before the window system goes: later calls are dropped.
    void detach();

private:
    bool post(std::function<void()> fn);
    void wake();
    void runOne();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_wakePending = false;
    bool m_detached = false;
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Event m_giveWay;
};

} // namespace platform
