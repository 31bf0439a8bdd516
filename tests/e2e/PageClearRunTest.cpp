// A page end clears the message box: the page that follows looks exactly as it would had it
// been the first page shown, with nothing of the earlier page's strokes left under it.
#include "E2eSupport.h"
#include "ScreenshotSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using e2e::Scratch;

namespace {

void writeGame(const Scratch& s, const std::string& script) {
    s.writeGameText("game/game.ini",
                    "[設定]\nname\t=\tpageclear\ntitle\t=\t翻页\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript=script\n[メッセージ]\nfontSize=28\n");
    s.writeGameText("game/TEXTBOX.INI",
                    "[BOX0]\nBoxLeft=40\nBoxtop=400\nBoxWidth=720\nBoxHeight=180\n"
                    "MarginLeft=30\nMarginTop=20\nMarginRight=30\nMarginBottom=20\n");
    s.writeGameText("game/script/start.txt", script);
}

// The screenshot taken at the wait after `clicks` page ends.
e2e::Shot shotAfter(const std::string& script, int clicks, const std::string& settings) {
    Scratch s;
    writeGame(s, script);
    s.write("config/korvane/pageclear.ini", settings);
    std::string acts;
    for (int i = 0; i < clicks; ++i)
        acts += "click\n";
    acts += "screenshot page.png\nclick\n";
    s.write("acts", acts);
    const e2e::Outcome o = e2e::runVnplay(
        {"--headless", "--autoplay", s.file("acts"), "--trace", s.file("trace"), s.file("game")},
        s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    return e2e::readPng(s.file("page.png"));
}

// The pixels where two shots differ, the largest difference of a channel and where the
// first difference is, "" when they are the same.
std::string difference(const e2e::Shot& a, const e2e::Shot& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return "sizes differ";
    int count = 0, largest = 0;
    int32_t firstX = -1, firstY = -1;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const e2e::Rgb p = a.at(x, y), q = b.at(x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (d == 0)
                continue;
            if (count++ == 0)
                firstX = x, firstY = y;
            largest = std::max(largest, d);
        }
    if (count == 0)
        return "";
    return std::to_string(count) + " pixels, up to " + std::to_string(largest) +
           " levels, first at " + std::to_string(firstX) + ", " + std::to_string(firstY);
}

} // namespace

TEST(PageClearRun, TheNextPageShowsNothingOfThePreviousOne) {
    const std::string dense = "王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷王雷";
    const std::string next = "小明走进房间，看见了他。";
    struct Case {
        const char* what;
        std::string before; // the pages that come first
        int pageEnds;       // how many of them
        const char* settings;
    };
    const Case cases[] = {
        {"a P tag, text at once", dense + "<P>", 1, "[General]\nMessageSpeed=0\n"},
        {"a P tag, text one by one", dense + "<P>", 1, "[General]\nMessageSpeed=1\n"},
        {"a double line break", dense + "\n\n", 1, "[General]\nMessageSpeed=1\n"},
        {"two dense pages", dense + "<P>" + dense + "<P>", 2, "[General]\nMessageSpeed=1\n"},
        {"antialiasing off", dense + "<P>", 1, "[General]\nMessageSpeed=1\nAntialiasing=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::Shot alone = shotAfter(next + "<P>\n", 0, c.settings);
        const e2e::Shot after = shotAfter(c.before + next + "<P>\n", c.pageEnds, c.settings);
        ASSERT_EQ(alone.width, 800);
        // The page is really there: bright text pixels inside the box.
        int bright = 0;
        for (int32_t y = 420; y < 560; ++y)
            for (int32_t x = 70; x < 730; ++x) {
                const e2e::Rgb p = alone.at(x, y);
                bright += std::max({p.r, p.g, p.b}) > 200;
            }
        EXPECT_GT(bright, 200);
        EXPECT_EQ(difference(after, alone), "");
    }
}
