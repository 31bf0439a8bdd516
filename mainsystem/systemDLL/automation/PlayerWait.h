#pragma once
// Knowing when the script thread waits for the player: every wait that blocks on the
// player (the selection wait, the popup menu, a dialog asked for by the script, a timed
// wait) runs inside a PlayerWaitScope. The automation delivers its next act only while the
// script thread is in such a wait and none of the wait's events is pending, which makes a
// scripted run deterministic. Each wait is reported as "wait<TAB>KIND".
#include "platform/Event.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class PlayerWaitMonitor {
public:
    void begin(std::string_view kind, std::span<platform::Event* const> events);
    void end();

    // True as soon as the script thread waits for the player with nothing pending; false
    // after timeoutMs.
    bool waitUntilWaiting(int timeoutMs);
    // Blocks while the same wait goes on (nothing arrived, no new wait began); true when
    // it was still the same wait after timeoutMs.
    bool stillWaitingAfter(int timeoutMs);
    bool waiting();
    std::string kind();
    // Wakes every waitUntilWaiting (the run is ending).
    void cancel();

private:
    bool readyLocked() const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_blocked = false;
    bool m_cancelled = false;
    uint64_t m_serial = 0;
    std::string m_kind;
    std::vector<platform::Event*> m_events;
};

class PlayerWaitScope {
public:
    PlayerWaitScope(PlayerWaitMonitor& monitor, std::string_view kind,
                    std::span<platform::Event* const> events)
        : m_monitor(monitor) {
        m_monitor.begin(kind, events);
    }
    ~PlayerWaitScope() { m_monitor.end(); }
    PlayerWaitScope(const PlayerWaitScope&) = delete;
    PlayerWaitScope& operator=(const PlayerWaitScope&) = delete;

private:
    PlayerWaitMonitor& m_monitor;
};
