#pragma once
// Win32-style events: manual-reset (stays set until reset) or auto-reset (one waiter
// consumes it), and a wait over a list of events in which the lowest signalled index wins.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace platform {

enum class ResetMode { Manual, Auto };

inline constexpr int WaitInfinite = -1;
inline constexpr int WaitTimedOut = -1;

struct EventWaiter;

class Event {
public:
    explicit Event(ResetMode mode = ResetMode::Manual, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Releases the threads waiting now (all of them for a manual event, one for an auto
    // event) and leaves the event reset.
    void pulse();
    bool isSet() const;

    // True when signalled, false after timeoutMs (WaitInfinite waits for ever).
    bool wait(int timeoutMs = WaitInfinite);

private:
    friend int waitAny(std::span<Event* const>, int);
    ResetMode m_mode;
    bool m_set;
    uint64_t m_pulses = 0;
    std::vector<EventWaiter*> m_waiters;
};

// Waits until one of the events is signalled and answers the lowest signalled index, or
// WaitTimedOut. An auto-reset event that wins is consumed; the others are left untouched.
int waitAny(std::span<Event* const> events, int timeoutMs = WaitInfinite);
inline int waitAny(std::initializer_list<Event*> events, int timeoutMs = WaitInfinite) {
    return waitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

} // namespace platform
