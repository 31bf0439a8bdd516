// The message window in the engine as it ships: vnplay plays a game whose TEXTBOX.INI puts
// box 0 along the bottom of the screen, and the screenshot taken while the first K waits
// shows the text inside the box's text area and nothing outside it.
#include "E2eSupport.h"
#include "ScreenshotSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// The bounding box of the pixels brighter than the threshold inside the rectangle; empty when
// none.
struct BrightBox {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

BrightBox bright(const e2e::Shot& shot, int threshold, int32_t l, int32_t t, int32_t r, int32_t b) {
    BrightBox box;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            const e2e::Rgb c = shot.at(x, y);
            if (std::max({c.r, c.g, c.b}) > threshold) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    return box;
}

// Box 0 at (40, 400), 720 x 180, text insets 30, 20, 30, 20: the text area starts at
// (70, 420) and its first line 12 pixels lower, 28-pixel characters from SYSTEM.INI.
void writeGame(const e2e::Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tmessages\ntitle\t=\t消息\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript=script\ndata=data\n[メッセージ]\nfontSize=28\n");
    s.writeGameText("game/TEXTBOX.INI", "[BOX0]\nBoxLeft=40\nBoxtop=400\nBoxWidth=720\nBoxHeight=180\n"
                                        "MarginLeft=30\nMarginTop=20\nMarginRight=30\nMarginBottom=20\n");
    s.writeGameText("game/script/start.txt", "你好，世界。<K>第二句<FONT color=\"#0000FF\">红色</FONT><K>\n");
}

TEST(MessageWindowRun, TheScreenshotShowsTheTextInsideTheBox) {
    e2e::Scratch s;
    writeGame(s);
    s.write("acts.txt", "screenshot first.png\nclick\nscreenshot second.png\nclick\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace",
                                   s.file("trace"), s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;

    const e2e::Shot first = e2e::readPng(s.file("first.png"));
    ASSERT_EQ(first.width, 800);
    ASSERT_EQ(first.height, 600);
    // Six characters of 28 pixels from (70, 432): glyphs inside that line, and no bright
    // pixel anywhere else on the screen.
    const BrightBox text = bright(first, 200, 0, 0, 800, 600);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.left, 70);
    EXPECT_LE(text.left, 76);
    EXPECT_GE(text.top, 432);
    EXPECT_LE(text.top, 444);
    EXPECT_LE(text.bottom, 432 + 28 + 2);
    EXPECT_GE(text.right, 70 + 4 * 28); // "。" has little ink: the fifth character is the last wide one
    EXPECT_LE(text.right, 70 + 6 * 28);

    // The second page goes on on the same line, the last two characters in red.
    const e2e::Shot second = e2e::readPng(s.file("second.png"));
    ASSERT_EQ(second.width, 800);
    int reddish = 0;
    for (int32_t y = 432; y < 462; ++y)
        for (int32_t x = 70 + 9 * 28; x < 70 + 11 * 28; ++x) {
            const e2e::Rgb c = second.at(x, y);
            reddish += c.r > 200 && c.g < 60 && c.b < 60;
        }
    EXPECT_GT(reddish, 40);
    EXPECT_TRUE(bright(second, 200, 0, 0, 800, 420).empty());
}

} // namespace
