// The game window's picture as painted: letterboxed into any window size and device pixel
// ratio, black beside it, repainted only where a present changed it, the mouse mapped back
// and clamped. Painted into images of a given ratio, as the window's backing store is.
#include "platform/qt/ScaledFrame.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace platform;

namespace {

// Fills a 32-bit image with opaque noise. The same seed and size give the same picture, and since
// neighbouring pixels nearly always differ, a shift by one pixel shows up. The alpha byte is set
// so that whole words can be compared.
void randomise(QImage& image, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
}

// The window as the player sees it: its device pixels.
QImage painted(const ScaledFrame& frame, QSize window, qreal ratio) {
    // The canvas is counted in device pixels: a window 800 wide at ratio 1.5 needs 1200 of them.
    QImage canvas(static_cast<int>(std::lround(window.width() * ratio)),
                  static_cast<int>(std::lround(window.height() * ratio)), QImage::Format_RGB32);
    // With the ratio set before the painter starts, the painter works in window coordinates, so
    // the plain window rectangle below covers the whole canvas.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::magenta); // nothing may stay unpainted
    QPainter p(&canvas);
    frame.paint(p, QRect(QPoint(0, 0), window));
    return canvas;
}

// Reads the pixel as one 32-bit word, so the image must have a 32-bit format.
uint32_t at(const QImage& image, int x, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
}

} // namespace

TEST(ScaledFrame, WholeMultiplesRepeatPixelsAndBarsAreBlack) {
    struct Case {
        QSize window;
        qreal ratio;
        ScaleQuality quality;
        int multiple; // device pixels per logical pixel
        QPoint origin; // the box in device pixels
    };
    // In the fourth case the window has 200 x 60 device pixels and the picture doubled is 80 x 60,
    // which leaves (200 - 80) / 2 = 60 on each side. In the last, 100 x 100 holds the picture
    // twice but not three times, hence bars of 10 and 20.
    const Case cases[] = {
        {{40, 30}, 1.0, ScaleQuality::Sharp, 1, {0, 0}},
        {{40, 30}, 2.0, ScaleQuality::Sharp, 2, {0, 0}},   // a 200 % screen
        {{40, 30}, 3.0, ScaleQuality::Integer, 3, {0, 0}},
        {{100, 30}, 2.0, ScaleQuality::Sharp, 2, {60, 0}}, // a wide window: bars left, right
        {{100, 100}, 1.0, ScaleQuality::Integer, 2, {10, 20}},
    };
    QImage logical(40, 30, QImage::Format_RGB32);
    for (const Case& c : cases) {
        ScaledFrame frame(40, 30);
        randomise(frame.image(), 3);
        logical = frame.image();
        (void)frame.layout(c.window, c.ratio, c.quality);
        const QImage out = painted(frame, c.window, c.ratio);
        const int boxW = 40 * c.multiple, boxH = 30 * c.multiple;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                // Device coordinates relative to the box. With origin 60 and multiple 2, device
                // column 63 gives bx 3 and so logical column 1. The inBox test comes before the
                // division because negative values would round towards zero and look like column
                // 0.
                const int bx = x - c.origin.x(), by = y - c.origin.y();
                const bool inBox = bx >= 0 && by >= 0 && bx < boxW && by < boxH;
                const uint32_t want = inBox ? at(logical, bx / c.multiple, by / c.multiple) : 0xFF000000u;
                ASSERT_EQ(at(out, x, y), want) << x << "," << y << " window " << c.window.width()
                                               << "x" << c.window.height() << " ratio " << c.ratio;
            }
        }
    }
}

// Changes a small square after the layout, reports it through presented(), and compares the result
// with a second frame that is laid out only after the change. A pixel that the partial update
// missed or scaled differently makes the two paintings unequal.
TEST(ScaledFrame, APresentRepaintsOnlyWhatItReachesAndMatchesAFullRescale) {
    struct Case {
        QSize window;
        qreal ratio;
        ScaleQuality quality;
    };
    const Case cases[] = {
        {{800, 600}, 1.5, ScaleQuality::Sharp},  // a 150 % screen: 1200 x 900 through the scaler
        {{1920, 1080}, 1.0, ScaleQuality::Sharp}, // full screen
        {{1000, 500}, 1.25, ScaleQuality::Smooth},
        {{1900, 1300}, 1.0, ScaleQuality::Integer},
    };
    for (const Case& c : cases) {
        ScaledFrame frame(800, 600);
        randomise(frame.image(), 1);
        (void)frame.layout(c.window, c.ratio, c.quality);
        // The wait cursor's tick: a small square changes.
        QImage& image = frame.image();
        // The picture changes behind the frame's back here; presented() below is what tells the
        // frame which part to bring up to date.
        for (int y = 500; y < 532; ++y)
            for (int x = 700; x < 732; ++x)
                reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = 0xFF00FF00u;
        // Right and bottom are exclusive, matching the loops above that stop before 732 and 532.
        const QRect repaint = frame.presented(Rect{700, 500, 732, 532});
        EXPECT_FALSE(repaint.isEmpty());
        // The limit is a fiftieth of the window's area. For 800 x 600 that is 9600 window pixels,
        // while the square itself covers 32 x 32 = 1024, so there is room for the scaler's reach
        // at the edges but not for a full repaint.
        EXPECT_LT(repaint.width() * repaint.height(), c.window.width() * c.window.height() / 50)
            << c.window.width() << " ratio " << c.ratio;
        // The changed square's centre, mapped to the window, is inside the repainted part.
        EXPECT_TRUE(repaint.contains(frame.toWindow(Point{716, 516})));

        ScaledFrame fresh(800, 600);
        // A deep copy, so the two frames do not share pixels. It has to be in place before the
        // layout that scales it.
        fresh.image() = image.copy();
        (void)fresh.layout(c.window, c.ratio, c.quality);
        EXPECT_EQ(painted(frame, c.window, c.ratio), painted(fresh, c.window, c.ratio))
            << c.window.width() << " ratio " << c.ratio;
    }
}

