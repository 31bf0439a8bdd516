#pragma once
// Knowing when the script thread waits for the player: every wait that blocks on the
// player (the selection wait, the popup menu, a dialog asked for by the script, a timed
// wait) runs inside a PlayerWaitScope. The automation delivers its next act only while the
// script thread is in such a wait and none of the wait's events is pending, which makes a
// scripted run deterministic. Each wait is reported as "wait<TAB>KIND". A selection wait
// also tells the hit rectangles of the items it offers, in the order of its "choice" lines,
// so that a scripted run can pick one by its number.
//
// Waits may nest: a dialog the window thread runs while the script thread waits (or is
// blocked in a UI request) is a wait of its own, and the newest wait that has not ended
// is the one the automation sees.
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
    // Answers the wait's ticket for end.
    uint64_t begin(std::string_view kind, std::span<platform::Event* const> events,
                   std::span<const platform::Rect> offered = {});
    void end(uint64_t ticket);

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
    // While held, the newest wait is busy and the automation sees no wait (a dialog that
    // shows what it has just done before it closes). Holds nest; PlayerWaitHold pairs them.
    void hold();
    void release();

private:
    struct Wait {
        uint64_t ticket = 0;
        std::string kind;
        std::vector<platform::Event*> events;
        std::vector<platform::Rect> offered;
    };
    bool readyLocked() const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    int m_held = 0;
    uint64_t m_serial = 0;
    std::string m_kind; // of the newest wait, kept once it has ended
    std::vector<Wait> m_waits; // oldest first
};

class PlayerWaitHold {
public:
    explicit PlayerWaitHold(PlayerWaitMonitor& monitor) : m_monitor(monitor) { m_monitor.hold(); }
    ~PlayerWaitHold() { m_monitor.release(); }
    PlayerWaitHold(const PlayerWaitHold&) = delete;
    PlayerWaitHold& operator=(const PlayerWaitHold&) = delete;

private:
    PlayerWaitMonitor& m_monitor;
};

class PlayerWaitScope {
public:
    PlayerWaitScope(PlayerWaitMonitor& monitor, std::string_view kind,
                    std::span<platform::Event* const> events,
                    std::span<const platform::Rect> offered = {})
        : m_monitor(monitor), m_ticket(monitor.begin(kind, events, offered)) {}
    ~PlayerWaitScope() { m_monitor.end(m_ticket); }
    PlayerWaitScope(const PlayerWaitScope&) = delete;
    PlayerWaitScope& operator=(const PlayerWaitScope&) = delete;

private:
    PlayerWaitMonitor& m_monitor;
    uint64_t m_ticket;
};
