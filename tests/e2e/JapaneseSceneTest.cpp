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

TEST(JapaneseScene, WithoutACodePageOptionTheGameFilesDecideIt) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string game;
        const char* firstLine; // of the trace
        const char* said;      // on stderr, or null when nothing may be said
    };
    const std::string ja = std::string(VN_BINARY_DIR) + "/demo-ja";
    const Case cases[] = {
        {"Japanese, found", {}, ja, "codepage\t932\tauto", "vnplay: code page 932 (Shift-JIS, Japanese) found from the game's files"},
        {"Japanese, given", {"--codepage", "932"}, ja, "title\tscript\\\\start.txt", nullptr},
        {"Chinese, found", {}, e2e::demoDir(), "codepage\t936\tauto", "vnplay: code page 936 (GBK, Chinese) found from the game's files"},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.write("acts.txt", "quit\n");
        std::vector<std::string> args{"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.game);
        const auto o = e2e::runVnplay(args, s.file("err"));
        EXPECT_EQ(o.exitCode, 0) << c.what << "\n" << o.errors;
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        ASSERT_FALSE(trace.empty()) << c.what;
        EXPECT_EQ(trace.front(), c.firstLine) << c.what;
        if (c.said)
            EXPECT_NE(o.errors.find(c.said), std::string::npos) << c.what << "\n" << o.errors;
        else
            EXPECT_EQ(o.errors.find("code page"), std::string::npos) << c.what << "\n" << o.errors;
    }
}

// Without font.ini and without --codepage, the Japanese scene looks exactly as with its
// font.ini (FONT_charset 128 and a Japanese gothic face): fontshim keeps the Japanese
// character set and picks the Japanese face by itself under code page 932.
TEST(JapaneseScene, WithoutFontIniTheTextIsDrawnInAJapaneseFace) {
    namespace fs = std::filesystem;
    Scratch s;
    e2e::useFastText(s, "vndemo-ja");
    const fs::path ja = fs::path(VN_BINARY_DIR) / "demo-ja";
    ASSERT_TRUE(fs::exists(ja / "font.ini"));
    const fs::path bare = s.path() / "bare";
    fs::create_directories(bare);
    for (const auto& entry : fs::directory_iterator(ja)) {
        const std::string name = entry.path().filename().string();
        if (name != "font.ini" && name != "SAVE")
            fs::create_symlink(entry.path(), bare / name);
    }
    s.write("with.acts", "screenshot with.png\nquit\n");
    s.write("bare.acts", "screenshot bare.png\nquit\n");
    const auto with = e2e::runVnplay({"--headless", "--codepage", "932", "--autoplay", s.file("with.acts"), ja.string()},
                                     s.file("err1"));
    const auto without = e2e::runVnplay({"--headless", "--autoplay", s.file("bare.acts"), bare.string()}, s.file("err2"));
    EXPECT_EQ(with.exitCode, 0) << with.errors;
    EXPECT_EQ(without.exitCode, 0) << without.errors;
    const QImage reference(QString::fromStdString(s.file("with.png")));
    const QImage shot(QString::fromStdString(s.file("bare.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    ASSERT_EQ(reference.size(), QSize(800, 600));
    EXPECT_GT(e2e::countNear(shot, QRect(56, 450, 400, 30), Qt::white, 8), 40) << "no text in the box";
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), reference.convertToFormat(QImage::Format_RGB32))
        << "the text differs from the one drawn with font.ini";
}