TEST(ScaledFrame, TheMouseMapsBackAndIsClampedOverTheBars) {
    ScaledFrame frame(200, 100);
    (void)frame.layout(QSize(600, 200), 1.0, ScaleQuality::Sharp); // box 400 x 200 at 100, 0
    struct Case {
        QPointF window;
        Point logical;
        bool inside;
    };
    // One logical pixel is two window pixels here. Point 499.5, 199.5 gives (499.5 - 100) / 2 =
    // 199.75 and 99.75, cut to 199 and 99. Point 590, 150 would be column 245 and is clamped to
    // 199, while its row 75 is kept and inside turns false.
    const Case cases[] = {
        {{100, 0}, {0, 0}, true},       {{499.5, 199.5}, {199, 99}, true},
        {{300, 100}, {100, 50}, true},  {{10, 10}, {0, 5}, false},
        {{590, 150}, {199, 75}, false}, {{-40, -40}, {0, 0}, false},
        {{5000, 5000}, {199, 99}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes it fails the
        // check.
        bool inside = !c.inside;
        EXPECT_EQ(frame.toLogical(c.window, &inside), c.logical) << c.window.x() << "," << c.window.y();
        EXPECT_EQ(inside, c.inside) << c.window.x() << "," << c.window.y();
    }
    // On a 200 % screen the same window point is twice as many device pixels.
    (void)frame.layout(QSize(200, 100), 2.0, ScaleQuality::Sharp);
    // The point is 301, 40.5 in device pixels; divided by the scale of 2 and cut to whole numbers
    // it is 150, 20 again.
    EXPECT_EQ(frame.toLogical(QPointF(150.5, 20.25)), (Point{150, 20}));
    EXPECT_EQ(frame.toWindow(Point{150, 20}), QPoint(150, 20));
}

TEST(ScaledFrame, BadSizesAndRatiosNeverDivideByZeroAndThePictureFits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QSize window;
        qreal ratio;
    };
    // Empty, negative and tiny windows, a window far narrower than the picture, and ratios of
    // zero, NaN and below one.
    const Case cases[] = {{{1, 1}, 1.0},   {{0, 0}, 1.0},    {{1, 600}, 1.0}, {{800, 600}, 3.5},
                          {{800, 600}, 0}, {{800, 600}, nan}, {{-5, 10}, 2.0}, {{3, 2}, 0.5}};
    for (const Case& c : cases) {
        for (ScaleQuality q : {ScaleQuality::Smooth, ScaleQuality::Sharp, ScaleQuality::Integer}) {
            ScaledFrame frame(800, 600);
            (void)frame.layout(c.window, c.ratio, q);
            // The test expects a ratio that is not finite or not above zero to count as 1, so 800
            // x 600 at NaN is held to the bounds of 800 x 600 device pixels.
            const qreal ratio = std::isfinite(c.ratio) && c.ratio > 0 ? c.ratio : 1;
            const Rect box = frame.box();
            // A negative side counts as zero, so for a width of -5 the box may not reach past
            // column 0.
            const int deviceW = static_cast<int>(std::lround(std::max(c.window.width(), 0) * ratio));
            const int deviceH = static_cast<int>(std::lround(std::max(c.window.height(), 0) * ratio));
            EXPECT_LE(box.right, deviceW);
            EXPECT_LE(box.bottom, deviceH);
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            (void)frame.presented(Rect{0, 0, 800, 600});
            // Even when the box is empty and there is no scale to divide by, the mapped point must
            // be a valid pixel of the picture.
            const Point p = frame.toLogical(QPointF(0.5, 0.5));
            EXPECT_TRUE(p.x >= 0 && p.x < 800 && p.y >= 0 && p.y < 600);
            // Without device pixels there is no corner to read. At 3 x 2 and ratio 0.5 there are
            // still two columns and one row, since 1.5 rounds up to 2.
            if (deviceW > 0 && deviceH > 0) {
                const QImage out = painted(frame, c.window.expandedTo(QSize(1, 1)), ratio);
                // The value is opaque magenta, the colour painted() fills the canvas with
                // beforehand.
                EXPECT_NE(at(out, 0, 0), 0xFFFF00FFu); // painted, not left as it was
            }
        }
    }
}
