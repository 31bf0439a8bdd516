/*
 * Runs the thread behind a selection wait's time limit and answers which button is under a point,
 * next to the highlight or named by an index. The timer's callers and its thread meet in two
 * events and a period under m_lock: start() stores the period and sets m_start, and loop() waits
 * that long and sets m_fired.
 */
#include "frame/SelectionObject.h"

SelectionTimer::SelectionTimer() = default;

SelectionTimer::~SelectionTimer() { stopThread(); }

void SelectionTimer::startThread(platform::Event* quit) {
    if (m_thread.isRunning())
        return;
    m_quit = quit;
    m_running = true;
    m_thread.start([this] { loop(); });
}

void SelectionTimer::stopThread() {
    if (!m_thread.exists())
        return;
    // The flag has to fall before the event is set: the woken thread checks it and leaves.
    m_running = false;
    m_start.set();
    m_thread.waitFor(platform::WaitInfinite);
    m_start.reset();
}

void SelectionTimer::start(uint32_t periodMs) {
    m_fired.reset();
    std::lock_guard lock(m_lock);
    m_period = periodMs;
    m_start.set();
}

void SelectionTimer::cancel() {
    {
        std::lock_guard lock(m_lock);
        m_period = 0;
        m_start.reset();
    }
    m_fired.reset();
}

void SelectionTimer::loop() {
    platform::Event* quit = m_quit;
    while (m_running) {
        // Every wait of the thread gives way to the quit request.
        if (quit ? platform::waitAny({quit, &m_start}) == 0 : !m_start.wait())
            return;
        if (!m_running)
            return;
        uint32_t period;
        {
            // Event and period are taken under one lock, so a start() can't slip between them.
            std::lock_guard lock(m_lock);
            m_start.reset();
            period = m_period;
        }
        m_fired.reset();
        // 0 is a restart, 1 the quit request; the quit event was first in the wait above.
        const int woke = quit ? platform::waitAny({&m_start, quit}, static_cast<int>(period))
                              : platform::waitAny({&m_start}, static_cast<int>(period));
        if (woke == platform::WaitTimedOut)
            m_fired.set();
        else if (woke == 1)
            return;
        // The start event again: a new period begins.
    }
}

int32_t SelectionObject::hitTest(int32_t x, int32_t y) const {
    for (size_t i = 0; i < buttons.size(); ++i) {
        const SelectionButton* b = buttons[i];
        if (b->enabled && b->visible && x >= b->rect.left && x < b->rect.right && y >= b->rect.top &&
            y < b->rect.bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t SelectionObject::neighbour(int step) const {
    const auto n = static_cast<int32_t>(buttons.size());
    if (n == 0)
        return -1;
    int32_t i = highlighted;
    if (i < 0 || i >= n)
        i = step > 0 ? -1 : n; // from before the first / after the last
    for (int32_t k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with 3 buttons, stepping -1 from 0
        // gives 2.
        i = ((i + step) % n + n) % n;
        if (selectable(i))
            return i;
    }
    return -1;
}

int32_t SelectionObject::byIndex(int32_t index) const {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->index == index)
            return static_cast<int32_t>(i);
    }
    return -1;
}
