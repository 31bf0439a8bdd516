/*
 * Checks how a game window is sized and placed, by running tables of cases through the placement
 * functions with a fixed frame and no real window. The first table asks whether the small-screen
 * question is due, then passes the row's answer to placeWindow and compares position, size and
 * flags. The second feeds fitClientSize alone with work areas at several scales and with
 * degenerate sizes. Each expectation carries the row's text, so a failure names its case.
 */
#include "frame/Placement.h"

#include <gtest/gtest.h>

using platform::Answer;

TEST(Placement, CentredSavedClampedAndTheSmallScreenQuestion) {
    // The frame adds 2 x 3 to the width and 2 x 3 + 20 to the height, which is where the 6 and 26
    // below come from.
    const platform::FrameMetrics frame{3, 3, 20}; // outer 806 x 626
    struct Case {
        const char* what;
        platform::Rect workArea;
        // An empty value means no saved position, and the window is then centred: (1920 - 806) / 2
        // = 557 and (1040 - 626) / 2 = 207. In the offset work area the top counts too: 30 + (1050
        // - 626) / 2 = 242.
        std::optional<int32_t> x, y;
        uint32_t fullScreenSetting;
        bool asks;
        Answer answer;
        int32_t expectX, expectY;
        bool fullScreen, cancelled;
        // Rows that leave this out expect the full 800 x 600. The others are limited by height: a
        // work area 600 high leaves 600 - 26 = 574, and 574 x 4 / 3 gives 765.
        platform::Size client = {800, 600};
    };
    const Case cases[] = {
        {"centred", {0, 0, 1920, 1040}, {}, {}, 0, false, Answer::None, 557, 207, false, false},
        {"centred in an offset work area", {0, 30, 1920, 1080}, {}, {}, 0, false, Answer::None, 557, 242, false, false},
        {"saved position", {0, 0, 1920, 1040}, 100, 50, 0, false, Answer::None, 100, 50, false, false},
        {"negative saved position becomes 0", {0, 0, 1920, 1040}, -40, -1, 0, false, Answer::None, 0, 0, false, false},
        {"partly outside moves back", {0, 0, 1920, 1040}, 1500, 900, 0, false, Answer::None, 1114, 414, false, false},
        // Full screen comes back to a window that fits.
        {"full-screen setting asks nothing", {0, 0, 800, 600}, {}, {}, 1, false, Answer::None, -6, -26, true, false, {765, 574}},
        {"too small, Yes", {0, 0, 800, 600}, {}, {}, 0, true, Answer::Yes, -3, -23, true, false, {765, 574}},
        // A window after all: the largest of the picture's aspect that fits, centred.
        {"too small, No: scaled down", {0, 0, 800, 600}, {}, {}, 0, true, Answer::No, 14, 0, false, false, {765, 574}},
        {"too small, Cancel", {0, 0, 800, 600}, {}, {}, 0, true, Answer::Cancel, 0, 0, false, true},
        {"only too low asks too", {0, 0, 1920, 620}, {}, {}, 0, true, Answer::No, 561, 0, false, false, {792, 594}},
    };
    for (const Case& c : cases) {
        frame::PlacementInput in;
        in.workArea = c.workArea;
        in.frame = frame;
        in.savedX = c.x;
        in.savedY = c.y;
        in.fullScreenSetting = c.fullScreenSetting;
        EXPECT_EQ(frame::needsSmallScreenQuestion(in), c.asks) << c.what;
        const frame::Placement p = frame::placeWindow(in, c.answer);
        EXPECT_EQ(p.cancelled, c.cancelled) << c.what;
        // A cancelled start has no placement to compare, so the zeros in that row are only
        // fillers.
        if (c.cancelled)
            continue;
        EXPECT_EQ(p.client, c.client) << c.what;
        // In full screen the outer size stays that of the 800 x 600 picture, although client
        // already holds the smaller window to come back to.
        EXPECT_EQ(p.outerWidth, c.fullScreen ? 806 : c.client.width + 6) << c.what;
        EXPECT_EQ(p.outerHeight, c.fullScreen ? 626 : c.client.height + 26) << c.what;
        EXPECT_EQ(p.x, c.expectX) << c.what;
        EXPECT_EQ(p.y, c.expectY) << c.what;
        EXPECT_EQ(p.fullScreen, c.fullScreen) << c.what;
    }
}

