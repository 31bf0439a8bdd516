// Games with missing, damaged and garbled files, played by vnplay as it ships: what is
// missing leaves the game playing, what is damaged is reported in the error box, and
// nothing crashes.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using e2e::Scratch;

namespace {

void writeBoxGame(const Scratch& s, const std::string& script) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tdamaged\nstart\t=\tstart.txt\n");
    s.writeGameText("game/TEXTBOX.INI", "[BOX0]\nBoxLeft\t=\t20\nBoxtop\t=\t420\nBoxWidth\t=\t760\nBoxHeight\t=\t170\n"
                                        "MarginLeft\t=\t30\nMarginTop\t=\t20\nMarginRight\t=\t30\nMarginBottom\t=\t10\n");
    s.writeGameText("game/script/start.txt", script);
}

bool has(const std::vector<std::string>& trace, const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

} // namespace

TEST(DamagedGame, MissingPicturesLeaveABlackScreenAndTheGamePlaying) {
    Scratch s;
    writeBoxGame(s, "<BACKGROUND src=\"#FF0000\">\n<WIPE effect=\"fade\" time=\"2\">\n"
                    "<BACKGROUND src=\"nosuch\">\n<BUSTUP name=\"ghost\" body=\"body\" align=\"center\">\n"
                    "<GLASS num=\"1\" src=\"nothere\">\n<WIPE effect=\"norule\" time=\"2\">\n"
                    "还在。<K>\n");
    s.write("acts.txt", "screenshot shot.png\nquit\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    EXPECT_TRUE(has(trace, "bg\tnosuch")) << e2e::join(trace);
    EXPECT_TRUE(has(trace, "tag\tffff\t还在。"));
    EXPECT_EQ(trace.back(), "end\tquit");
    // The red screen gave way to black: the missing background; no character, no glass.
    const QImage shot(QString::fromStdString(s.file("shot.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    EXPECT_EQ(e2e::countNear(shot, QRect(0, 0, 800, 410), Qt::black, 0), 800 * 410);
}

TEST(DamagedGame, ACutPictureIsReportedInTheErrorBox) {
    Scratch s;
    writeBoxGame(s, "<BACKGROUND src=\"cut\">\n<WIPE effect=\"fade\" time=\"2\">\n看不见。<K>\n");
    // The first 40 bytes of a real PNG: the signature and a header, then nothing.
    const std::string png = e2e::readFile(e2e::demoDir() + "/cg/bg_night.png");
    ASSERT_GT(png.size(), 40u);
    s.write("game/cg/cut.png", png.substr(0, 40));
    s.write("acts.txt", "answer ok\nclick\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_LT(o.exitCode, 128) << "vnplay died of a signal";
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    bool reported = false;
    for (const std::string& line : trace)
        reported = reported || (line.rfind("box\t", 0) == 0 && line.find("ＣＧ文件夹的格式") != std::string::npos);
    EXPECT_TRUE(reported) << e2e::join(trace);
}

// Bytes that are no script at all: unbalanced brackets, lone lead bytes, NULs, quotes.
TEST(DamagedGame, AGarbledScriptPlaysWithoutCrashing) {
    Scratch s;
    std::mt19937 random(20261221);
    std::string bytes;
    const char* pieces[] = {"<", ">", "\"", "{", "}", "<K>", "<P>", "<WIPE effect=\"", "<BUSTUP name=", "\r\n", "\x81",
                            "\xfe", "<FONT size=\"-99999999999\">", "<R text=\"", "</R>"};
    for (int i = 0; i < 3000; ++i) {
        if (random() % 3 == 0)
            bytes += pieces[random() % std::size(pieces)];
        else
            bytes += static_cast<char>(random() % 256);
    }
    bytes.push_back('\0');
    writeBoxGame(s, "");
    s.write("game/script/start.txt", bytes);
    e2e::useFastText(s, "damaged");
    std::string acts = "answer ok\nanswer ok\nanswer ok\n";
    for (int i = 0; i < 200; ++i)
        acts += "click\n";
    s.write("acts.txt", acts);
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_LT(o.exitCode, 128) << "vnplay died of a signal\n" << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().rfind("end\t", 0), 0u) << trace.back();
    std::printf("the garbled script ended with \"%s\"\n", trace.back().c_str());
}
