// The presentation thread, the ticker slots and the distortion routines of the Screen.
#include "graphics/Screen.h"

#include "graphics/Tables.h"

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace graphics {

namespace {

constexpr uint32_t CycleMs = 100;
// A cycle that ends later than this after its due time skips the next cycle's tickers.
constexpr int32_t LateMs = 50;

bool validSlot(int slot) {
    return slot >= 0 && slot < TickerSlots;
}

// One span of a row copied within the picture's width: both ends clipped to 0..width.
void copySpan(uint8_t* to, const uint8_t* from, int32_t width, int64_t fromX, int64_t toX,
              int64_t count) {
    // Both starts move by the same amount, so each pixel keeps its displacement: fromX -3, toX 5,
    // count 10 becomes 0, 8, 7. A count that falls to zero or below copies nothing, so callers may
    // pass spans that overrun the row.
    const int64_t shift = std::max<int64_t>({0, -fromX, -toX});
    fromX += shift;
    toX += shift;
    count -= shift;
    count = std::min({count, int64_t{width} - fromX, int64_t{width} - toX});
    if (count <= 0)
        return;
    std::memcpy(to + 3 * toX, from + 3 * fromX, 3 * static_cast<size_t>(count));
}

} // namespace

void Screen::setTicker(int slot, TickerRoutine routine, void* argument) {
    // A null routine has to be caught here: wrapped in the lambda below it would make a non-empty
    // function, and runTickers would call through the null pointer. The argument must outlive the
    // slot's use.
    if (!routine) {
        clearTicker(slot);
        return;
    }
    setTicker(slot, [routine, argument](uint32_t& spare) { return routine(argument, spare); });
}

void Screen::setTicker(int slot, TickerFunction routine) {
    if (!validSlot(slot))
        return;
    // runTickers holds this lock for a whole round, so when the call returns on another thread the
    // slot's former routine is neither running nor due to run again.
    std::lock_guard guard(m_lock);
    Ticker& t = m_tickers[static_cast<size_t>(slot)];
    t.routine = routine ? std::make_shared<TickerFunction>(std::move(routine)) : nullptr;
    t.spare = 0;
}

void Screen::clearTicker(int slot) {
    setTicker(slot, TickerFunction{});
}

void Screen::clearTickers() {
    std::lock_guard guard(m_lock);
    for (Ticker& t : m_tickers)
        t = Ticker{};
}

bool Screen::tickerSet(int slot) {
    if (!validSlot(slot))
        return false;
    std::lock_guard guard(m_lock);
    return static_cast<bool>(m_tickers[static_cast<size_t>(slot)].routine);
}

bool Screen::runTickers() {
    std::lock_guard guard(m_lock);
    bool ran = false;
    for (Ticker& slot : m_tickers) {
        if (!slot.routine)
            continue;
        // The copy keeps the function alive for the call even when the routine clears or replaces
        // its own slot. The call stands left of || so that it still happens after an earlier slot
        // has returned true.
        const std::shared_ptr<TickerFunction> routine = slot.routine;
        ran = (*routine)(slot.spare) || ran;
    }
    return ran;
}

void Screen::threadBody() {
    // Below the other threads of the game: the tickers are decoration.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 4);
    try {
        uint32_t due = m_clock.now();
        bool late = false;
        platform::Event* events[] = {&m_quitEvent, &m_runEvent};
        for (;;) {
            if (!late && runTickers() && m_active)
                present();
            // The due time advances by a fixed step, so one slow cycle does not shift the later
            // ones. After a halt of 1000 ms the loop runs through the missed cycles without
            // tickers or sleep until a due time lies ahead again. A lag of 0 to 50 ms leaves the
            // flag as it was.
            due += CycleMs;
            // Differences of the wrapping clock, as signed numbers.
            const auto ahead = static_cast<int32_t>(due - m_clock.now());
            if (ahead > 0) {
                late = false;
                if (m_clock.sleep(m_quitEvent, static_cast<uint32_t>(ahead)))
                    return;
            } else if (-ahead > LateMs) {
                late = true;
            }
            if (platform::waitAny(events) != 1)
                return;
        }
    } catch (...) {
        // A failing ticker ends the presentation quietly; the game goes on without it.
    }
}

uint32_t Screen::random(uint32_t below) {
    return below == 0 ? 0 : static_cast<uint32_t>(m_random()) % below;
}

void Screen::seedRandom(uint32_t seed) {
    std::lock_guard guard(m_lock);
    m_random.seed(seed == 0 ? 1 : seed);
}

// Works in pairs of calls: a negative m_shakeShift draws a shift of 0 to 9 pixels and moves the
// picture left, and the next call moves it right by the same shift and stores -1. The uncovered
// strip keeps what the back buffer held. Under runTickers this takes m_lock a second time, so that
// lock must be recursive.
bool Screen::shake() {
    std::unique_lock guard(m_lock);
    if (!m_started)
        return false;
    std::lock_guard back(m_backLock);
    const int32_t width = m_screenRect.width();
    int32_t shift = m_shakeShift;
    const bool left = shift < 0;
    if (left)
        shift = static_cast<int32_t>(random(10));
    for (int32_t y = 0; y < m_screenRect.height(); ++y) {
        const uint8_t* from = m_current->row(y);
        uint8_t* to = m_back.row(y);
        if (left)
            copySpan(to, from, width, shift, 0, width - shift);
        else
            copySpan(to, from, width, 0, shift, width - shift);
    }
    m_shakeShift = left ? shift : -1;
    const platform::Rect whole = m_screenRect;
    guard.unlock();
    showBackBuffer(whole);
    return true;
}

bool Screen::rowTear() {
    std::unique_lock guard(m_lock);
    if (!m_started)
        return false;
    std::lock_guard back(m_backLock);
    const int32_t width = m_screenRect.width();
    const int32_t height = m_screenRect.height();
    // One threshold serves the whole frame: with height 600 and threshold 100 a row is torn when
    // its own draw is 0 to 100, about one row in six; the others are copied unchanged.
    const uint32_t threshold = random(256);
    if (m_tearUp) {
        if (++m_tearPhase >= 360)
            m_tearUp = false;
    } else if (--m_tearPhase < 0) {
        m_tearUp = true;
    }
    int32_t phase = m_tearPhase;
    for (int32_t y = 0; y < height; ++y) {
        // The phase lies in -1..360 here: one step past either end of its range.
        const int32_t index = phase > 360 ? phase - 360 : phase < 0 ? phase + 360 : phase;
        const int32_t a = sineTable[static_cast<size_t>(index)];
        const auto k = static_cast<int32_t>(random(4));
        phase = (phase + 4) % 360;
        const int32_t amount = (k * a) >> 10;
        const uint8_t* from = m_current->row(y);
        uint8_t* to = m_back.row(y);
        if (random(static_cast<uint32_t>(height)) > threshold) {
            std::memcpy(to, from, 3 * static_cast<size_t>(width));
            continue;
        }
        // A torn row is built from three pieces. With width 640, amount 2, span 100 and gap 10,
        // targets 0..99 take pixels from 2 on, 102..111 take 110..119, and 112..639 take pixels
        // from 110 on; columns 100 and 101 keep their old content. copySpan cuts the last piece,
        // whose count runs past the row.
        const auto gap = static_cast<int32_t>(random(64));
        const auto span = static_cast<int32_t>(random(static_cast<uint32_t>(std::max(width - gap, 0))));
        const int64_t u = amount >= 0 ? amount : 0;
        const int64_t v = amount >= 0 ? 0 : 1;
        const int64_t reach = amount >= 0 ? amount : 1;
        copySpan(to, from, width, u, v, span);
        copySpan(to, from, width, v + span + gap, u + span, gap);
        copySpan(to, from, width, v + span + gap, u + span + gap,
                 int64_t{width} - gap - span + reach);
    }
    m_tearPhase = phase;
    const platform::Rect whole = m_screenRect;
    guard.unlock();
    showBackBuffer(whole);
    return true;
}

bool Screen::shakeTicker(void* screen, uint32_t&) {
    return static_cast<Screen*>(screen)->shake();
}

bool Screen::rowTearTicker(void* screen, uint32_t&) {
    return static_cast<Screen*>(screen)->rowTear();
}

} // namespace graphics
