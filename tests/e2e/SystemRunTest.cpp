// SYSTEM in a game played headless: the menu mask blocking and freeing the save screen's
// accelerator with a mask line each time, the screen written as wall.bmp into the pictures
// folder when no desktop portal answers, a program of the game folder started and one
// outside it refused, a bad web address refused, and extraCG asked with its question.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

using e2e::Scratch;

namespace {

size_t indexOf(const std::vector<std::string>& trace, const std::string& line, size_t from = 0) {
    auto it = std::find(trace.begin() + static_cast<std::ptrdiff_t>(std::min(from, trace.size())), trace.end(), line);
    return static_cast<size_t>(it - trace.begin());
}

// An environment variable set for the test's life, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

void writeProgram(const Scratch& s, const std::string& name, const std::string& body) {
    s.write(name, "#!/bin/sh\n" + body);
    ::chmod(s.file(name).c_str(), 0755);
}

} // namespace

TEST(SystemRun, MaskWallExecUrlAndQuestionInAPlayedGame) {
    Scratch s;
    // No session bus, so no desktop portal; the pictures folder falls back to ~/Pictures.
    const ScopedEnv home("HOME", s.file("home"));
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + s.file("no-bus"));
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tsystemrun\ntitle\t=\t系统\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"#204060\">\n<WIPE effect=\"fade\" time=\"1\">\n"
                    "<SYSTEM menu=\"#2\">\n"
                    "第一页。<K>\n"
                    "<SYSTEM menu=\"#0\">\n"
                    "第二页。<K>\n"
                    "<SYSTEM cmd=\"1\" value=\"wall\">\n"
                    "<SYSTEM cmd=\"1\" value=\"exec\" exec=\"tools\\mark.sh\">\n"
                    "<SYSTEM cmd=\"1\" value=\"exec\" exec=\"..\\outside.sh\">\n"
                    "<SYSTEM cmd=\"1\" value=\"url\" url=\"example.org/a b\">\n"
                    "<SYSTEM cmd=\"1\" value=\"extraCG\" message=\"特别版？\">\n"
                    "第三页。<K>\n");
    writeProgram(s, "game/tools/mark.sh", "echo ran > ran.txt\n");
    writeProgram(s, "outside.sh", "echo ran > outside.txt\n");
    e2e::useFastText(s, "systemrun");
    // Ctrl+S on the first page is blocked by the mask; on the second it opens the save
    // screen, which Escape closes.
    s.write("acts", "answer yes\nkey Ctrl+S\nclick\nkey Ctrl+S\nkey Escape\nclick\nquit\n");
    const e2e::Outcome outcome =
        e2e::runVnplay({"--headless", "--autoplay", s.file("acts"), "--trace", s.file("trace"), s.file("game")},
                       s.file("err"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));

    const size_t masked = indexOf(trace, "mask\t00000002");
    const size_t freed = indexOf(trace, "mask\t00000000", masked);
    const size_t saveScreen = indexOf(trace, "dialog\t112\tSave");
    ASSERT_LT(masked, trace.size()) << e2e::join(trace);
    ASSERT_LT(freed, trace.size()) << e2e::join(trace);
    EXPECT_GT(saveScreen, freed) << e2e::join(trace); // not while the mask blocked it
    EXPECT_LT(saveScreen, trace.size()) << e2e::join(trace);

    const std::string wall = e2e::readFile(s.file("home/Pictures/wall.bmp"));
    // The 800 x 600 screen as a 24-bit bitmap: headers, four zero bytes, rows bottom-up,
    // blue-green-red; the middle of the screen is the background #204060.
    ASSERT_EQ(wall.size(), 54u + 4u + 800u * 600u * 3u);
    EXPECT_EQ(wall.substr(0, 2), "BM");
    EXPECT_EQ(wall.substr(58 + (599 - 300) * 2400 + 400 * 3, 3), "\x60\x40\x20");
    const auto wallLine = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("wall\t", 0) == 0; });
    ASSERT_NE(wallLine, trace.end());
    EXPECT_NE(wallLine->find("wall.bmp\twallpaper not set: no desktop portal"), std::string::npos) << *wallLine;

    EXPECT_TRUE(std::filesystem::exists(s.path() / "game/tools/ran.txt"));
    EXPECT_FALSE(std::filesystem::exists(s.path() / "outside.txt"));
    EXPECT_LT(indexOf(trace, "exec\ttools\\\\mark.sh\tended"), trace.size()) << e2e::join(trace);
    EXPECT_LT(indexOf(trace, "exec\t..\\\\outside.sh\tnot run: the name climbs out of its folder with \"..\""),
              trace.size());
    EXPECT_NE(outcome.errors.find("outside.sh"), std::string::npos) << outcome.errors;
    EXPECT_LT(indexOf(trace, "url\texample.org/a b\tnot opened: empty, or holds a space or a control character"),
              trace.size());
    EXPECT_LT(indexOf(trace, "box\t特别版？\tyes"), trace.size()) << e2e::join(trace);
    // The answer is kept in the settings store.
    const std::string settings = e2e::readFile(s.file("config/korvane/systemrun.ini"));
    EXPECT_NE(settings.find("ExtraCG=1"), std::string::npos) << settings;
}
