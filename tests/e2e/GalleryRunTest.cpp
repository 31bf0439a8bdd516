// The picture gallery and the ending roll in games played headless by vnplay: the gallery's
// pages, thumbnails offered as choices, a wide picture scrolled to its right edge, its
// completion digits, and the way out through the script's choice; the credits caught at a
// step of the roll, where they stand one pixel higher each step.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include "graphics/MaskedPicture.h"
#include "resource/image/PictureLoader.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using e2e::describe;
using e2e::Scratch;

namespace {

// Windows colour values: red in the low byte.
constexpr uint32_t Red = 0x0000E0;
constexpr uint32_t Green = 0x00E000;
constexpr uint32_t Blue = 0xE00000;

void writeBands(const std::string& path, int32_t w, const std::vector<std::pair<int32_t, uint32_t>>& bands,
                bool vertical = false) {
    int32_t total = 0;
    for (const auto& b : bands)
        total += b.first;
    graphics::MaskedPicture p;
    ASSERT_TRUE(vertical ? p.create(total, w, 24) : p.create(w, total, 24));
    int32_t at = 0;
    for (const auto& [size, colour] : bands) {
        p.fill(vertical ? platform::Rect{at, 0, at + size, w} : platform::Rect{0, at, w, at + size}, colour);
        at += size;
    }
    // Written as host bytes: the engine's own writer would read the path as code-page text.
    const std::vector<uint8_t> png = resource::image::encodePng(p);
    ASSERT_FALSE(png.empty()) << path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
}

void writeSolid(const std::string& path, int32_t w, int32_t h, uint32_t colour) { writeBands(path, w, {{h, colour}}); }

size_t indexOf(const std::vector<std::string>& trace, const std::string& line) {
    return static_cast<size_t>(std::find(trace.begin(), trace.end(), line) - trace.begin());
}

struct Played {
    e2e::Outcome outcome;
    std::vector<std::string> trace;
};

Played play(const Scratch& s, const std::string& acts) {
    s.write("play.acts", acts);
    Played p;
    p.outcome = e2e::runVnplay({"--headless", "--autoplay", s.file("play.acts"), "--trace", s.file("trace"),
                                s.file("game")},
                               s.file("err"));
    p.trace = e2e::lines(e2e::readFile(s.file("trace")));
    return p;
}


// The lines of want in the trace, in that order (others between them).
std::string missingInOrder(const std::vector<std::string>& trace, const std::vector<std::string>& want) {
    size_t at = 0;
    for (const std::string& line : want) {
        while (at < trace.size() && trace[at] != line)
            ++at;
        if (at == trace.size())
            return line;
        ++at;
    }
    return {};
}

} // namespace

