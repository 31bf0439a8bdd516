#pragma once
// What the Screen tests share: pictures of one colour, pixel reads in BGR order, and a
// window stand-in that records what was presented to it.
#include "graphics/MaskedPicture.h"
#include "graphics/Screen.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace screentest {

using Bgr = std::array<uint8_t, 3>;

// A Windows colour value (red in the low byte) from BGR bytes, for Picture::fill.
constexpr uint32_t colour(Bgr c) {
    return uint32_t{c[2]} | uint32_t{c[1]} << 8 | uint32_t{c[0]} << 16;
}

inline Bgr at(const graphics::Picture& p, int32_t x, int32_t y) {
    const uint8_t* q = p.pixel(x, y);
    return {q[0], q[1], q[2]};
}

inline Bgr at(const platform::Surface& s, int32_t x, int32_t y) {
    const uint8_t* q = s.rowFromTop(y) + 3 * x;
    return {q[0], q[1], q[2]};
}

inline void put(graphics::Picture& p, int32_t x, int32_t y, Bgr c) {
    std::memcpy(p.pixel(x, y), c.data(), 3);
}

inline void fillSurface(platform::Surface& s, Bgr c) {
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            std::memcpy(s.rowFromTop(y) + 3 * x, c.data(), 3);
}

// A 24-bit picture of one colour.
inline void solidPicture(graphics::Picture& p, int32_t width, int32_t height, Bgr c) {
    p.create(width, height, 24);
    p.fill(colour(c));
}

// A masked picture of one colour with one mask value everywhere.
inline void maskedPicture(graphics::MaskedPicture& p, int32_t width, int32_t height, Bgr c,
                          uint8_t coverage) {
    solidPicture(p, width, height, c);
    p.mask().create(width, height, 8);
    p.mask().fill(coverage);
}

// Records every presented rectangle; from any thread.
class RecordingTarget : public platform::PresentTarget {
public:
    void presentRect(const platform::Surface&, const platform::Rect& rect) override {
        std::lock_guard lock(m_mutex);
        m_rects.push_back(rect);
        if (m_during)
            m_during();
    }
    std::vector<platform::Rect> rects() {
        std::lock_guard lock(m_mutex);
        return m_rects;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_rects.clear();
    }
    // Runs inside every presentRect (a probe of what is locked meanwhile).
    void setDuring(std::function<void()> fn) {
        std::lock_guard lock(m_mutex);
        m_during = std::move(fn);
    }

private:
    std::mutex m_mutex;
    std::vector<platform::Rect> m_rects;
    std::function<void()> m_during;
};

// A started Screen over a small back buffer, its presentation thread paused so that only
// the test presents.
class ScreenFixture : public ::testing::Test {
protected:
    static constexpr int32_t Width = 40;
    static constexpr int32_t Height = 30;

    void SetUp() override {
        graphics::setMmxUsed(true);
        screen.start(&window, back);
        screen.pausePresentation();
        screen.clearTickers();
        window.clear();
    }
    void TearDown() override {
        screen.stop();
        graphics::setMmxUsed(true);
    }

    platform::Surface back{Width, Height};
    RecordingTarget window;
    graphics::Screen screen;
};

} // namespace screentest
