#pragma once
// The selection object: what the script thread's single input wait (the selection wait of
// OCGame) works on — the active buttons, the highlight, the wheel results — and the
// selection timer that ends a wait after a period (auto-advance, timed waits).
#include "base/ScanString.h"
#include "frame/OCThread.h"
#include "platform/Surface.h"

#include <cstdint>
#include <vector>

// One thing the player can pick: a choice, a picture button, a link. The selection wait
// calls these on the script thread.
class SelectionButton {
public:
    virtual ~SelectionButton() = default;
    virtual void highlight() {}
    virtual void unhighlight() {}
    virtual void press() {}
    // What the trace reports of the button: its kind code and its text (a choice's text,
    // else its target).
    virtual int32_t kindCode() const { return 0xFFFF; }
    virtual ScanString label() const { return {}; }
    // What picking it asks for (a choice's jump target, a link's file), for the trace.
    virtual ScanString target() const { return label(); }

    bool enabled = true;
    bool visible = true;
    int32_t value = 0;     // what choosing it answers
    int32_t index = 0;     // what a wheel result names it by
    platform::Rect rect;   // hit rectangle, client coordinates
    ScanString hoverSound; // played when it becomes highlighted (empty: none)
    ScanString clickSound; // played when it is pressed (empty: none)
};

// Ends a wait after a period: a thread of its own that sets the fired event.
class SelectionTimer {
public:
    SelectionTimer();
    ~SelectionTimer();

    // quit: the event that ends the thread (the game's quit request).
    void startThread(platform::Event* quit);
    void stopThread();
    bool threadRunning() const { return m_thread.isRunning(); }

    // Restarts the timer with the period; a running wait starts over.
    void start(uint32_t periodMs);
    // Stops a timer that has not begun its wait. A wait already running still fires.
    void cancel();

    platform::Event& fired() { return m_fired; }
    platform::Event& startEvent() { return m_start; }

private:
    void loop();

    OCThreadHandle m_thread;
    std::atomic<bool> m_running{false};
    platform::Event* m_quit = nullptr;
    platform::Event m_start;
    platform::Event m_fired;
    OCLock m_lock;
    uint32_t m_period = 0; // under m_lock
};

class SelectionObject {
public:
    // The list is owned by the code that registers the buttons (the choice items).
    std::vector<SelectionButton*> buttons;
    int32_t highlighted = -1; // index into buttons, -1 none
    SelectionButton* chosen = nullptr;
    bool cursorFollows = true;
    // The results of the wheel toward the player (code 256) and away (512); -1: the wheel
    // moves the highlight instead.
    int32_t wheelResultToward = -1;
    int32_t wheelResultAway = -1;
    bool hidMessageWindow = false; // this wait hid the message window (Space)
    bool keepTextBox = false;      // Space leaves the box alone while the skip indicator shows
    SelectionTimer timer;

    bool selectable(int32_t i) const {
        return i >= 0 && i < static_cast<int32_t>(buttons.size()) && buttons[i]->enabled &&
               buttons[i]->visible;
    }
    // The first enabled, visible button under the point, -1 none.
    int32_t hitTest(int32_t x, int32_t y) const;
    // The previous (step -1) or next (+1) selectable button from the highlight, wrapping; -1 none.
    int32_t neighbour(int step) const;
    // The button whose index field equals index, -1 none.
    int32_t byIndex(int32_t index) const;
};
