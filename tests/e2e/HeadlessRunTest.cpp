// The engine in-process under --headless --autoplay --trace, with a stand-in for the script
// interpreter: a game of two text lines, each ending in a click wait.
#include "E2eSupport.h"

#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Run.h"
#include "platform/Clock.h"
#include "vn/Run.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>

using e2e::Scratch;

namespace {

// What the stand-in does: paint the screen one colour when the screen starts, then wait
// for the player once per text line.
std::atomic<int> g_lines{2};
std::atomic<bool> g_busy{false};

void attachTwoLineGame(OCGame& game) {
    game.hooks.graphics.startScreen = [](platform::Surface& back, platform::PresentTarget& window) {
        for (int32_t y = 0; y < back.height(); ++y) {
            uint8_t* row = back.rowFromTop(y);
            for (int32_t x = 0; x < back.width(); ++x) {
                row[x * 3 + 0] = 40;  // blue
                row[x * 3 + 1] = 90;  // green
                row[x * 3 + 2] = 160; // red
            }
        }
        window.presentRect(back, {0, 0, back.width(), back.height()});
    };
    auto line = std::make_shared<int>(0);
    game.hooks.runtime.step = [&game, line] {
        if (g_busy) { // a script that never waits for the player
            platform::sleepMs(20);
            return true;
        }
        if (*line >= g_lines)
            return false;
        ++*line;
        report::emit("text", {std::to_string(*line)});
        game.selectionWait(false, false, true, "click");
        return true;
    };
}

e2e::InProcessRun play(const Scratch& s, const std::string& acts) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\ttwolines\ntitle\t=\t二行\nstart\t=\tstart.txt\n");
    e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachTwoLineGame);
    EXPECT_EQ(run.launchResult, 0);
    return run;
}

} // namespace

TEST(HeadlessRun, TwoLineGameClicksTakesAScreenshotAndQuits) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "click   # the first line\nscreenshot shot.png\nquit\n");
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"text\t1", "wait\tclick", "input\tclick", "text\t2", "wait\tclick",
                                                 "input\tscreenshot shot.png", "input\tquit",
                                                 "box\t是否要退出游戏返回操作系统？\tyes", "end\tquit"}));
    QImage shot(QString::fromStdString(s.file("shot.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    EXPECT_EQ(shot.pixel(400, 300), qRgb(160, 90, 40));
}

TEST(HeadlessRun, PopupMenuAndItsQuestionAnsweredFromTheQueue) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "answer yes\nrclick 10 20\nmenu 40018\n");
    EXPECT_EQ(r.status, 0) << r.message;
    // Without an automatic save the popup greys "back to the last choice": bit 6 of the mask.
    const std::vector<std::string> expected{"text\t1",          "wait\tclick",
                                            "input\trclick 10 20", "mask\t00000040", "wait\tmenu",
                                            "input\tmenu 40018",   "wait\tmenu",
                                            "box\t是否要退出游戏返回操作系统？\tyes", "end\tquit"};
    EXPECT_EQ(r.trace, expected);
}

TEST(HeadlessRun, ScriptEndingBeforeTheActsAreUsedUpIsNoError) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "click\nclick\nclick\nclick\n");
    EXPECT_EQ(r.status, 0) << r.message;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back(), "end\tscript");
}

TEST(HeadlessRun, AnUnansweredBoxEndsTheRunQuotingIt) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "rclick 10 20\nmenu 40018\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.message.find("是否要退出游戏返回操作系统？"), std::string::npos) << r.message;
    EXPECT_EQ(r.trace.back(), "end\tbox");
}

TEST(HeadlessRun, AnActThatFindsNoWaitEndsTheRunNamingIt) {
    Scratch s;
    g_busy = true;
    const e2e::InProcessRun r = play(s, "sleep 10\nkey Ctrl+A\n");
    g_busy = false;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message, "autoplay line 2: no wait for the player within 10 s for \"key Ctrl+A\"");
    EXPECT_EQ(r.trace.back(), "end\tautoplay");
}

TEST(HeadlessRun, AHeadlessGameLeftWaitingWithNoActsEnds) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "click\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message, "headless run: the game waits for the player and no autoplay act is left");
    EXPECT_EQ(r.trace.back(), "end\tautoplay");
}
