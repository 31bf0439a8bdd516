// The name entry in the engine as it ships: SYSTEM inputname and NAMEENTRY played by vnplay
// headless, the names typed as the automation types them (the input method's path), kept
// in global variables, written to save.dat and shown in the message text.
#include "E2eSupport.h"
#include "ScreenshotSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using e2e::Scratch;

namespace {

void writeGame(const Scratch& s, const std::string& script) {
    s.writeGameText("game/game.ini",
                    "[設定]\nname\t=\tnamerun\ntitle\t=\t名字\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript=script\n[メッセージ]\nfontSize=28\n");
    s.writeGameText("game/TEXTBOX.INI",
                    "[BOX0]\nBoxLeft=40\nBoxtop=400\nBoxWidth=720\nBoxHeight=180\n"
                    "MarginLeft=30\nMarginTop=20\nMarginRight=30\nMarginBottom=20\n");
    s.writeGameText("game/script/start.txt", script);
    e2e::useFastText(s, "namerun");
}

struct Played {
    e2e::Outcome outcome;
    std::vector<std::string> trace;
};

Played play(const Scratch& s, const std::string& acts) {
    s.write("acts", acts);
    Played p;
    p.outcome = e2e::runVnplay(
        {"--headless", "--autoplay", s.file("acts"), "--trace", s.file("trace"), s.file("game")},
        s.file("err"));
    p.trace = e2e::lines(e2e::readFile(s.file("trace")));
    return p;
}

// The trace lines of one kind, in order.
std::vector<std::string> only(const std::vector<std::string>& trace,
                              const std::vector<std::string>& kinds) {
    std::vector<std::string> out;
    for (const std::string& line : trace)
        for (const std::string& kind : kinds)
            if (line.rfind(kind + "\t", 0) == 0)
                out.push_back(line);
    return out;
}

int brightPixels(const e2e::Shot& shot) {
    int n = 0;
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x) {
            const e2e::Rgb c = shot.at(x, y);
            n += std::max({c.r, c.g, c.b}) > 200;
        }
    return n;
}

// Where two shots of one size differ: the rectangle "left top right bottom", "" when they
// show the same. The same text on two pages comes out identical, pixel for pixel.
std::string difference(const e2e::Shot& a, const e2e::Shot& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes differ";
    int32_t left = a.width, top = a.height, right = -1, bottom = -1;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const e2e::Rgb p = a.at(x, y), q = b.at(x, y);
            if (p != q) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
        }
    if (right < 0)
        return "";
    return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
           std::to_string(bottom);
}

} // namespace