TEST(Placement, TheWindowSizeFitsTheWorkAreaAtAnyScale) {
    // Work areas in device-independent pixels: a screen's device size over its ratio.
    auto area = [](int32_t deviceW, int32_t deviceH, double ratio, int32_t panel = 0) {
        // The casts drop the fraction: 3840 x 2160 at 3.5 becomes 1097 x 617. The panel is taken
        // off after scaling, so it is in device-independent pixels.
        return platform::Rect{0, 0, static_cast<int32_t>(deviceW / ratio),
                              static_cast<int32_t>(deviceH / ratio) - panel};
    };
    const platform::FrameMetrics frame{3, 3, 20};
    struct Case {
        const char* what;
        // When wanted does not fit, the result takes the aspect of picture, not of wanted: 3000 x
        // 2000 with an 800 x 600 picture gives 1054 high and 1054 x 4 / 3 = 1405 wide.
        platform::Size wanted, picture;
        platform::Rect workArea;
        platform::Size expect;
    };
    const Case cases[] = {
        {"fits: the game's size", {800, 600}, {800, 600}, area(1920, 1080, 1), {800, 600}},
        {"200 %: 1600 x 1200 device pixels still fit", {800, 600}, {800, 600}, area(3840, 2160, 2), {800, 600}},
        {"150 %", {800, 600}, {800, 600}, area(2560, 1440, 1.5), {800, 600}},
        {"350 % of a 4K screen", {800, 600}, {800, 600}, area(3840, 2160, 3.5), {788, 591}},
        {"a 640 x 480 screen", {800, 600}, {800, 600}, area(640, 480, 1), {605, 454}},
        {"SYSTEM.INI larger than the screen", {2560, 1920}, {2560, 1920}, area(1920, 1080, 1, 40), {1352, 1014}},
        {"a wide picture on a small screen", {1280, 720}, {1280, 720}, area(1024, 768, 1), {1018, 572}},
        {"a remembered size that fits is kept", {1000, 500}, {800, 600}, area(1920, 1080, 1), {1000, 500}},
        {"a remembered size too large", {3000, 2000}, {800, 600}, area(1920, 1080, 1), {1405, 1054}},
        {"a 1 x 1 picture", {1, 1}, {1, 1}, area(1920, 1080, 1), {1, 1}},
        {"a 1 x 1 work area", {800, 600}, {800, 600}, {0, 0, 1, 1}, {1, 1}},
        {"no work area at all", {800, 600}, {800, 600}, {}, {1, 1}},
        {"an empty wanted size", {0, -4}, {800, 600}, area(1920, 1080, 1), {1, 1}},
    };
    for (const Case& c : cases) {
        const platform::Size s = frame::fitClientSize(c.wanted, c.picture, c.workArea, frame);
        EXPECT_EQ(s, c.expect) << c.what << ": " << s.width << "x" << s.height;
        // Neither side may fall below 1, even for an empty work area or a negative wanted size.
        EXPECT_GE(s.width, 1) << c.what;
        EXPECT_GE(s.height, 1) << c.what;
        // A work area no larger than the frame itself cannot hold even a 1 x 1 client, so the fit
        // is only demanded above that.
        if (c.workArea.width() > 6 && c.workArea.height() > 26) {
            EXPECT_LE(frame::outerWidth(s.width, frame), c.workArea.width()) << c.what;
            EXPECT_LE(frame::outerHeight(s.height, frame), c.workArea.height()) << c.what;
        }
    }
}
