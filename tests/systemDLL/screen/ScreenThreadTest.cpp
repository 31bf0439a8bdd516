// The presentation thread, driven by a clock the test controls, its ticker slots, and the
// two distortion routines of slot 4.
#include "ScreenTestSupport.h"

#include "platform/Clock.h"

#include <atomic>
#include <condition_variable>
#include <stdexcept>

using namespace graphics;
using namespace screentest;

namespace {

// Time stands still except where the thread sleeps (the sleep moves it on) or a ticker
// moves it. The thread may sleep only as often as the test allows; past that it waits in
// its sleep (still answering the quit event).
class FakeClock {
public:
    PresentationClock clock() {
        PresentationClock c;
        c.now = [this] { return m_now.load(); };
        c.sleep = [this](platform::Event& quit, uint32_t ms) {
            std::unique_lock lock(m_mutex);
            m_asked.push_back(ms);
            m_changed.notify_all();
            while (m_allowed == 0) {
                if (quit.isSet())
                    return true;
                m_changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            --m_allowed;
            m_now += ms;
            return false;
        };
        return c;
    }
    void advance(uint32_t ms) { m_now += ms; }
    uint32_t now() const { return m_now.load(); }
    // Lets the thread finish `sleeps` more sleeps, and waits until it asks for the next.
    void allow(int sleeps) {
        std::unique_lock lock(m_mutex);
        const size_t target = m_asked.size() + static_cast<size_t>(sleeps);
        m_allowed += sleeps;
        m_changed.notify_all();
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return m_asked.size() >= target && m_allowed == 0; }));
    }
    // Lets the thread finish `sleeps` more sleeps, without waiting.
    void grant(int sleeps) {
        std::lock_guard lock(m_mutex);
        m_allowed += sleeps;
        m_changed.notify_all();
    }
    // Until the thread has asked for this many sleeps.
    void waitForSleeps(size_t count) {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return m_asked.size() >= count; }));
    }
    std::vector<uint32_t> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    std::atomic<uint32_t> m_now{1000};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_asked;
    int m_allowed = 0;
};

class PresentationThread : public ::testing::Test {
protected:
    void SetUp() override {
        screen.setPresentationClock(clock.clock());
        screen.start(&window, back);
        // The first cycle ran with no ticker set and waits in its sleep.
        clock.waitForSleeps(1);
    }
    void TearDown() override { screen.stop(); }

    // The times at which the ticker of slot 0 ran.
    std::vector<uint32_t> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void recordCall() {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(clock.now());
    }

    FakeClock clock;
    platform::Surface back{16, 16};
    RecordingTarget window;
    Screen screen;
    std::mutex m_mutex;
    std::vector<uint32_t> m_calls;
};

struct LateCase {
    uint32_t busyMs; // how long the third ticker call takes
    std::vector<uint32_t> calls;
    std::vector<uint32_t> sleeps;
};

class LateCycles : public PresentationThread, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateCycles, ACycleLateByMoreThanFiftyMillisecondsSkipsTheNextTickers) {
    const LateCase& c = GetParam();
    screen.setTicker(0, [&, n = 0](uint32_t&) mutable {
        recordCall();
        if (++n == 3)
            clock.advance(c.busyMs);
        return false;
    });
    clock.allow(5);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(clock.asked(), c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    PresentationThread, LateCycles,
    ::testing::Values(
        // Due at 1400, done at 1460: the tickers of 1400 are skipped, the cycle waits to 1500.
        LateCase{160, {1100, 1200, 1300, 1500, 1600}, {100, 100, 100, 40, 100, 100}},
        // Done at 1440, 40 ms late: no skip and no sleep; the next cycle runs at once.
        LateCase{140, {1100, 1200, 1300, 1440, 1500, 1600}, {100, 100, 100, 60, 100, 100}}));

TEST_F(PresentationThread, TheRunEventPausesAndResumesTheTickers) {
    std::atomic<int> ticks{0};
    screen.setTicker(2, [&](uint32_t&) {
        ++ticks;
        return false;
    });
    clock.allow(2);
    EXPECT_EQ(ticks, 2);
    screen.pausePresentation();
    clock.grant(1); // the cycle ends, then waits for the run event
    platform::sleepMs(30);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.asked().size(), 3u); // no further cycle began
    screen.resumePresentation();
    clock.waitForSleeps(4);
    EXPECT_EQ(ticks, 3);
}

TEST_F(PresentationThread, TickersThatChangedSomethingArePresentedWhileActive) {
    Picture p;
    solidPicture(p, 4, 4, Bgr{1, 2, 3});
    screen.addLayer(7, &p, ColourKey::none(), 1, Visible::Yes);
    std::vector<uint32_t> spares;
    screen.setTicker(5, [&](uint32_t& spare) {
        spares.push_back(spare++);
        screen.invalidateLayer(7);
        return true;
    });
    clock.allow(2);
    EXPECT_EQ(window.rects().size(), 2u);
    EXPECT_EQ(at(back, 1, 1), (Bgr{1, 2, 3}));
    EXPECT_EQ(spares, (std::vector<uint32_t>{0, 1})); // the slot's own word carries over

    screen.setActive(false);
    clock.allow(1);
    EXPECT_EQ(window.rects().size(), 2u);
    EXPECT_FALSE(screen.dirtyRect().empty()); // changed, not presented
}

