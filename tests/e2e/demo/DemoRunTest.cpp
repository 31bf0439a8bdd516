// The sample game played headless to its end, as a player would: its trace against the
// committed one, and its screenshots at chosen pixels.
#include "E2eSupport.h"
#include "MotionScreens.h"
#include "ScreenCheck.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using e2e::countNear;
using e2e::describe;
using e2e::Scratch;

namespace {

const std::string kExpectedTrace = std::string(VN_SOURCE_DIR) + "/tests/e2e/demo/demo.trace";

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

} // namespace

// One run (the demo takes a while to play) checked three ways: how it ended; its trace
// (tags, titles, variables and scene reports in order) against the committed one, where a
// transition keeps its planned steps and whether its last step was drawn, not how many of
// them a busy machine dropped (bench_transition measures that); and its screenshots and
// captures at chosen pixels.
TEST(DemoRun, PlaysToTheEndWithTheCommittedTraceAndScreens) {
    Scratch s;
    e2e::useFastText(s, "vndemo");
    std::filesystem::copy_file(std::string(VN_SOURCE_DIR) + "/tests/e2e/demo/play.acts", s.file("play.acts"));
    const e2e::Outcome outcome = e2e::runVnplay(
        {"--headless", "--autoplay", s.file("play.acts"), "--trace", s.file("trace"), "--screenshot-on-exit",
         s.file("exit.png"), e2e::linkedDemo(s)}, s.file("err"));
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "end\tquit");

    // Steps dropped because the machine was busy are only said: how many there are is
    // the scheduler's doing.
    std::vector<std::string> late;
    for (const std::string& line : trace) {
        const e2e::Transition t = e2e::parseTransition(line);
        if (t.valid && t.dropped != 0)
            late.push_back(line);
    }
    if (!late.empty())
        std::printf("transitions that dropped steps:\n%s", e2e::join(late).c_str());

    const std::vector<std::string> actual = e2e::withoutTimes(trace);
    if (std::getenv("VN_UPDATE_TRACES")) {
        std::ofstream(kExpectedTrace, std::ios::binary) << e2e::join(actual);
        ADD_FAILURE() << "wrote " << kExpectedTrace << "; look at it, then run again without VN_UPDATE_TRACES";
    }
    const std::vector<std::string> expected = e2e::lines(e2e::readFile(kExpectedTrace));
    EXPECT_EQ(actual, expected) << e2e::firstDifference(actual, expected);

    // The opening movie (640 x 480 from data.pak) at its 126th frame: scaled to 800 x 600 at
    // (0, 0), its four quarters and the white square at source x 530 (scaled 662).
    const QImage opening(QString::fromStdString(s.file("00-movie.png")));
    ASSERT_EQ(opening.size(), QSize(800, 600));
    for (const auto& [p, c] : {std::pair{QPoint(200, 150), QColor(220, 40, 40)}, {QPoint(600, 150), QColor(40, 200, 40)},
                               {QPoint(200, 450), QColor(40, 40, 220)}, {QPoint(600, 450), QColor(220, 220, 40)},
                               {QPoint(662, 300), QColor(255, 255, 255)}})
        EXPECT_TRUE(e2e::near(at(opening, p.x(), p.y()), c, 24)) << p.x() << ", " << p.y() << ": " << describe(at(opening, p.x(), p.y()));

    const QImage colour(QString::fromStdString(s.file("01-colour.png")));
    ASSERT_EQ(colour.size(), QSize(800, 600));
    // The colour background "#101030", above the box.
    EXPECT_EQ(at(colour, 400, 200), QColor(0x10, 0x10, 0x30)) << describe(at(colour, 400, 200));
    // The box frame (data\frame.png at 20, 420): its light border on the left edge, its dark
    // inside, both laid over the background.
    const QColor border = at(colour, 21, 505);
    EXPECT_GT(border.blue(), 180) << describe(border);
    EXPECT_GT(border.red(), 150) << describe(border);
    const QColor inside = at(colour, 300, 575);
    EXPECT_LT(inside.red(), 40) << describe(inside);
    EXPECT_GT(inside.blue(), inside.red()) << describe(inside);
    // White text on the first line of the box's text area (from 56, 442).
    EXPECT_GT(countNear(colour, QRect(56, 450, 500, 30), Qt::white, 8), 40);

    // 小雪 at "center" (x 400, top 20) over the night sky: the skin of her face between the
    // eyes and the mouth, her dark hair beside the face, and the sky itself away from her.
    const QImage xue(QString::fromStdString(s.file("03-xue.png")));
    const QImage night(QString::fromStdString(e2e::demoDir() + "/cg/bg_night.png"));
    ASSERT_EQ(xue.size(), QSize(800, 600));
    ASSERT_EQ(night.size(), QSize(800, 600));
    // Masked pictures are drawn at coverage 254 of 255, which leaves a trace of the sky.
    EXPECT_TRUE(e2e::near(at(xue, 400, 190), QColor(252, 226, 206), 3)) << describe(at(xue, 400, 190));
    EXPECT_TRUE(e2e::near(at(xue, 340, 220), QColor(40, 44, 80), 3)) << describe(at(xue, 340, 220));
    for (const QPoint p : {QPoint(30, 300), QPoint(200, 40), QPoint(760, 380)})
        EXPECT_EQ(at(xue, p.x(), p.y()), at(night, p.x(), p.y())) << p.x() << ", " << p.y();

    // FONT color="#60D0FF" is a Windows colour value: red FF, green D0, blue 60.
    const QImage font(QString::fromStdString(s.file("04-font.png")));
    EXPECT_GT(countNear(font, QRect(56, 440, 700, 140), QColor(0xFF, 0xD0, 0x60), 10), 20);

    EXPECT_EQ(QImage(QString::fromStdString(s.file("exit.png"))).size(), QSize(800, 600));

    e2e::checkMotionScreens(s);

    // The fade that brings 阿澄 in, caught at its first, twelfth and last step. Where the
    // old and the new screens differ, the middle is a mix of both: every channel that
    // differs much lies strictly between them, whichever earlier steps a busy machine
    // dropped. Where they are alike it stays, but for the fade's rounding, which takes a
    // channel down by at most one a step (d * 255 >> 8 when both sides are d): 13 steps
    // up to step 12.
    const QImage first(QString::fromStdString(s.file("fade-first.png")));
    const QImage middle(QString::fromStdString(s.file("fade-middle.png")));
    const QImage last(QString::fromStdString(s.file("fade-last.png")));
    ASSERT_EQ(first.size(), QSize(800, 600));
    ASSERT_EQ(middle.size(), QSize(800, 600));
    ASSERT_EQ(last.size(), QSize(800, 600));
    int mixed = 0, alike = 0, wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < 420; y += 4) {
        for (int x = 0; x < 800; x += 4) {
            const QColor o = at(first, x, y), n = at(last, x, y), m = at(middle, x, y);
            const int channels[3][3] = {{o.red(), n.red(), m.red()},
                                        {o.green(), n.green(), m.green()},
                                        {o.blue(), n.blue(), m.blue()}};
            bool differs = false, ok = true;
            for (const auto& [from, to, mid] : channels) {
                if (o == n)
                    ok = ok && mid <= from && mid >= from - 13;
                else if (std::abs(to - from) >= 64) {
                    differs = true;
                    ok = ok && mid > std::min(from, to) && mid < std::max(from, to);
                }
            }
            mixed += differs ? 1 : 0;
            alike += o == n ? 1 : 0;
            if (!ok && wrong++ == 0)
                firstWrong = std::to_string(x) + ", " + std::to_string(y) + ": " + describe(o) + " -> " + describe(m) +
                             " -> " + describe(n);
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
    // 阿澄 stands at the right: a good part of the screen changes, the rest does not.
    EXPECT_GT(mixed, 500);
    EXPECT_GT(alike, 5000);

    // Space hid the box with its text, its wait cursor and the face beside it: neither the
    // frame's top border, nor white text, nor the face's white backing is left.
    const QImage shown(QString::fromStdString(s.file("08-face.png")));
    const QImage hidden(QString::fromStdString(s.file("09-hidden.png")));
    const QRect topBorder(40, 420, 720, 3);
    const QColor borderColour(210, 200, 255);
    EXPECT_GT(countNear(shown, topBorder, borderColour, 30), 1000);
    EXPECT_EQ(countNear(hidden, topBorder, borderColour, 30), 0);
    EXPECT_GT(countNear(shown, QRect(56, 450, 500, 30), Qt::white, 8), 40);
    EXPECT_EQ(countNear(hidden, QRect(20, 420, 760, 170), Qt::white, 8), 0);

    // The term link 星屑 in the terminology colour (Windows 0x7F007F) on its page (it turns
    // red under the pointer at the next present, which a screenshot need not wait for), and
    // its explanation in the term box over the game.
    const QRect link(434, 526, 48, 44);
    EXPECT_GT(countNear(font, link, QColor(127, 0, 127), 40), 20);
    const QImage term(QString::fromStdString(s.file("04c-term.png")));
    EXPECT_GT(countNear(term, QRect(130, 120, 540, 110), Qt::white, 8), 200);
    EXPECT_EQ(countNear(font, QRect(130, 120, 540, 110), Qt::white, 8), 0);

    // The first menu with the pointer on its second choice: that text cyan (0xFFFF00 is
    // green and blue), the first grey (0x7F7F7F), the third greyed (0x909090) and never lit.
    const QImage menu(QString::fromStdString(s.file("05c-menu.png")));
    const QRect choice[3] = {QRect(180, 150, 440, 50), QRect(180, 220, 440, 50), QRect(180, 290, 440, 50)};
    EXPECT_GT(countNear(menu, choice[1], QColor(0, 255, 255), 30), 40);
    EXPECT_GT(countNear(menu, choice[0], QColor(0x7F, 0x7F, 0x7F), 12), 40);
    EXPECT_EQ(countNear(menu, choice[0], QColor(0, 255, 255), 30), 0);
    EXPECT_GT(countNear(menu, choice[2], QColor(0x90, 0x90, 0x90), 12), 40);
    EXPECT_EQ(countNear(menu, choice[2], QColor(0, 255, 255), 30), 0);

    // Under the eaves: the lamp button under the pointer shows its lit plate (frame 1), and
    // its plain one (frame 0) once the pointer is on the umbrella, which is switched on (its
    // icon turns yellow).
    const QImage eaves(QString::fromStdString(s.file("05d-eaves.png")));
    const QImage umbrella(QString::fromStdString(s.file("05e-umbrella.png")));
    EXPECT_GT(at(eaves, 60, 245).blue(), 150) << describe(at(eaves, 60, 245));
    EXPECT_LT(at(umbrella, 60, 245).blue(), 110) << describe(at(umbrella, 60, 245));
    const QRect umbrellaIcon(620, 190, 80, 60);
    EXPECT_EQ(countNear(eaves, umbrellaIcon, QColor(255, 240, 150), 20), 0);
    EXPECT_GT(countNear(umbrella, umbrellaIcon, QColor(255, 240, 150), 20), 40);
    // The moon is a cursor button: once pressed, the animated cursor stands on both sides
    // of it (x 274 - its width and 532, centred on the button) and stays there.
    const QImage moon(QString::fromStdString(s.file("05f-moon.png")));
    for (const QRect mark : {QRect(250, 208, 24, 24), QRect(532, 208, 24, 24)}) {
        EXPECT_EQ(countNear(umbrella, mark, QColor(255, 230, 150), 30), 0);
        EXPECT_GT(countNear(moon, mark, QColor(255, 230, 150), 30), 10);
    }
    // Back at the first menu: the choice already taken is greyed now.
    const QImage again(QString::fromStdString(s.file("05g-again.png")));
    EXPECT_GT(countNear(again, choice[1], QColor(0x90, 0x90, 0x90), 12), 40);

    // The recollection viewer darkens the game screen and shows its five buttons.
    const QImage page(QString::fromStdString(s.file("07-ruby.png")));
    const QImage log(QString::fromStdString(s.file("07b-log.png")));
    EXPECT_LT(at(log, 50, 300).red() * 2, at(page, 50, 300).red()) << describe(at(log, 50, 300));
    for (const QPoint button : {QPoint(680, 302), QPoint(680, 427), QPoint(745, 240), QPoint(745, 490), QPoint(745, 365)})
        EXPECT_GT(at(log, button.x(), button.y()).blue(), 60) << button.x() << ", " << button.y();

    // SYSTEM VIEW="OPEN" on 阿澄's page: the dark bars (45 %) over the sky at the top, with
    // their gold edge at y 69 to 71, and below the box; the middle of the screen as on the
    // page before, where the bars were not.
    const QImage before(QString::fromStdString(s.file("11-garden.png")));
    const QImage view(QString::fromStdString(s.file("11b-view.png")));
    ASSERT_EQ(view.size(), QSize(800, 600));
    for (const QPoint p : {QPoint(100, 30), QPoint(200, 10), QPoint(60, 596)}) {
        EXPECT_LT(at(view, p.x(), p.y()).value() + 40, at(before, p.x(), p.y()).value())
            << p.x() << ", " << p.y() << ": " << describe(at(view, p.x(), p.y()));
    }
    for (const int x : {100, 240, 760}) {
        EXPECT_GT(at(view, x, 70).red(), at(view, x, 60).red() + 40) << x << ": " << describe(at(view, x, 70));
        EXPECT_LT(std::abs(at(before, x, 70).red() - at(before, x, 60).red()), 20) << x;
    }
    EXPECT_EQ(at(view, 150, 300), at(before, 150, 300)) << describe(at(view, 150, 300));

    // The gallery: five of its six pictures seen, "83" set right in the three digit widths
    // (20 each) of the strip at (578, 564): the first empty, the middle bar of the 8 and the
    // 3 lit, the lower left bar lit in the 8 only.
    const QImage gallery(QString::fromStdString(s.file("14-gallery.png")));
    ASSERT_EQ(gallery.size(), QSize(800, 600));
    const QColor digitInk(255, 230, 140);
    EXPECT_FALSE(e2e::near(at(gallery, 588, 579), digitInk, 40)) << describe(at(gallery, 588, 579));
    EXPECT_TRUE(e2e::near(at(gallery, 608, 579), digitInk, 8)) << describe(at(gallery, 608, 579));
    EXPECT_TRUE(e2e::near(at(gallery, 628, 579), digitInk, 8)) << describe(at(gallery, 628, 579));
    EXPECT_TRUE(e2e::near(at(gallery, 602, 586), digitInk, 8)) << describe(at(gallery, 602, 586));
    EXPECT_FALSE(e2e::near(at(gallery, 622, 586), digitInk, 40)) << describe(at(gallery, 622, 586));
    // The panorama scrolled to its right edge (its last 120 columns red), the tree to its foot
    // (no white band of its top left).
    const QImage wide(QString::fromStdString(s.file("15-wide.png")));
    EXPECT_TRUE(e2e::near(at(wide, 740, 500), QColor(200, 30, 40), 12)) << describe(at(wide, 740, 500));
    EXPECT_FALSE(e2e::near(at(wide, 600, 500), QColor(200, 30, 40), 60)) << describe(at(wide, 600, 500));
    const QImage tall(QString::fromStdString(s.file("16-tall.png")));
    EXPECT_LT(at(tall, 700, 590).green(), 100) << describe(at(tall, 700, 590));
    EXPECT_LT(at(tall, 700, 20).red(), 240) << describe(at(tall, 700, 20));
    // The credits at step 1200 of the roll: one pixel a step from the bottom of the screen
    // puts their row 880 (the cyan line, rows 880 to 899) at 600 - 1200 + 880 = 280.
    const QImage credits(QString::fromStdString(s.file("17-credits.png")));
    ASSERT_EQ(credits.size(), QSize(800, 600));
    const QColor cyan(40, 230, 240);
    EXPECT_TRUE(e2e::near(at(credits, 760, 281), cyan, 8)) << describe(at(credits, 760, 281));
    EXPECT_TRUE(e2e::near(at(credits, 760, 298), cyan, 8)) << describe(at(credits, 760, 298));
    EXPECT_FALSE(e2e::near(at(credits, 760, 278), cyan, 60)) << describe(at(credits, 760, 278));
    EXPECT_FALSE(e2e::near(at(credits, 760, 301), cyan, 60)) << describe(at(credits, 760, 301));
    // Timed from the music: the track (25 s) had just begun, so every step takes at least
    // (r - 4.5 s) / 1800 of it, 10 ms or more; no roll of its 2400 steps is over sooner.
    const auto ending = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("ending\t", 0) == 0; });
    ASSERT_NE(ending, trace.end());
    const std::vector<std::string> roll = e2e::fields(*ending);
    ASSERT_EQ(roll.size(), 4u);
    EXPECT_EQ(std::stoi(roll[1]) + std::stoi(roll[2]), 2400) << *ending;
    EXPECT_GE(std::stoi(roll[3]), 2399 * 10) << *ending;
    // The end picture and the logo.
    EXPECT_TRUE(e2e::near(at(QImage(QString::fromStdString(s.file("18-end.png"))), 400, 300), QColor(255, 240, 200), 8));
    EXPECT_TRUE(e2e::near(at(QImage(QString::fromStdString(s.file("19-logo.png"))), 400, 300), QColor(240, 180, 40), 8));
}