// SYSTEM inputname, then a page showing "{@2}{@1}" and a page with the expected names written
// out: the two screenshots are the same picture.
TEST(NameEntryRun, InputNameStoresWhatThePlayerLeftAndTheTextShowsIt) {
    struct Case {
        const char* what;
        const char* acts;
        const char* given;  // "@1"
        const char* family; // "@2"
        const char* endCode;
    };
    const Case cases[] = {
        {"a Chinese name", "control 1006\ntype 张\ncontrol 1007\ntype 小明\ncontrol 1\n", "小明",
         "张", "1"},
        {"a given name of 7 bytes, refused past 6", "control 1007\ntype abcdefg\ncontrol 1\n",
         "abcdef", "Ibiku", "1"},
        {"the default button after typing",
         "type 张\ncontrol 1007\ntype 小明\ncontrol 1008\ncontrol 1\n", "Tomaru", "Ibiku", "1"},
        {"Escape after typing", "type 张\ncontrol 1007\ntype 小明\nkey Escape\n", "Tomaru", "Ibiku",
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        writeGame(s, std::string("<SYSTEM cmd=\"1\" value=\"inputname\">\n{@2}{@1}<P>\n") +
                         c.family + c.given + "<P>\n");
        const Played p =
            play(s, std::string(c.acts) +
                        "screenshot shown.png\nclick\nscreenshot written.png\nclick\n");
        EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
        EXPECT_EQ(only(p.trace, {"dialog", "dialog-end", "var"}),
                  (std::vector<std::string>{
                      "dialog\t113\t请输入姓名", "dialog-end\t113\t" + std::string(c.endCode),
                      "var\t@1\t\t1", "var\t@1\t" + std::string(c.given) + "\t1", "var\t@2\t\t1",
                      "var\t@2\t" + std::string(c.family) + "\t1"}))
            << e2e::join(p.trace);
        const e2e::Shot shown = e2e::readPng(s.file("shown.png"));
        const e2e::Shot written = e2e::readPng(s.file("written.png"));
        ASSERT_EQ(shown.width, 800);
        EXPECT_GT(brightPixels(shown), 100);
        EXPECT_EQ(difference(shown, written), "")
            << "the names on screen differ from the text written out";
    }
}

// NAMEENTRY: the defaults offered only while both variables are empty, the names kept in
// save.dat for the next start, and names that cannot be variables left alone.
TEST(NameEntryRun, NameEntryOffersItsDefaultsOnlyWhenBothNamesAreEmpty) {
    Scratch s;
    writeGame(
        s,
        "<NAMEENTRY name1=\"sei\" name2=\"mei\" def1=\"王\" def2=\"小红\">\n{sei}{mei}<P>\n"
        "<NAMEENTRY name1=\"sei\" name2=\"mei\" def1=\"X\" def2=\"Y\">\n{sei}{mei}<P>\n王雷<P>\n");
    Played p =
        play(s, "key Escape\nclick\ncontrol 1007\ntype 雷\ncontrol 1\nscreenshot shown.png\nclick\n"
                "screenshot written.png\nclick\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
    EXPECT_EQ(only(p.trace, {"dialog-end", "var"}),
              (std::vector<std::string>{
                  "var\tsei\t\t1", "var\tmei\t\t1", "var\tsei\t王\t1", "var\tmei\t小红\t1",
                  "dialog-end\t113\t2", "var\tsei\t王\t1", "var\tmei\t小红\t1",
                  "dialog-end\t113\t1", "var\tsei\t王\t1", "var\tmei\t雷\t1"}))
        << e2e::join(p.trace);
    EXPECT_EQ(difference(e2e::readPng(s.file("shown.png")), e2e::readPng(s.file("written.png"))),
              "");

    // The next start reads the names from save.dat: the dialog opens with them.
    writeGame(s, "<NAMEENTRY name1=\"sei\" name2=\"mei\" def1=\"X\" def2=\"Y\">\n");
    p = play(s, "control 1\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
    EXPECT_EQ(only(p.trace, {"dialog-end", "var"}),
              (std::vector<std::string>{"var\tsei\t王\t1", "var\tmei\t雷\t1", "dialog-end\t113\t1",
                                        "var\tsei\t王\t1", "var\tmei\t雷\t1"}))
        << e2e::join(p.trace);
}

TEST(NameEntryRun, NamesThatCannotBeVariablesAreLeftAlone) {
    Scratch s;
    // "{who}" names the variable its value names; "" and names with a brace are no variables.
    writeGame(s, "<CALC work=\"who\" operator=\"+$hero\">\n"
                 "<NAMEENTRY name1=\"{who}\" name2=\"\" def1=\"勇者\">\n"
                 "<NAMEENTRY name2=\"x}y\">\n"
                 "<NAMEENTRY name1=\"a{b\" name2=\"mei\" def2=\"甲\">\n");
    const Played p = play(s, "control 1\ncontrol 1\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
    EXPECT_EQ(only(p.trace, {"dialog-end", "var"}),
              (std::vector<std::string>{"var\twho\t\t0", "var\twho\thero\t0", "var\thero\t\t1",
                                        "var\thero\t勇者\t1", "dialog-end\t113\t1",
                                        "var\thero\t勇者\t1", "var\tmei\t\t1", "var\tmei\t甲\t1",
                                        "dialog-end\t113\t1", "var\tmei\t甲\t1"}))
        << e2e::join(p.trace);
    EXPECT_NE(p.outcome.errors.find("NAMEENTRY"), std::string::npos) << p.outcome.errors;
}

// The player quits while the dialog is open: the names stay as they were, in the game and
// in save.dat.
TEST(NameEntryRun, QuittingFromTheDialogStoresNoName) {
    Scratch s;
    writeGame(s, "<SYSTEM cmd=\"1\" value=\"inputname\">\n{@2}{@1}<P>\n");
    const Played p = play(s, "type 张\nquit\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
    ASSERT_FALSE(p.trace.empty());
    EXPECT_EQ(p.trace.back(), "end\tquit") << e2e::join(p.trace);
    EXPECT_EQ(only(p.trace, {"dialog", "var"}), std::vector<std::string>{"dialog\t113\t请输入姓名"})
        << e2e::join(p.trace);
}