TEST(GalleryRun, ThumbnailsPickAWidePictureThatScrollsThenTheScriptsChoiceLeaves) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tgalleryrun\ntitle\t=\t画廊\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nimage\t=\tcg\ndata\t=\tdata\n");
    // Three entries, two of them seen: 66 percent. "wide" (1280 wide, scroll code 1) is
    // green on its left 800 pixels and red on the 480 right of them.
    s.writeGameText("game/data/list.txt", "wide,1\nsecond\nunseen,3\n");
    writeBands(s.file("game/cg/wide.png"), 600, {{800, Green}, {480, Red}}, true);
    writeSolid(s.file("game/cg/second.png"), 800, 600, Blue);
    writeSolid(s.file("game/cg/mode/wide.png"), 100, 75, Red);
    writeSolid(s.file("game/cg/mode/second.png"), 100, 75, Green);
    for (int d = 0; d < 10; ++d) // digit d: a 10 x 16 picture of grey level 20 d
        writeSolid(s.file("game/cg/mode/na_0" + std::to_string(d) + ".png"), 10, 16, 0x010101u * (20 * d + 5));
    writeSolid(s.file("game/cg/mode/CG_number01.png"), 20, 20, 0xFFFFFF);
    writeSolid(s.file("game/cg/leave.png"), 120, 40, 0x808080); // three frames of 40
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"wide\">\n<WIPE effect=\"normal\" time=\"0\">\n"
                    "<BACKGROUND src=\"second\">\n<WIPE effect=\"normal\" time=\"0\">\n"
                    "<BACKGROUND src=\"#102030\">\n"
                    "<CHOICE file=\"leave\" type=\"0\" x=\"20\" y=\"540\" href=\"#out\">\n"
                    "<SYSTEM cmd=\"1\" value=\"cgmode\" list=\"list.txt\" nextfile=\"data\\next.png\" nextx=\"700\" "
                    "nexty=\"540\" backfile=\"data\\back.png\" backx=\"640\" backy=\"540\">\n"
                    "这一行不会被显示。<K>\n"
                    "<MARKER name=\"out\">\n"
                    "<CALC work=\"left\" operator=\"1\">\n");
    const Played p = play(s, "screenshot pages.png\n"
                             "pick 1\n"       // the first thumbnail: "wide", seen first
                             "screenshot scrolled.png\n"
                             "click\n"        // back to the page
                             "pick 0\n");     // the script's choice
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors << e2e::join(p.trace);
    const size_t page = indexOf(p.trace, "gallery\t1\t2\t3");
    ASSERT_LT(page, p.trace.size()) << e2e::join(p.trace);
    // The script's choice, then the two thumbnails in the order they were seen; the
    // placeholder and the hidden page buttons are not offered.
    EXPECT_EQ(p.trace[page + 1], "choice\t0\t0\t20\t540\t60\t580\t#out") << e2e::join(p.trace);
    EXPECT_EQ(p.trace[page + 2], "choice\t1\t0\t130\t90\t230\t165\twide");
    EXPECT_EQ(p.trace[page + 3], "choice\t2\t0\t240\t90\t340\t165\tsecond");
    EXPECT_EQ(p.trace[page + 4], "wait\tgallery");
    EXPECT_LT(indexOf(p.trace, "pick\t0\t#out"), p.trace.size());
    EXPECT_EQ(p.trace.back(), "end\tscript") << e2e::join(p.trace);

    const QImage pages(QString::fromStdString(s.file("pages.png")));
    ASSERT_EQ(pages.size(), QSize(800, 600));
    // The thumbnails at their slots, the placeholder slot (no picture) showing the background.
    EXPECT_TRUE(e2e::near(pages.pixelColor(180, 120), QColor(0xE0, 0, 0), 4)) << describe(pages.pixelColor(180, 120));
    EXPECT_TRUE(e2e::near(pages.pixelColor(290, 120), QColor(0, 0xE0, 0), 4)) << describe(pages.pixelColor(290, 120));
    EXPECT_EQ(pages.pixelColor(400, 120), QColor(0x10, 0x20, 0x30)) << describe(pages.pixelColor(400, 120));
    // "66" right-aligned (a masked layer is drawn at coverage 254 of 255) in the strip of three digit widths at (578, 564): empty, 6, 6.
    EXPECT_EQ(pages.pixelColor(583, 570), QColor(0x10, 0x20, 0x30)) << describe(pages.pixelColor(583, 570));
    EXPECT_TRUE(e2e::near(pages.pixelColor(593, 570), QColor(125, 125, 125), 2)) << describe(pages.pixelColor(593, 570));
    EXPECT_TRUE(e2e::near(pages.pixelColor(603, 570), QColor(125, 125, 125), 2)) << describe(pages.pixelColor(603, 570));
    EXPECT_EQ(pages.pixelColor(620, 75), QColor(255, 255, 255)) << describe(pages.pixelColor(620, 75));

    // Scrolled to its right edge: the red part fills the right of the screen, the green
    // shows only at the left, the gallery's layers hidden.
    const QImage scrolled(QString::fromStdString(s.file("scrolled.png")));
    ASSERT_EQ(scrolled.size(), QSize(800, 600));
    EXPECT_TRUE(e2e::near(scrolled.pixelColor(700, 300), QColor(0xE0, 0, 0), 4)) << describe(scrolled.pixelColor(700, 300));
    EXPECT_TRUE(e2e::near(scrolled.pixelColor(330, 300), QColor(0xE0, 0, 0), 4)) << describe(scrolled.pixelColor(330, 300));
    EXPECT_TRUE(e2e::near(scrolled.pixelColor(310, 300), QColor(0, 0xE0, 0), 4)) << describe(scrolled.pixelColor(310, 300));
    EXPECT_TRUE(e2e::near(scrolled.pixelColor(593, 570), QColor(0xE0, 0, 0), 4)) << describe(scrolled.pixelColor(593, 570));
}

