#pragma once
// Qt-only, private to the platform: the window-thread dispatcher behind runOnWindowThread.
//
// Calls are kept in a queue of our own under a mutex; Qt is only told to drain it (a
// queued call of drain() without arguments). So the hand-over of every call is ordered by
// the mutex, visible to the thread sanitizer, and never depends on Qt's event internals.
#include "platform/Event.h"
#include "platform/WindowThread.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class Dispatcher : public QObject {
    Q_OBJECT
public:
    Dispatcher() = default;

    // Runs fn on the window thread: queued, or blocking until it has run. A blocking
    // caller gives way once giveWay() is set; its call is then dropped unless it already runs.
    void dispatch(std::function<void()> fn, Dispatch mode);
    Event& giveWay() { return m_giveWay; }
    // On the window thread, before the dispatcher goes: later calls are dropped.
    void detach();

    Q_INVOKABLE void drain();

private:
    bool post(std::function<void()> fn);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_wakePending = false;
    bool m_detached = false;
    Event m_giveWay;
};

} // namespace platform