TEST_F(PresentationThread, ATickerThatFailsEndsThePresentationQuietly) {
    std::atomic<bool> failed{false};
    std::atomic<int> ticks{0};
    screen.setTicker(1, [&](uint32_t&) -> bool {
        failed = true;
        throw std::runtime_error("broken");
    });
    screen.setTicker(3, [&](uint32_t&) {
        ++ticks;
        return false;
    });
    clock.grant(1);
    while (!failed)
        platform::sleepMs(1);
    platform::sleepMs(30);
    EXPECT_EQ(clock.asked().size(), 1u); // the thread is gone: no cycle asks for its sleep
    EXPECT_EQ(ticks, 0);
    screen.stop(); // joins the ended thread
}

TEST(ScreenTickers, ClearingASlotWaitsForItsRunningTicker) {
    platform::Surface back(8, 8);
    Screen screen;
    screen.start(nullptr, back);
    std::atomic<bool> running{false};
    std::atomic<int> calls{0};
    screen.setTicker(4, [&](uint32_t&) {
        running = true;
        ++calls;
        platform::sleepMs(20);
        running = false;
        return false;
    });
    while (calls == 0)
        platform::sleepMs(1);
    screen.clearTicker(4);
    EXPECT_FALSE(running);
    EXPECT_FALSE(screen.tickerSet(4));
    const int after = calls;
    platform::sleepMs(250); // two more cycles
    EXPECT_EQ(calls, after);
    screen.stop();
}

TEST(ScreenTickers, SlotsOutsideZeroToFiveAreIgnored) {
    Screen screen;
    screen.setTicker(6, [](uint32_t&) { return true; });
    screen.setTicker(-1, [](uint32_t&) { return true; });
    EXPECT_FALSE(screen.tickerSet(6));
    EXPECT_FALSE(screen.tickerSet(-1));
    static int seen = 0;
    screen.setTicker(5, [](void* argument, uint32_t&) { return *static_cast<int*>(argument) == 0; },
                     &seen);
    EXPECT_TRUE(screen.tickerSet(5));
    screen.clearTickers();
    EXPECT_FALSE(screen.tickerSet(5));
}

// A screen whose current composition holds, at (x, y), the bytes (x, y, 77).
class Distortion : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        m_picture.create(Width, Height, 24);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                put(m_picture, x, y, Bgr{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77});
        screen.addLayer(0, &m_picture, ColourKey::none(), 1, Visible::Yes);
        screen.invalidate(screen.screenRect(), PresentNow::Yes);
        fillSurface(back, Sentinel);
        window.clear();
        screen.seedRandom(12345);
    }
    static constexpr Bgr Sentinel{250, 250, 250};
    Picture m_picture;
};

TEST_F(Distortion, ShakeMovesLeftThenRightByTheSameShift) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(screen.shake());
        const int32_t r = at(back, 0, 0)[0]; // column 0 shows column r
        ASSERT_LE(r, 9);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width - r; ++x)
                ASSERT_EQ(at(back, x, y), (Bgr{static_cast<uint8_t>(x + r), static_cast<uint8_t>(y), 77}));
        const std::vector<Bgr> leftStrip{at(back, 0, 5), at(back, 1, 5)};
        ASSERT_TRUE(screen.shake());
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = r; x < Width; ++x)
                ASSERT_EQ(at(back, x, y), (Bgr{static_cast<uint8_t>(x - r), static_cast<uint8_t>(y), 77}));
        if (r >= 2) { // what the copy does not cover keeps the last picture
            EXPECT_EQ(at(back, 0, 5), leftStrip[0]);
            EXPECT_EQ(at(back, 1, 5), leftStrip[1]);
        }
    }
    EXPECT_EQ(window.rects().size(), 6u);
    EXPECT_EQ(window.rects().front(), screen.screenRect());
}

TEST_F(Distortion, RowTearKeepsEveryPixelInItsRowAndNearItsColumn) {
    int torn = 0;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(screen.rowTear());
        for (int32_t y = 0; y < Height; ++y) {
            bool exact = true;
            for (int32_t x = 0; x < Width; ++x) {
                const Bgr p = at(back, x, y);
                if (p == Sentinel) {
                    exact = false;
                    continue;
                }
                ASSERT_EQ(p[1], y) << "a pixel from another row";
                ASSERT_EQ(p[2], 77);
                ASSERT_LE(std::abs(int(p[0]) - x), 64) << "at " << x << "," << y;
                exact = exact && p[0] == x;
            }
            torn += exact ? 0 : 1;
        }
    }
    EXPECT_GT(torn, 0);
}

TEST_F(Distortion, TheRoutinesRunAsTickersOfTheirSlot) {
    screen.setTicker(ticker::Distortion, &Screen::shakeTicker, &screen);
    screen.resumePresentation();
    while (window.rects().empty())
        platform::sleepMs(1);
    screen.clearTicker(ticker::Distortion);
    EXPECT_NE(at(back, 0, 0), Sentinel);
    screen.setTicker(ticker::Distortion, &Screen::rowTearTicker, &screen);
    window.clear();
    while (window.rects().empty())
        platform::sleepMs(1);
    screen.clearTicker(ticker::Distortion);
}

} // namespace
