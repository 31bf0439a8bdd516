// The capture act in vnplay runs of small games: a blind caught in its middle, and the
// captures a run cannot serve, which end it with a non-zero status and a message.
#include "E2eSupport.h"
#include "ScreenshotSupport.h"

#include <gtest/gtest.h>

using e2e::Rgb;
using e2e::Scratch;

namespace {

void writeGame(const Scratch& s, const std::string& script) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tcapture\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", script);
}

} // namespace

// The blind copies the rows y mod 7 <= level / 7 of the new screen, and lower levels copy
// fewer of them, so at step 14 (level 28) rows 0 to 4 of every seven are the new blue and
// rows 5 and 6 still the old red: exactly, whichever steps before it were dropped.
TEST(CaptureRun, ABlindCaughtInItsMiddleShowsBothScreensRowByRow) {
    Scratch s;
    writeGame(s, "<BACKGROUND src=\"#FF0000\">\n<WIPE>\n<K>\n"
                 "<BACKGROUND src=\"#0000FF\">\n<WIPE effect=\"blind\" time=\"3\">\n<K>\n");
    // The screenshot is delivered at the first wait, after the first WIPE: the capture is
    // armed for the blind.
    s.write("acts.txt", "screenshot before.png\ncapture transition 14 shots/blind 14.png\nclick\nquit\n");
    std::filesystem::create_directories(s.path() / "shots");
    const e2e::Outcome o = e2e::runVnplay(
        {"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"), s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    const e2e::Shot shot = e2e::readPng(s.file("shots/blind 14.png"));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    const Rgb red{0xFF, 0, 0}, blue{0, 0, 0xFF};
    for (int y = 0; y < 600; y += 3) {
        for (int x : {0, 399, 799})
            ASSERT_EQ(shot.at(x, y), y % 7 <= 4 ? blue : red) << x << ", " << y;
    }
    // The capture is kept out of the trace: where it would fall depends on the scheduler.
    const std::string trace = e2e::readFile(s.file("trace"));
    EXPECT_EQ(trace.find("capture"), std::string::npos) << trace;
}

TEST(CaptureRun, ACaptureTheRunCannotServeEndsItNonZeroWithAMessage) {
    struct Case {
        const char* what;
        const char* script;
        const char* acts;
        const char* message;
    };
    const Case cases[] = {
        {"no transition comes after it", "<BACKGROUND src=\"#FF0000\">\n<WIPE>\n<K>\n",
         "screenshot a.png\ncapture transition 3 b.png\nclick\n",
         "autoplay line 2: capture transition 3 b.png: still armed when the run ended (no transition came after it)"},
        {"a step beyond the transition's", "<BACKGROUND src=\"#FF0000\">\n<WIPE effect=\"fade\" time=\"1\">\n<K>\n",
         "capture transition 129 b.png\nclick\n",
         "autoplay line 1: capture transition 129 b.png: the transition \"fade\" has 129 steps (0 to 128)"},
        {"a transition without steps", "<BACKGROUND src=\"#FF0000\">\n<WIPE effect=\"over\">\n<K>\n",
         "capture transition 0 b.png\nclick\n",
         "autoplay line 1: capture transition 0 b.png: the transition \"over\" has 0 steps"},
        {"a file it cannot write", "<BACKGROUND src=\"#FF0000\">\n<WIPE effect=\"fade\" time=\"1\">\n<K>\n",
         "capture transition 5 no/such/folder/b.png\nclick\n", "cannot write the capture "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        writeGame(s, c.script);
        s.write("acts.txt", c.acts);
        const e2e::Outcome o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")},
                                              s.file("err"));
        EXPECT_EQ(o.exitCode, 1) << o.errors;
        EXPECT_NE(o.errors.find(c.message), std::string::npos) << o.errors;
        EXPECT_FALSE(std::filesystem::exists(s.file("b.png")));
    }
}