TEST(GalleryRun, TwentyFiveEntriesThreeSeenTurnToASecondPageOfPlaceholdersAndBack) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tgallerypages\ntitle\t=\t画廊\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nimage\t=\tcg\ndata\t=\tdata\n");
    std::string list;
    for (int i = 0; i < 25; ++i)
        list += "cg" + std::to_string(10 + i) + "\n";
    s.writeGameText("game/data/list.txt", list);
    std::string script;
    for (const char* seen : {"cg30", "cg11", "cg20"}) {
        writeSolid(s.file(std::string("game/cg/") + seen + ".png"), 800, 600, Blue);
        script += std::string("<BACKGROUND src=\"") + seen + "\">\n<WIPE effect=\"normal\" time=\"0\">\n";
    }
    writeSolid(s.file("game/cg/leave.png"), 120, 40, 0x808080);
    writeSolid(s.file("game/data/next.png"), 120, 40, 0x00A0A0);
    writeSolid(s.file("game/data/back.png"), 120, 40, 0xA0A000);
    // The placeholder picture of the data folder: grey.
    writeSolid(s.file("game/data/サムネール未表示.png"), 100, 75, 0x505050);
    s.writeGameText("game/script/start.txt",
                    script + "<BACKGROUND src=\"#102030\">\n"
                             "<CHOICE file=\"leave\" type=\"0\" x=\"20\" y=\"540\" href=\"#out\">\n"
                             "<SYSTEM cmd=\"1\" value=\"cgmode\" list=\"list.txt\" nextfile=\"data\\next.png\" nextx=\"700\" "
                             "nexty=\"540\" backfile=\"data\\back.png\" backx=\"640\" backy=\"540\">\n"
                             "<MARKER name=\"out\">\n<CALC work=\"left\" operator=\"1\">\n");
    const Played p = play(s, "screenshot page1.png\npick 1\nscreenshot page2.png\npick 1\npick 0\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors << e2e::join(p.trace);
    // Page 1: the script's choice, next (the page is not the last), the three seen pictures in
    // the order they were seen; the 17 placeholders are not offered. Page 2 holds the five
    // placeholders left: only the choice and back. 3 of 25 is 12 %.
    EXPECT_EQ(missingInOrder(p.trace, {"gallery\t1\t3\t25", "choice\t0\t0\t20\t540\t60\t580\t#out",
                                       "choice\t1\t0\t700\t540\t740\t580\tdata\\\\next.png",
                                       "choice\t2\t0\t130\t90\t230\t165\tcg30", "choice\t3\t0\t240\t90\t340\t165\tcg11",
                                       "choice\t4\t0\t350\t90\t450\t165\tcg20", "wait\tgallery", "pick\t1\tdata\\\\next.png",
                                       "gallery\t2\t3\t25", "choice\t0\t0\t20\t540\t60\t580\t#out",
                                       "choice\t1\t0\t640\t540\t680\t580\tdata\\\\back.png", "wait\tgallery",
                                       "pick\t1\tdata\\\\back.png", "gallery\t1\t3\t25", "pick\t0\t#out", "end\tscript"}),
              "")
        << e2e::join(p.trace);
    const auto page2 = std::find(p.trace.begin(), p.trace.end(), "gallery\t2\t3\t25");
    ASSERT_NE(page2, p.trace.end());
    EXPECT_EQ(page2[3], "wait\tgallery") << e2e::join(p.trace); // nothing else offered
    // The placeholders (drawn at coverage 254 of 255): 17 on page 1 (slots 3 to 19), 5 on page 2 (slots 0 to 4).
    const QImage one(QString::fromStdString(s.file("page1.png")));
    const QImage two(QString::fromStdString(s.file("page2.png")));
    ASSERT_EQ(one.size(), QSize(800, 600));
    ASSERT_EQ(two.size(), QSize(800, 600));
    const QColor grey(0x50, 0x50, 0x50);
    int onOne = 0, onTwo = 0;
    for (int slot = 0; slot < 20; ++slot) {
        const int x = 130 + (slot % 5) * 110 + 50, y = 90 + (slot / 5) * 85 + 37;
        onOne += e2e::near(one.pixelColor(x, y), grey, 2) ? 1 : 0;
        onTwo += e2e::near(two.pixelColor(x, y), grey, 2) ? 1 : 0;
    }
    EXPECT_EQ(onOne, 17);
    EXPECT_EQ(onTwo, 5);
    EXPECT_TRUE(e2e::near(two.pixelColor(180, 127), grey, 2)) << describe(two.pixelColor(180, 127));
    EXPECT_EQ(two.pixelColor(180, 212), QColor(0x10, 0x20, 0x30)) << describe(two.pixelColor(180, 212));
}

