// The Japanese scene of the sample game (build/default/demo-ja, Shift-JIS text) played with
// --codepage 932 and font.ini's FONT_charset 128: its text must reach the trace as the
// Japanese it is, and be drawn in the box.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include <QImage>

#include <gtest/gtest.h>

using e2e::Scratch;

TEST(JapaneseScene, PlaysUnderCodePage932WithItsTextDecodedAndDrawn) {
    Scratch s;
    e2e::useFastText(s, "vndemo-ja");
    s.write("acts.txt", "screenshot ja1.png\nclick\nscreenshot ja2.png\nclick\nquit\n");
    const auto o = e2e::runVnplay({"--headless", "--codepage", "932", "--autoplay", s.file("acts.txt"), "--trace",
                                   s.file("trace"), std::string(VN_BINARY_DIR) + "/demo-ja"},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    auto has = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) != trace.end(); };
    EXPECT_TRUE(has("tag\tffff\t夜の庭に、")) << e2e::join(trace);
    EXPECT_TRUE(has("tag\t3007\t<R text=\"ほし\">"));
    EXPECT_TRUE(has("var\tnamae\t旅の人\t0"));
    EXPECT_TRUE(has("tag\tffff\t「こんばんは、{namae}さん。ようこそ"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "end\tquit");

    // White glyphs in the first line of box 0's text area.
    const QImage shot(QString::fromStdString(s.file("ja1.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    EXPECT_GT(e2e::countNear(shot, QRect(56, 450, 400, 30), Qt::white, 8), 40);
}
