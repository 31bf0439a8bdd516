// The system data between two runs of a game: what the first run read, the second skips
// over, and skipping stops at the first text the first run never reached.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using e2e::Scratch;

namespace {

void writeThreePageGame(const Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tthreepages\ntitle\t=\t三页\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", "第一页。<K>\n第二页。<K>\n第三页。<K>\n");
    e2e::useFastText(s, "threepages");
}

// The trace lines from the one equal to `from` on (empty when there is none).
std::vector<std::string> from(const std::vector<std::string>& trace, const std::string& line) {
    auto it = std::find(trace.begin(), trace.end(), line);
    return {it, trace.end()};
}

bool waitsBefore(const std::vector<std::string>& trace, const std::string& line) {
    for (const std::string& l : trace) {
        if (l == line)
            return false;
        if (l.rfind("wait\t", 0) == 0)
            return true;
    }
    return false;
}

TEST(SystemDataRun, TheSecondRunSkipsWhatTheFirstReadAndStopsAtNewText) {
    Scratch s;
    writeThreePageGame(s);
    // First run: the first page clicked away, the game closed at the second page's wait.
    s.write("first.acts", "click\nquit\n");
    const auto first = e2e::runVnplay({"--headless", "--autoplay", s.file("first.acts"), "--trace",
                                       s.file("first.trace"), s.file("game")},
                                      s.file("first.err"));
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    for (const char* name : {"save.dat", "sys01.dat", "sys02.dat"})
        EXPECT_TRUE(std::filesystem::is_regular_file(s.path() / "game" / "SAVE" / name)) << name;

    // Second run: skip (Ctrl+N, hold-skip) at the first page's wait.
    s.write("second.acts", "key Ctrl+N\nquit\n");
    const auto second = e2e::runVnplay({"--headless", "--autoplay", s.file("second.acts"), "--trace",
                                        s.file("second.trace"), s.file("game")},
                                       s.file("second.err"));
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("second.trace")));
    const std::vector<std::string> afterFirst = from(trace, "tag\tffff\t第二页。");
    ASSERT_FALSE(afterFirst.empty()) << e2e::join(trace);
    // The second page was read in the first run: no wait until the third page's text.
    EXPECT_FALSE(waitsBefore(afterFirst, "tag\tffff\t第三页。")) << e2e::join(trace);
    // The third page is new: skipping ends there and its K waits for the player.
    const std::vector<std::string> afterThird = from(trace, "tag\tffff\t第三页。");
    ASSERT_FALSE(afterThird.empty()) << e2e::join(trace);
    EXPECT_TRUE(waitsBefore(afterThird, "end\tquit")) << e2e::join(trace);
    EXPECT_EQ(trace.back(), "end\tquit");
}

} // namespace