TEST(GalleryRun, ExmodeShowsOnlyThePercentageUntilAJumpChoiceIsPicked) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\texmode\ntitle\t=\t画廊\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nimage\t=\tcg\ndata\t=\tdata\n");
    for (int d = 0; d < 10; ++d)
        writeSolid(s.file("game/cg/mode/na_0" + std::to_string(d) + ".png"), 10, 16, 0x010101u * (20 * d + 5));
    writeSolid(s.file("game/cg/leave.png"), 120, 40, 0x808080);
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"#102030\">\n"
                    "<CHOICE file=\"leave\" type=\"0\" x=\"20\" y=\"540\" href=\"#out\">\n"
                    "<SYSTEM cmd=\"1\" value=\"exmode\" count=\"1\" total=\"3\">\n"
                    "这一行不会被显示。<K>\n"
                    "<MARKER name=\"out\">\n<CALC work=\"left\" operator=\"1\">\n");
    const Played p = play(s, "screenshot percent.png\npick 0\n");
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors << e2e::join(p.trace);
    // The menu mask while it shows, the script's choice the only item, its jump.
    EXPECT_EQ(missingInOrder(p.trace, {"mask\t000000a2", "choice\t0\t0\t20\t540\t60\t580\t#out", "wait\tcompletion",
                                       "pick\t0\t#out", "mask\t00000000", "end\tscript"}),
              "")
        << e2e::join(p.trace);
    EXPECT_EQ(std::count_if(p.trace.begin(), p.trace.end(), [](const std::string& l) { return l.rfind("choice\t", 0) == 0; }), 1);
    // 1 of 3: "33" in the two right digit places of the strip at (578, 564).
    const QImage shot(QString::fromStdString(s.file("percent.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    EXPECT_EQ(shot.pixelColor(583, 570), QColor(0x10, 0x20, 0x30)) << describe(shot.pixelColor(583, 570));
    EXPECT_TRUE(e2e::near(shot.pixelColor(593, 570), QColor(65, 65, 65), 2)) << describe(shot.pixelColor(593, 570));
    EXPECT_TRUE(e2e::near(shot.pixelColor(603, 570), QColor(65, 65, 65), 2)) << describe(shot.pixelColor(603, 570));
}

TEST(EndingRun, TheCreditsRiseOnePixelAStepAndTheEndPicturesHoldUntilAClick) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tendingrun\ntitle\t=\t片尾\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nimage\t=\tcg\ndata\t=\tdata\n"
                                       "width\t=\t200\nheight\t=\t100\n");
    // 300 rows of three bands over a 100-row screen: d = 200, 300 steps of 20 ms without music.
    writeBands(s.file("game/cg/credits.png"), 200, {{100, Red}, {100, Green}, {100, Blue}});
    s.writeGameText("game/script/start.txt",
                    "<SYSTEM cmd=\"1\" value=\"ending\" roll=\"credits\" end=\"#000080\" logo=\"#800000\">\n"
                    "<CALC work=\"done\" operator=\"1\">\n");
    const Played p = play(s, "capture ending 150 step150.png\n"
                             "wait ending\n"
                             "screenshot held.png\n"
                             "click\n"        // the 5 s hold after the credits
                             "screenshot end.png\n"
                             "click\n"        // the end picture
                             "screenshot logo.png\n"
                             "click\n");      // the logo
    EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors << e2e::join(p.trace);
    const auto line = std::find_if(p.trace.begin(), p.trace.end(),
                                   [](const std::string& l) { return l.rfind("ending\t", 0) == 0; });
    ASSERT_NE(line, p.trace.end()) << e2e::join(p.trace);
    const std::vector<std::string> f = e2e::fields(*line);
    ASSERT_EQ(f.size(), 4u);
    // Every step rendered or dropped, and the pace never faster than 20 ms a step.
    EXPECT_EQ(std::stoi(f[1]) + std::stoi(f[2]), 300) << *line;
    EXPECT_GE(std::stoi(f[3]), 299 * 20) << *line;
    EXPECT_EQ(p.trace.back(), "end\tscript") << e2e::join(p.trace);

    // Step 150 puts the credits' top at 100 - 150 = -50: rows 50-149 of the picture show,
    // red above screen row 50, green below.
    const QImage step(QString::fromStdString(s.file("step150.png")));
    ASSERT_EQ(step.size(), QSize(200, 100));
    EXPECT_TRUE(e2e::near(step.pixelColor(100, 10), QColor(0xE0, 0, 0), 4)) << describe(step.pixelColor(100, 10));
    EXPECT_TRUE(e2e::near(step.pixelColor(100, 48), QColor(0xE0, 0, 0), 4)) << describe(step.pixelColor(100, 48));
    EXPECT_TRUE(e2e::near(step.pixelColor(100, 52), QColor(0, 0xE0, 0), 4)) << describe(step.pixelColor(100, 52));
    // The end picture and the logo, each held until a click.
    const QImage end(QString::fromStdString(s.file("end.png")));
    const QImage logo(QString::fromStdString(s.file("logo.png")));
    EXPECT_EQ(end.pixelColor(100, 50), QColor(0, 0, 0x80)) << describe(end.pixelColor(100, 50));
    EXPECT_EQ(logo.pixelColor(100, 50), QColor(0x80, 0, 0)) << describe(logo.pixelColor(100, 50));
}


