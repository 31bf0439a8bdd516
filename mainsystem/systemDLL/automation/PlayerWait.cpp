#include "automation/PlayerWait.h"

#include "base/Report.h"

#include <chrono>

uint64_t PlayerWaitMonitor::begin(std::string_view kind, std::span<platform::Event* const> events,
                                  std::span<const platform::Rect> offered) {
    // Reported before the automation can see the wait, so that the input it delivers
    // always follows this line in the trace.
    report::emit("wait", {kind});
    uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_serial;
        m_kind = kind;
        m_waits.push_back(Wait{ticket, std::string(kind), {events.begin(), events.end()},
                               {offered.begin(), offered.end()}});
    }
    m_changed.notify_all();
    return ticket;
}

void PlayerWaitMonitor::end(uint64_t ticket) {
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_waits, [ticket](const Wait& w) { return w.ticket == ticket; });
        if (!m_waits.empty()) {
            // The wait it nested in goes on: for the automation that is a new wait.
            ++m_serial;
            m_kind = m_waits.back().kind;
        }
    }
    m_changed.notify_all();
}

bool PlayerWaitMonitor::readyLocked() const {
    if (m_waits.empty() || m_held > 0)
        return false;
    for (platform::Event* e : m_waits.back().events) {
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
    return readyLocked() ? m_waits.back().offered : std::vector<platform::Rect>{};
}

void PlayerWaitMonitor::hold() {
    std::lock_guard lock(m_mutex);
    ++m_held;
}

void PlayerWaitMonitor::release() {
    {
        std::lock_guard lock(m_mutex);
        --m_held;
        ++m_serial; // what was waiting before is a new wait for the automation
    }
    m_changed.notify_all();
}

void PlayerWaitMonitor::cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}
