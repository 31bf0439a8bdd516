#include "frame/Placement.h"

#include <gtest/gtest.h>

using platform::Answer;

TEST(Placement, CentredSavedClampedAndTheSmallScreenQuestion) {
    const platform::FrameMetrics frame{3, 3, 20}; // outer 806 x 626
    struct Case {
        const char* what;
        platform::Rect workArea;
        std::optional<int32_t> x, y;
        uint32_t fullScreenSetting;
        bool asks;
        Answer answer;
        int32_t expectX, expectY;
        bool fullScreen, cancelled;
    };
    const Case cases[] = {
        {"centred", {0, 0, 1920, 1040}, {}, {}, 0, false, Answer::None, 557, 207, false, false},
        {"centred in an offset work area", {0, 30, 1920, 1080}, {}, {}, 0, false, Answer::None, 557, 242, false, false},
        {"saved position", {0, 0, 1920, 1040}, 100, 50, 0, false, Answer::None, 100, 50, false, false},
        {"negative saved position becomes 0", {0, 0, 1920, 1040}, -40, -1, 0, false, Answer::None, 0, 0, false, false},
        {"partly outside moves back", {0, 0, 1920, 1040}, 1500, 900, 0, false, Answer::None, 1114, 414, false, false},
        {"full-screen setting asks nothing", {0, 0, 800, 600}, {}, {}, 1, false, Answer::None, -6, -26, true, false},
        {"too small, Yes", {0, 0, 800, 600}, {}, {}, 0, true, Answer::Yes, -3, -23, true, false},
        {"too small, No: centred, unclamped", {0, 0, 800, 600}, {}, {}, 0, true, Answer::No, -3, -13, false, false},
        {"too small, Cancel", {0, 0, 800, 600}, {}, {}, 0, true, Answer::Cancel, 0, 0, false, true},
        {"only too low asks too", {0, 0, 1920, 620}, {}, {}, 0, true, Answer::No, 557, -3, false, false},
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
        EXPECT_EQ(p.outerWidth, 806) << c.what;
        EXPECT_EQ(p.outerHeight, 626) << c.what;
        EXPECT_EQ(p.cancelled, c.cancelled) << c.what;
        if (c.cancelled)
            continue;
        EXPECT_EQ(p.x, c.expectX) << c.what;
        EXPECT_EQ(p.y, c.expectY) << c.what;
        EXPECT_EQ(p.fullScreen, c.fullScreen) << c.what;
    }
}
