#include "automation/PlayerWait.h"

#include "base/Report.h"

#include <chrono>

void PlayerWaitMonitor::begin(std::string_view kind, std::span<platform::Event* const> events,
                              std::span<const platform::Rect> offered) {
    // Reported before the automation can see the wait, so that the input it delivers
    // always follows this line in the trace.
    report::emit("wait", {kind});
    {
        std::lock_guard lock(m_mutex);
        m_blocked = true;
        ++m_serial;
        m_kind = kind;
        m_events.assign(events.begin(), events.end());
        m_offered.assign(offered.begin(), offered.end());
    }
    m_changed.notify_all();
}

void PlayerWaitMonitor::end() {
    {
        std::lock_guard lock(m_mutex);
        m_blocked = false;
        m_events.clear();
        m_offered.clear();
    }
    m_changed.notify_all();
}

bool PlayerWaitMonitor::readyLocked() const {
    if (!m_blocked)
        return false;
    for (platform::Event* e : m_events) {
        if (e && e->isSet())
            return false;
    }
    return true;
}

bool PlayerWaitMonitor::waitUntilWaiting(int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_cancelled)
            return false;
        if (readyLocked())
            return true;
        if (steady_clock::now() >= deadline)
            return false;
        // Events are set without telling the monitor, so look again now and then.
        m_changed.wait_until(lock, std::min(deadline, steady_clock::now() + milliseconds(2)));
    }
}

bool PlayerWaitMonitor::stillWaitingAfter(int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    std::unique_lock lock(m_mutex);
    const uint64_t serial = m_serial;
    for (;;) {
        if (m_cancelled || !readyLocked() || m_serial != serial)
            return false;
        if (steady_clock::now() >= deadline)
            return true;
        m_changed.wait_until(lock, std::min(deadline, steady_clock::now() + milliseconds(20)));
    }
}

bool PlayerWaitMonitor::waiting() {
    std::lock_guard lock(m_mutex);
    return readyLocked();
}

std::string PlayerWaitMonitor::kind() {
    std::lock_guard lock(m_mutex);
    return m_kind;
}

std::vector<platform::Rect> PlayerWaitMonitor::offered() {
    std::lock_guard lock(m_mutex);
    return readyLocked() ? m_offered : std::vector<platform::Rect>{};
}

void PlayerWaitMonitor::cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}