// Bad inputs of the gallery and the roll: each game still plays to its end.
TEST(GalleryRun, BadListsPicturesAndCreditsEndWell) {
    struct Case {
        const char* name;
        const char* script;
        const char* acts;
        std::vector<std::string> lines;
    };
    const std::string leave = "<BACKGROUND src=\"#102030\">\n<CHOICE file=\"leave\" type=\"0\" x=\"20\" y=\"540\" href=\"#out\">\n";
    const std::string gallery = "<SYSTEM cmd=\"1\" value=\"cgmode\" list=\"%s\" nextfile=\"data\\next.png\" nextx=\"700\" "
                                "nexty=\"540\" backfile=\"data\\back.png\" backx=\"640\" backy=\"540\">\n";
    const std::string out = "<MARKER name=\"out\">\n<CALC work=\"left\" operator=\"1\">\n";
    auto galleryOf = [&](const std::string& list) {
        std::string g = gallery;
        g.replace(g.find("%s"), 2, list);
        return leave + g + out;
    };
    const std::string noList = galleryOf("none.txt");
    const std::string unknown = "<BACKGROUND src=\"ghost\">\n<WIPE effect=\"normal\" time=\"0\">\n" + galleryOf("list.txt");
    const Case cases[] = {
        // No list file: an empty gallery at 0 %, left by the script's choice.
        {"no list", noList.c_str(), "pick 0\n", {"gallery\t1\t0\t0", "choice\t0\t0\t20\t540\t60\t580\t#out", "pick\t0\t#out", "end\tscript"}},
        // A seen picture without a thumbnail (a black one that can be picked), names that
        // resolve nowhere, no digit or page-number pictures, a list of 100,000 lines.
        {"unknown names", unknown.c_str(), "pick 1\nclick\npick 0\n",
         {"gallery\t1\t1\t100001", "choice\t1\t0\t130\t90\t230\t165\tghost", "pick\t1\tghost", "wait\tclick",
          "pick\t0\t#out", "end\tscript"}},
        // A credits picture that loads nothing: no roll, the script goes on.
        {"missing credits", "<SYSTEM cmd=\"1\" value=\"ending\" roll=\"nothing\">\n<CALC work=\"done\" operator=\"1\">\n", "",
         {"ending\t0\t0\t0", "end\tscript"}},
        // Credits shorter than the screen roll in over their height and stop there.
        {"short credits", "<SYSTEM cmd=\"1\" value=\"ending\" roll=\"short\">\n<CALC work=\"done\" operator=\"1\">\n",
         "wait ending\nclick\n", {"wait\tending", "wait\tending-hold", "end\tscript"}},
        // A quit ends the gallery's wait and the roll at once.
        {"quit in the gallery", noList.c_str(), "quit\n", {"wait\tgallery", "end\tquit"}},
        {"quit in the roll", "<SYSTEM cmd=\"1\" value=\"ending\" roll=\"long\">\n", "quit\n", {"wait\tending", "end\tquit"}},
        // A roll that may be skipped fades out at the first click.
        {"skipped roll", "<SYSTEM cmd=\"1\" value=\"ending\" skip=\"1\" roll=\"long\">\n<CALC work=\"done\" operator=\"1\">\n",
         "click\n", {"wait\tending", "input\tclick", "end\tscript"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.writeGameText("game/game.ini", "[設定]\nname\t=\tbadgallery\ntitle\t=\t画廊\nstart\t=\tstart.txt\n");
        s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nimage\t=\tcg\ndata\t=\tdata\n");
        std::string list = "ghost,2\n";
        for (int i = 0; i < 100000; ++i)
            list += "nowhere" + std::to_string(i) + "," + std::to_string(i % 7) + "\n";
        s.writeGameText("game/data/list.txt", list);
        writeSolid(s.file("game/cg/ghost.png"), 900, 600, Green);
        writeSolid(s.file("game/cg/leave.png"), 120, 40, 0x808080);
        writeSolid(s.file("game/cg/short.png"), 800, 50, Red);
        writeSolid(s.file("game/cg/long.png"), 800, 3000, Blue);
        s.writeGameText("game/script/start.txt", c.script);
        const Played p = play(s, c.acts);
        EXPECT_EQ(p.outcome.exitCode, 0) << p.outcome.errors;
        EXPECT_EQ(missingInOrder(p.trace, c.lines), "") << e2e::join(p.trace);
        if (std::string(c.name) == "short credits" || std::string(c.name) == "skipped roll") {
            const auto line = std::find_if(p.trace.begin(), p.trace.end(),
                                           [](const std::string& l) { return l.rfind("ending\t", 0) == 0; });
            ASSERT_NE(line, p.trace.end());
            const std::vector<std::string> f = e2e::fields(*line);
            const int steps = std::stoi(f[1]) + std::stoi(f[2]);
            if (std::string(c.name) == "short credits")
                EXPECT_EQ(steps, 50) << *line;
            else
                EXPECT_LT(steps, 3000) << *line; // faded out long before the credits had gone by
        }
    }
}