// The other way through the first menu: straight into the house, so the A on the variable
// the choice under the eaves would have set does not jump.
TEST(DemoRun, TheDirectWayIntoTheHouseStaysDry) {
    Scratch s;
    e2e::useFastText(s, "vndemo");
    const std::string acts = "answer no\nanswer yes\n"               // chapter1's two questions
                             "wait movie\n"                          // the opening movie
                             "control 1\n"                           // the hero's name: the defaults
                             "click\nclick\nclick\nclick\n"          // start.txt
                             "click\nclick\nclick\nclick\nclick\n"  // motion.txt
                             "click\nclick\nclick\n"                  // chapter1 to the stars
                             "click\n"                               // the falling-star movie
                             "click\nclick\nclick\nclick\nclick\n"  // the stars, WAIT
                             "click\nclick\n"                        // the rain
                             "pick 0\n"                               // 去屋里等雨停
                             "screenshot dry.png\n"
                             "quit\n";
    s.write("play.acts", acts);
    const e2e::Outcome outcome = e2e::runVnplay(
        {"--headless", "--autoplay", s.file("play.acts"), "--trace", s.file("trace"), e2e::linkedDemo(s)}, s.file("err"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::string trace = e2e::readFile(s.file("trace"));
    EXPECT_NE(trace.find("pick\t0\t#toroom\n"), std::string::npos);
    EXPECT_NE(trace.find("title\tscript\\\\chapter1.txt[toroom]\n"), std::string::npos);
    EXPECT_EQ(trace.find("[stay]"), std::string::npos);
    EXPECT_EQ(trace.find("[wet]"), std::string::npos);
    EXPECT_NE(trace.find("「走吧，屋里有热茶。」"), std::string::npos);
    EXPECT_EQ(QImage(QString::fromStdString(s.file("dry.png"))).size(), QSize(800, 600));
}
