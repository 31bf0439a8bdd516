#pragma once
// Knowing when the script thread waits for the player: every wait that blocks on the
// player (the selection wait, the popup menu, a dialog asked for by the script, a timed
// wait) runs inside a PlayerWaitScope. The automation delivers its next act only while the
// script thread is in such a wait and none of the wait's events is pending, which makes a
// scripted run deterministic. Each wait is reported as "wait<TAB>KIND". A selection wait
// also tells the hit rectangles of the items it offers, in the order of its "choice" lines,
// so that a scripted run can pick one by its number.
#include "platform/Event.h"
#include "platform/Surface.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class PlayerWaitMonitor {
public:
    void begin(std::string_view kind, std::span<platform::Event* const> events,
               std::span<const platform::Rect> offered = {});
    void end();

    // True as soon as the script thread waits for the player with nothing pending; false
    // after timeoutMs.
    bool waitUntilWaiting(int timeoutMs);
    // Blocks while the same wait goes on (nothing arrived, no new wait began); true when
    // it was still the same wait after timeoutMs.
    bool stillWaitingAfter(int timeoutMs);
    bool waiting();
    std::string kind();
    // What the wait offers while the script thread waits with nothing pending; empty
    // otherwise, and for a wait that offers nothing.
    std::vector<platform::Rect> offered();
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
    std::vector<platform::Rect> m_offered;
};

class PlayerWaitScope {
public:
    PlayerWaitScope(PlayerWaitMonitor& monitor, std::string_view kind,
                    std::span<platform::Event* const> events,
                    std::span<const platform::Rect> offered = {})
        : m_monitor(monitor) {
        m_monitor.begin(kind, events, offered);
    }
    ~PlayerWaitScope() { m_monitor.end(); }
    PlayerWaitScope(const PlayerWaitScope&) = delete;
    PlayerWaitScope& operator=(const PlayerWaitScope&) = delete;

private:
    PlayerWaitMonitor& m_monitor;
};
