/*
 * Implements events as a flag, a pulse counter and a list of waiters, all under one process-wide
 * mutex. A thread that has to wait puts a waiter from its own stack into the list of each event it
 * watches; set and pulse wake it, and it then looks through the events in order to see which one
 * to take.
 */
#include "Event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// One mutex guards every event: waits over several events then need no lock ordering, and
// events change state at human or audio-buffer rates, so the lock is never contended long.
namespace {
std::mutex& eventMutex() {
    static std::mutex m;
    return m;
}
} // namespace

struct EventWaiter {
    std::condition_variable cv;
    bool woken = false;
};

Event::Event(ResetMode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

Event::~Event() = default;

void Event::set() {
    std::lock_guard lock(eventMutex());
    m_set = true;
    for (EventWaiter* w : m_waiters) {
        w->woken = true;
        w->cv.notify_one();
    }
}

void Event::reset() {
    std::lock_guard lock(eventMutex());
    m_set = false;
}

void Event::pulse() {
    std::lock_guard lock(eventMutex());
    // Woken threads run only after the lock is released, when m_set is already false; the changed
    // count is what tells them of the pulse.
    ++m_pulses;
    for (EventWaiter* w : m_waiters) {
        w->woken = true;
        w->cv.notify_one();
    }
    m_set = false;
}

bool Event::isSet() const {
    std::lock_guard lock(eventMutex());
    return m_set;
}

bool Event::wait(int timeoutMs) {
    Event* self = this;
    return waitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int waitAny(std::span<Event* const> events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock lock(eventMutex());

    auto takeSignalled = [&](const std::vector<uint64_t>* pulsesAtStart) -> int {
        for (size_t i = 0; i < events.size(); ++i) {
            Event* e = events[i];
            bool pulsed = pulsesAtStart && e->m_pulses != (*pulsesAtStart)[i];
            if (e->m_set || pulsed) {
                if (e->m_mode == ResetMode::Auto)
                    e->m_set = false;
                return static_cast<int>(i);
            }
        }
        return -1;
    };

    // Without a snapshot only set events count, as pulses before this call are past.
    int index = takeSignalled(nullptr);
    if (index >= 0 || timeoutMs == 0)
        return index >= 0 ? index : WaitTimedOut;

    EventWaiter waiter;
    std::vector<uint64_t> pulses(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        events[i]->m_waiters.push_back(&waiter);
        pulses[i] = events[i]->m_pulses;
    }
    for (;;) {
        if (timeoutMs < 0) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
            index = WaitTimedOut;
            break;
        }
        // Another waiter may have consumed an auto event first; with the flag cleared, this one
        // sleeps again until the next wake-up.
        waiter.woken = false;
        index = takeSignalled(&pulses);
        if (index >= 0)
            break;
    }
    // The waiter dies with this call, so its pointer must leave each list before the lock goes.
    // std::remove takes out every copy, which covers an event listed twice.
    for (Event* e : events) {
        auto& list = e->m_waiters;
        list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
    }
    return index;
}

} // namespace platform
