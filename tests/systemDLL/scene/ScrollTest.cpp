// SCROLL: the waypoint list of `seq`, a group's steps, and the tag in a game with a small
// started Screen: the synchronous forms (alone and together), the asynchronous ticker, the
// layers under a full-screen opaque one, and where the layers are left in their records.
#include "SceneGameSupport.h"

#include "automation/Capture.h"
#include "base/OCException.h"
#include "graphics/Scene.h"
#include "graphics/Scroll.h"

#include <chrono>
#include <thread>

using namespace graphics;
using scenetest::writeSolidPng;
namespace tag = script::tag;

TEST(ScrollSequence, SplitsAtParenthesesAndCommasThreeValuesAWaypoint) {
    struct Case {
        const char* seq;
        std::vector<Waypoint> waypoints;
    };
    const Case cases[] = {
        {"(0,0,10),(100,0,10)", {{0, 0, 10}, {100, 0, 10}}},
        {"(0, 0, 10), (100, -50, 3)", {{0, 0, 10}, {100, -50, 3}}},
        {"((1,,2),,3)", {{1, 2, 3}}},   // empty pieces are skipped
        {"(1,2,3),(4,5)", {{1, 2, 3}}}, // a trailing incomplete triple is dropped
        {"1,2,3,4,5,6,7", {{1, 2, 3}, {4, 5, 6}}},
        {"(1,2,0),(3,4,-5)", {{1, 2, 0}, {3, 4, -5}}},
        {"junk", {}},
        {"(a,b,c)", {{0, 0, 0}}}, // pieces without digits count as 0
        {"", {}},
        {",,,()", {}},
        {"(99999999999,-99999999999,1)", {{ScrollReach, -ScrollReach, 1}}}, // wrapped, then held
        {"(8388608,-8388608,1)", {{ScrollReach, -ScrollReach, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseScrollSequence(c.seq), c.waypoints) << c.seq;
}

namespace {

class ScrollRun : public scenetest::SceneGame {
protected:
    ScrollRun() {
        frame::takeAllCaptures();
        frame::setCaptureFailureHandler([this](const std::string& m) { failures.push_back(m); });
        tag(tag::Background, R"s(<BACKGROUND src="#202020">)s");
        writeSolidPng("cg\\cloud.png", 20, 10, 0xFFFFFF);
        writeSolidPng("cg\\wide.png", 2 * scenetest::ScreenW, scenetest::ScreenH, 0x00FF00);
        wipe();
        reports.take();
    }
    ~ScrollRun() override {
        frame::setCaptureFailureHandler({});
        frame::takeAllCaptures();
    }
    void place(int num, const char* src, int x = 0, int y = 0) {
        tag(tag::Layer, "<LAYER num=\"" + std::to_string(num) + "\" src=\"" + src + "\" x=\"" +
                            std::to_string(x) + "\" y=\"" + std::to_string(y) + "\">");
        wipe();
        reports.take();
    }
    PictureRecord& record(int n) { return staged().layers[static_cast<size_t>(n)]; }
    // The steps of the scroll reported since the last call (rendered and dropped), -1: none.
    int scrollSteps() {
        const std::vector<std::string> lines = reports.take("motion");
        if (lines.size() != 1)
            return -1;
        const std::string& l = lines[0];
        if (!l.starts_with("scroll\t"))
            return -2;
        const size_t a = l.find('\t');
        const size_t b = l.find('\t', a + 1);
        const size_t c = l.find('\t', b + 1);
        return std::stoi(l.substr(a + 1, b - a - 1)) + std::stoi(l.substr(b + 1, c - b - 1));
    }
    std::vector<std::string> failures;
};

} // namespace

TEST_F(ScrollRun, OneGroupGoesToItsWaypointsAndStaysThereInItsRecord) {
    struct Case {
        const char* text;
        int steps;
        int32_t left, top;
    };
    const Case cases[] = {
        {R"s(<SCROLL num="1" x="40" count="4" time="1">)s", 4, -40, 0},
        {R"s(<SCROLL num="1" y="-20" count="2" time="1">)s", 2, -40, 20}, // x keeps the layer's
        {R"s(<SCROLL x="0" y="0" time="1">)s", 10, 0, 0},                 // num 1, count 10
        {R"s(<SCROLL num="1" seq="(10,0,2),(30,5,3)" x="99" time="1">)s", 5, -30, -5},
        {R"s(<SCROLL num="1" seq="(7,7,0)">)s", 0, -7, -7},  // straight there
        {R"s(<SCROLL num="1" seq="(1,2,-3)">)s", 0, -1, -2}, // as 0
        {R"s(<SCROLL num="1" seq="junk">)s", 0, -1, -2},     // no waypoint: the layer stays
    };
    place(1, "wide");
    for (const Case& c : cases) {
        tag(tag::Scroll, c.text);
        EXPECT_EQ(scrollSteps(), c.steps) << c.text;
        ASSERT_NE(layer(8), nullptr);
        EXPECT_EQ(layer(8)->left, c.left) << c.text;
        EXPECT_EQ(layer(8)->top, c.top) << c.text;
        EXPECT_EQ(record(1).x, c.left) << c.text;
        EXPECT_EQ(record(1).y, c.top) << c.text;
        EXPECT_FALSE(record(1).dirty) << c.text;
    }
    // A rebuilt scene puts the layer where the scroll left it.
    record(1).dirty = true;
    applyScene(game);
    EXPECT_EQ(layer(8)->left, -1);
    EXPECT_EQ(layer(8)->top, -2);
}

TEST_F(ScrollRun, TheStepsMoveByTruncatedDeltasAndTheCapturesSeeThem) {
    // From 0 to -10 in 3 steps: -3.33 a step, the position drawn before each step moves on.
    place(0, "cloud", 50, 0);
    std::vector<std::string> paths;
    for (int32_t step = 0; step < 3; ++step) {
        frame::ArmedCapture c;
        c.kind = frame::CaptureKind::Scroll;
        c.step = step;
        c.path = (folder.path() / ("scroll" + std::to_string(step) + ".png")).string();
        c.where = "capture";
        frame::armCapture(c);
        paths.push_back(c.path);
    }
    tag(tag::Scroll, R"s(<SCROLL num="0" x="-20" y="0" count="3" time="1">)s");
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(scrollSteps(), 3);
    // Steps at 50, then 50 - 10 = 40 (30 / 3 exactly), 30; then 20 after the waypoint.
    const int32_t lefts[] = {50, 40, 30};
    for (size_t i = 0; i < paths.size(); ++i) {
        resource::ResourceStream stream;
        ASSERT_TRUE(stream.open(platform::fromUtf8(paths[i])));
        graphics::MaskedPicture shot;
        resource::image::decodePicture(stream, shot, false);
        ASSERT_EQ(shot.width(), scenetest::ScreenW);
        EXPECT_EQ(scenetest::rgbAt(shot, lefts[i], 5), 0xFFFFFFu) << i;
        EXPECT_EQ(scenetest::rgbAt(shot, lefts[i] - 1, 5), 0x202020u) << i;
    }
    EXPECT_EQ(layer(1)->left, 20);
    EXPECT_EQ(shown(20, 5), 0xFFFFFFu);
    EXPECT_EQ(shown(19, 5), 0x202020u);
}

TEST(ScrollGroupSteps, AGroupCyclesThroughItsWaypoints) {
    platform::Surface surface(80, 60);
    Screen screen;
    screen.start(nullptr, surface);
    MaskedPicture picture;
    scenetest::solidPicture(picture, 10, 10, 0xFFFFFF);
    screen.addLayer(8, &picture);
    ScrollGroup g;
    g.layerId = 8;
    // Left by 100 in 10 steps, back in 10, for ever.
    g.waypoints = {{0, 0, 10}, {100, 0, 10}};
    prepareWaypoint(screen, g);
    std::vector<int32_t> lefts;
    for (int tick = 0; tick < 45; ++tick) {
        advanceGroup(screen, g);
        lefts.push_back(screen.findLayer(8)->left);
    }
    // Ticks 1-10 stay at 0 (the first waypoint is where it starts), 11-20 go to -100.
    EXPECT_EQ(lefts[9], 0);
    EXPECT_EQ(lefts[10], 0);
    EXPECT_EQ(lefts[11], -10);
    EXPECT_EQ(lefts[18], -80);
    EXPECT_EQ(lefts[19], -100); // the waypoint's target, exactly
    EXPECT_EQ(lefts[20], -100); // back to the first waypoint ...
    EXPECT_EQ(lefts[21], -90);
    EXPECT_EQ(lefts[29], 0);
    EXPECT_EQ(lefts[30], 0); // ... and round again
    EXPECT_EQ(lefts[31], -10);
    EXPECT_EQ(lefts[39], -100);
    EXPECT_EQ(lefts[44], -60);
    EXPECT_FALSE(g.done); // marks nothing without a completion mark

    // With the mark: done after one round; n 0 is one step straight to the target.
    ScrollGroup once;
    once.layerId = 8;
    once.marksCompletion = true;
    once.waypoints = {{-3, 0, 0}, {5, 7, 3}};
    prepareWaypoint(screen, once);
    advanceGroup(screen, once);
    EXPECT_EQ(screen.findLayer(8)->left, 3);
    EXPECT_FALSE(once.done);
    for (int i = 0; i < 3; ++i)
        advanceGroup(screen, once);
    EXPECT_EQ(screen.findLayer(8)->left, -5);
    EXPECT_EQ(screen.findLayer(8)->top, -7);
    EXPECT_TRUE(once.done);
    screen.stop();
}

TEST_F(ScrollRun, TheAsynchronousScrollTicksUntilTheNextScroll) {
    place(1, "cloud");
    tag(tag::Scroll, R"s(<SCROLL num="1" seq="(0,0,1),(-30,0,1)" async="TRUE">)s");
    EXPECT_EQ(scrollSteps(), -1); // not reported: it does not end
    EXPECT_TRUE(screen().tickerSet(ticker::Scroll));
    // The presentation thread moves it, a step each 100 ms, between 0 and 30.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(screen().lock());
            reached = layer(8)->left == 30;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(reached);
    // A scroll of no group that has a layer still stops it.
    tag(tag::Scroll, R"s(<SCROLL num="3" x="5" async="TRUE">)s");
    EXPECT_FALSE(screen().tickerSet(ticker::Scroll));
    EXPECT_EQ(scrollSteps(), -1);
    // "true" in any case; a seq that names no waypoint installs nothing.
    tag(tag::Scroll, R"s(<SCROLL num="1" seq="(0,0,1)" async="true">)s");
    EXPECT_TRUE(screen().tickerSet(ticker::Scroll));
    tag(tag::Scroll, R"s(<SCROLL num="1" seq="(0,0)" async="TRUE">)s");
    EXPECT_FALSE(screen().tickerSet(ticker::Scroll));
}

TEST_F(ScrollRun, GroupsTogetherEachEndAtTheirLastWaypoint) {
    place(1, "cloud");
    place(2, "cloud", 10, 10);
    tag(tag::Scroll, R"s(<SCROLL num="1" seq="(-5,0,2)" num2="2" seq2="(0,0,1),(-20,-30,4)">)s");
    EXPECT_EQ(scrollSteps(), 5); // the longer group's round
    EXPECT_EQ(layer(8)->left, 5);
    EXPECT_EQ(layer(9)->left, 20);
    EXPECT_EQ(layer(9)->top, 30);
    EXPECT_EQ(record(1).x, 5);
    EXPECT_EQ(record(2).x, 20);
    EXPECT_EQ(record(2).y, 30);

    // Skipping: no steps, the layers straight to their targets.
    game.holdSkip = 1;
    tag(tag::Scroll,
        R"s(<SCROLL num="1" x="0" y="0" count="200" num2="2" x2="1" y2="1" count2="200">)s");
    game.holdSkip = 0;
    EXPECT_EQ(scrollSteps(), 0);
    EXPECT_EQ(layer(8)->left, 0);
    EXPECT_EQ(layer(9)->left, -1);

    // A group without a layer is left out: one group remains and runs alone.
    tag(tag::Scroll, R"s(<SCROLL num="4" x="3" num2="1" x2="-8" y2="0" count2="2">)s");
    EXPECT_EQ(scrollSteps(), 2);
    EXPECT_EQ(layer(8)->left, 8);
}

TEST_F(ScrollRun, AFullScreenOpaqueLayerHidesWhatLiesUnderItWhileItScrolls) {
    place(0, "cloud");
    place(1, "wide");
    // The wide layer covers the screen: the background (0) and the cloud (1) are hidden
    // under it while it runs. At its second step it has moved right by 20: what it uncovers
    // is neither the cloud nor the background.
    frame::ArmedCapture c;
    c.kind = frame::CaptureKind::Scroll;
    c.step = 1;
    c.path = (folder.path() / "opaque.png").string();
    c.where = "capture";
    frame::armCapture(c);
    tag(tag::Scroll, R"s(<SCROLL num="1" x="-40" count="2" time="1">)s");
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(scrollSteps(), 2);
    resource::ResourceStream stream;
    ASSERT_TRUE(stream.open(platform::fromUtf8(c.path)));
    graphics::MaskedPicture shot;
    resource::image::decodePicture(stream, shot, false);
    ASSERT_EQ(shot.width(), scenetest::ScreenW);
    EXPECT_NE(scenetest::rgbAt(shot, 5, 5), 0xFFFFFFu);
    EXPECT_NE(scenetest::rgbAt(shot, 5, 30), 0x202020u);
    EXPECT_EQ(scenetest::rgbAt(shot, 25, 30), 0x00FF00u);
    // Afterwards they are shown again where the layer has left the screen to them.
    ASSERT_NE(layer(0), nullptr);
    EXPECT_TRUE(layer(0)->visible);
    EXPECT_TRUE(layer(1)->visible);
    EXPECT_EQ(layer(8)->left, 40);
    EXPECT_EQ(shown(5, 5), 0xFFFFFFu);
    EXPECT_EQ(shown(5, 30), 0x202020u);
    EXPECT_EQ(shown(50, 30), 0x00FF00u);
}

TEST_F(ScrollRun, AClickEndsTheScrollAtItsTargetAndQuitUnwinds) {
    place(1, "wide");
    std::thread click([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        game.advanceEvent.set();
    });
    // 1000 steps of 100 ms unless the click ends them.
    tag(tag::Scroll, R"s(<SCROLL num="1" x="50" y="0" count="1000">)s");
    click.join();
    const int steps = scrollSteps();
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(layer(8)->left, -50);
    EXPECT_EQ(record(1).x, -50);
    EXPECT_FALSE(game.advanceEvent.isSet());

    game.quitEvent.set();
    EXPECT_THROW(tag(tag::Scroll, R"s(<SCROLL num="1" x="0" count="1000000000">)s"), exitException);
    game.quitEvent.reset();
    // The Screen presents again after the unwinding.
    EXPECT_TRUE(screen().active());
}
