// QUAKE, FLASH and ANIM in a game with a small started Screen: what each shows at its
// steps (through the captures of automation), what it reports, where it leaves the scene,
// and what skipping, SkipEffect, MovieMode, a click and a quit do to it.
#include "SceneGameSupport.h"

#include "automation/Capture.h"
#include "base/OCException.h"
#include "graphics/Motion.h"
#include "graphics/Scroll.h"
#include "resource/image/PictureLoader.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace graphics;
using scenetest::writeSolidPng;
namespace tag = script::tag;

namespace {

struct Motion {
    std::string kind;
    int steps = -1;
    int dropped = -1;
};

// Sets an event of the game a little after the effect has begun, from another thread.
class LateSignal {
public:
    explicit LateSignal(OCEvent& event)
        : m_thread([&event] {
              std::this_thread::sleep_for(std::chrono::milliseconds(60));
              event.set();
          }) {}
    ~LateSignal() { m_thread.join(); }

private:
    std::thread m_thread;
};

class MotionRun : public scenetest::SceneGame {
protected:
    MotionRun() {
        frame::takeAllCaptures();
        frame::setCaptureFailureHandler([this](const std::string& m) { failures.push_back(m); });
        // FLASH holds its picture in the timed wait of the selection.
        game.selection.timer.startThread(game.quitEvent.event());
        // Left half red, right half blue: a shift shows at the middle.
        graphics::MaskedPicture halves;
        scenetest::solidPicture(halves, scenetest::ScreenW, scenetest::ScreenH, 0x0000FF);
        for (int32_t y = 0; y < scenetest::ScreenH; ++y)
            for (int32_t x = 0; x < scenetest::ScreenW / 2; ++x) {
                uint8_t* px = halves.pixel(x, y);
                px[0] = 0;
                px[1] = 0;
                px[2] = 0xFF;
            }
        scenetest::writePng(halves, "cg\\halves.png");
        tag(tag::Background, R"(<BACKGROUND src="halves">)");
        wipe();
        reports.take();
    }
    ~MotionRun() override {
        game.selection.timer.stopThread();
        frame::setCaptureFailureHandler({});
        frame::takeAllCaptures();
    }
    std::vector<Motion> motions() {
        std::vector<Motion> out;
        for (const std::string& line : reports.take("motion")) {
            Motion m;
            const size_t a = line.find('\t');
            const size_t b = line.find('\t', a + 1);
            const size_t c = line.find('\t', b + 1);
            m.kind = line.substr(0, a);
            m.steps = std::stoi(line.substr(a + 1, b - a - 1));
            m.dropped = std::stoi(line.substr(b + 1, c - b - 1));
            out.push_back(m);
        }
        return out;
    }
    std::string arm(frame::CaptureKind kind, int32_t step) {
        frame::ArmedCapture c;
        c.kind = kind;
        c.step = step;
        c.path = (folder.path() / ("shot" + std::to_string(shots++) + ".png")).string();
        c.where = "capture " + std::to_string(step);
        frame::armCapture(c);
        return c.path;
    }
    // 0xRRGGBB of a captured screen.
    uint32_t capturedAt(const std::string& path, int32_t x, int32_t y) {
        resource::ResourceStream stream;
        EXPECT_TRUE(stream.open(platform::fromUtf8(path))) << path;
        graphics::MaskedPicture shot;
        resource::image::decodePicture(stream, shot, false);
        if (shot.width() != scenetest::ScreenW || shot.height() != scenetest::ScreenH) {
            ADD_FAILURE() << path;
            return 0xDEADBEEF;
        }
        return scenetest::rgbAt(shot, x, y);
    }
    std::vector<std::string> failures;
    int shots = 0;
};

constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;

} // namespace

TEST_F(MotionRun, QuakeShakesRightBackLeftBackAndEndsWhereItBegan) {
    // x 8, two shakes: +8, -8, -8, +8 on each; the middle column shows where the scene is.
    struct Shot {
        int32_t step;
        int32_t x;
        uint32_t colour;
    };
    const Shot shots[] = {
        {0, 44, Red},                 // moved right by 8: the red half reaches 47
        {0, 48, Blue}, {1, 44, Blue}, // back
        {1, 39, Red},  {2, 34, Blue}, // moved left by 8: the blue half starts at 32
        {2, 31, Red},  {3, 44, Blue}, // back
        {6, 34, Blue},                // the second shake the same
        {7, 39, Red},
    };
    std::vector<std::string> paths;
    for (const Shot& s : shots)
        paths.push_back(arm(frame::CaptureKind::Quake, s.step));
    tag(tag::Quake, R"(<QUAKE x="8" count="2" time="1">)");
    EXPECT_TRUE(failures.empty()) << failures.front();
    for (size_t i = 0; i < std::size(shots); ++i)
        EXPECT_EQ(capturedAt(paths[i], shots[i].x, 30), shots[i].colour)
            << "step " << shots[i].step << " x " << shots[i].x;
    const std::vector<Motion> m = motions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, "quake");
    EXPECT_EQ(m[0].steps + m[0].dropped, 8);
    EXPECT_EQ(layer(0)->left, 0);
    EXPECT_EQ(layer(0)->top, 0);
    EXPECT_EQ(shown(44, 30), Blue);
    EXPECT_EQ(shown(36, 30), Red);
}

TEST_F(MotionRun, QuakeWithoutCountOrWhileSkippingOnlyHidesTheMessageBoxes) {
    game.hooks.text.hideMessageBoxes = [] { return true; };
    struct Case {
        const char* text;
        bool skipEffect;
        bool skipping;
    };
    const Case cases[] = {
        {R"(<QUAKE x="8">)", false, false},
        {R"(<QUAKE x="8" count="">)", false, false},
        {R"(<QUAKE x="8" count="3" time="1">)", true, false},
        {R"(<QUAKE x="8" count="3" time="1">)", false, true},
    };
    for (const Case& c : cases) {
        playerSettings().SkipEffect = c.skipEffect ? 1 : 0;
        game.holdSkip = c.skipping ? 1 : 0;
        tag(tag::Quake, c.text);
        const std::vector<std::string> lines = reports.take();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("motion"); }),
                  0)
            << c.text;
        EXPECT_EQ(layer(0)->left, 0) << c.text;
        // Skipping and SkipEffect leave only the present of the message wipe.
        std::vector<std::string> wipes;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(wipes),
                     [](const std::string& l) { return l.starts_with("transition\tmessage"); });
        EXPECT_EQ(wipes.size(), c.skipEffect || c.skipping ? 0u : 1u) << c.text;
    }
}

TEST_F(MotionRun, AClickRemovesTheQuakesPausesAndQuitEndsIt) {
    {
        // 4000 steps of a second each: only the pauses go, every step is still taken.
        LateSignal click(game.advanceEvent);
        tag(tag::Quake, R"(<QUAKE x="4" y="2" count="1000" time="1000">)");
    }
    const std::vector<Motion> m = motions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].steps + m[0].dropped, 4000);
    EXPECT_TRUE(game.advanceEvent.isSet());
    EXPECT_EQ(layer(0)->left, 0);
    EXPECT_EQ(layer(0)->top, 0);

    LateSignal quit(game.quitEvent);
    EXPECT_THROW(tag(tag::Quake, R"(<QUAKE x="4" count="1000000" time="50">)"), exitException);
}

TEST(QuakeSteps, EveryFourStepsReturnToTheStart) {
    const Displacement expected[] = {{8, -3}, {-8, 3}, {-8, 3}, {8, -3}};
    for (int64_t i = 0; i < 12; ++i)
        EXPECT_EQ(quakeStep(i, 8, -3), expected[i % 4]) << i;
    EXPECT_EQ(quakeStep(3999999, 1, 1), (Displacement{1, 1}));
}

TEST_F(MotionRun, FlashShowsItsPictureWithTheTransitionsAroundIt) {
    writeSolidPng("cg\\lightning.png", scenetest::ScreenW, scenetest::ScreenH, 0xFFFF00);
    struct Case {
        const char* text;
        bool skipEffect;
        int steps;        // every step of every half, and a hold per flash
        int32_t holdStep; // the first hold
        uint32_t colour;  // shown at the hold
    };
    const Case cases[] = {
        {R"(<FLASH src="#FFFFFF" wait="0">)", false, 1, 0, 0xFFFFFF},
        {R"(<FLASH src="#ff8000" wait="0" count="3">)", false, 3, 0, 0xFF8000},
        {R"(<FLASH wait="0">)", false, 1, 0, 0x000000},
        {R"(<FLASH src="nosuchpicture" wait="0">)", false, 1, 0, 0x000000},
        {R"(<FLASH src="#12345G" wait="0">)", false, 1, 0, 0x000000}, // no colour: a name
        {R"(<FLASH src="lightning" wait="0" count="0">)", false, 1, 0, 0xFFFF00},
        // fade has no first half: it fades into the flash, then back out of it.
        {R"(<FLASH src="#FFFFFF" before="fade" time="1" wait="0">)", false, 129 + 1 + 129, 129,
         0xFFFFFF},
        {R"(<FLASH src="#FFFFFF" effect="fade" time="1" wait="0">)", false, 259, 129, 0xFFFFFF},
        {R"(<FLASH src="#FFFFFF" effect="fade" after="blind" time="1" wait="0">)", false, 259, 129,
         0xFFFFFF},
        {R"(<FLASH src="#FFFFFF" effect="fade" time="0" wait="0">)", false, 1, 0, 0xFFFFFF},
        {R"(<FLASH src="#FFFFFF" effect="fade" time="1" wait="0">)", true, 1, 0, 0xFFFFFF},
        // SkipEffect empties `effect` only; a `before` of its own stays.
        {R"(<FLASH src="#FFFFFF" before="fade" time="1" wait="0">)", true, 259, 129, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        playerSettings().SkipEffect = c.skipEffect ? 1 : 0;
        const std::string hold = arm(frame::CaptureKind::Flash, c.holdStep);
        tag(tag::Flash, c.text);
        EXPECT_TRUE(failures.empty())
            << c.text << ": " << (failures.empty() ? "" : failures.front());
        failures.clear();
        const std::vector<Motion> m = motions();
        ASSERT_EQ(m.size(), 1u) << c.text;
        EXPECT_EQ(m[0].kind, "flash");
        EXPECT_EQ(m[0].steps + m[0].dropped, c.steps) << c.text;
        EXPECT_EQ(capturedAt(hold, 10, 10), c.colour) << c.text;
        EXPECT_EQ(capturedAt(hold, 70, 50), c.colour) << c.text;
        // The scene comes back and the flash layer goes.
        EXPECT_EQ(layer(FlashLayerId), nullptr) << c.text;
        EXPECT_EQ(shown(10, 10), Red) << c.text;
        EXPECT_EQ(shown(70, 10), Blue) << c.text;
    }
}

TEST_F(MotionRun, FlashWhileSkippingWithoutDrawingAndOnQuitLeavesNothingBehind) {
    game.holdSkip = 1;
    game.skipIndicatorShown = 1;
    tag(tag::Flash, R"(<FLASH src="#FFFFFF" before="fade">)");
    EXPECT_TRUE(motions().empty());
    EXPECT_EQ(layer(FlashLayerId), nullptr);
    game.holdSkip = 0;
    game.skipIndicatorShown = 0;

    // A quit during the hold: the flash layer goes before its picture.
    game.quitEvent.set();
    EXPECT_THROW(tag(tag::Flash, R"(<FLASH src="#FFFFFF" wait="100">)"), exitException);
    game.quitEvent.reset();
    EXPECT_EQ(layer(FlashLayerId), nullptr);
    screen().invalidate(screen().screenRect());
    screen().present();
    EXPECT_EQ(shown(10, 10), Red);
}

TEST(FlashColour, SixHexadecimalDigitsAfterTheHash) {
    struct Case {
        const char* src;
        bool colour;
        uint32_t value; // red in the low byte
    };
    const Case cases[] = {
        {"#FF0000", true, 0x0000FF},
        {"#00ff80", true, 0x80FF00},
        {"#FFF", false, 0},
        {"#FFFFFFF", false, 0},
        {"FF0000", false, 0},
        {"#GG0000", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(flashColour(c.src, v), c.colour) << c.src;
        if (c.colour) {
            EXPECT_EQ(v, c.value) << c.src;
        }
    }
}

namespace {

class AnimRun : public MotionRun {
protected:
    // Frames name001.. in colours of their own; the missing numbers are left out.
    void frames(const char* name, int32_t first, int32_t last,
                std::initializer_list<int32_t> missing = {}) {
        for (int32_t f = first; f <= last; ++f) {
            if (std::find(missing.begin(), missing.end(), f) != missing.end())
                continue;
            char file[64];
            std::snprintf(file, sizeof file, "cg\\%s%03d.png", name, f);
            writeSolidPng(file, 20, 10, colourOf(f));
        }
    }
    static uint32_t colourOf(int32_t f) {
        return 0x101010u * static_cast<uint32_t>(f % 16) + 0x000008u;
    }
    PictureRecord& record(int n) { return staged().layers[static_cast<size_t>(n)]; }
};

} // namespace

TEST_F(AnimRun, FramesPlayInTheirLayerAndTheLastStaysStaged) {
    frames("op", 0, 4, {2});
    std::vector<std::string> paths;
    for (int32_t step = 0; step < 4; ++step)
        paths.push_back(arm(frame::CaptureKind::Anim, step));
    tag(tag::Anim, R"(<ANIM src="op" start="1" end="4" x="30" y="20">)");
    EXPECT_TRUE(failures.empty()) << failures.front();
    // Frame 2 is missing: frame 1 stays on screen for it.
    const int32_t expectedFrame[] = {1, 1, 3, 4};
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(capturedAt(paths[i], 35, 25), colourOf(expectedFrame[i])) << "step " << i;
        EXPECT_EQ(capturedAt(paths[i], 25, 25), Red) << "step " << i; // outside the frame
    }
    const std::vector<Motion> m = motions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, "anim");
    EXPECT_EQ(m[0].steps, 4);
    EXPECT_EQ(m[0].dropped, 0);
    // Record 4 (screen id 11) holds op004 where the animation played, as a save keeps it.
    EXPECT_EQ(record(4).name.view(), "op004");
    EXPECT_EQ(record(4).x, 30);
    EXPECT_EQ(record(4).y, 20);
    EXPECT_EQ(record(4).screenId, 11);
    EXPECT_FALSE(record(4).dirty);
    ASSERT_NE(layer(11), nullptr);
    EXPECT_EQ(layer(11)->picture, &record(4).picture);
    EXPECT_EQ(shown(35, 25), colourOf(4));
    EXPECT_EQ(game.paintSuspended.load(), 0);
}

TEST_F(AnimRun, RecordsStillsAndFrameRanges) {
    frames("ev", 0, 5);
    struct Case {
        const char* text;
        uint16_t movieMode;
        int record; // -1: nothing staged
        int32_t id;
        const char* staged;
        int steps;
    };
    const Case cases[] = {
        {R"(<ANIM num="0" src="ev" start="5" end="5">)", 1, 0, 1, "ev005", 1},
        {R"(<ANIM num="3" src="ev" start="4" end="2">)", 1, 3, 10, "ev002", 0}, // start after end
        {R"(<ANIM num="1" src="ev" start="1" end="5" still="3">)", 2, 1, 8, "ev003", 0},
        {R"(<ANIM num="2" src="ev" start="1" end="5">)", 2, 2, 9, "ev000", 0}, // still empty: 0
        {R"(<ANIM num="5" src="ev" start="1" end="2">)", 1, -1, -1, "", 0},
        {R"(<ANIM num="-1" src="ev" start="1" end="2">)", 1, -1, -1, "", 0},
    };
    for (const Case& c : cases) {
        playerSettings().MovieMode = c.movieMode;
        tag(tag::Anim, c.text);
        const std::vector<Motion> m = motions();
        if (c.record < 0) {
            EXPECT_TRUE(m.empty()) << c.text;
            EXPECT_TRUE(record(5).name.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(m.size(), 1u) << c.text;
        EXPECT_EQ(m[0].steps, c.steps) << c.text;
        EXPECT_EQ(record(c.record).name.view(), c.staged) << c.text;
        EXPECT_EQ(record(c.record).screenId, c.id) << c.text;
        ASSERT_NE(layer(c.id), nullptr) << c.text;
        EXPECT_TRUE(layer(c.id)->visible) << c.text;
    }
    playerSettings().MovieMode = 1;
}

TEST_F(AnimRun, AClickJumpsToTheLastFrameAndQuitLeavesNoFrameOnScreen) {
    frames("op", 0, 3);
    writeSolidPng("cg\\op100000.png", 20, 10, 0x00FF00);
    {
        // 100,000 frames at 10 a second; the click ends them.
        LateSignal click(game.advanceEvent);
        tag(tag::Anim, R"(<ANIM src="op" start="1" end="100000">)");
    }
    const std::vector<Motion> m = motions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_LT(m[0].steps, 100000);
    EXPECT_EQ(record(4).name.view(), "op100000");
    EXPECT_EQ(shown(5, 5), 0x00FF00u);
    EXPECT_FALSE(game.advanceEvent.isSet());

    tag(tag::Clear, "<CLEAR>");
    wipe();
    {
        LateSignal quit(game.quitEvent);
        EXPECT_THROW(tag(tag::Anim, R"(<ANIM num="0" src="op" start="1" end="100000">)"),
                     exitException);
    }
    game.quitEvent.reset();
    // The animation's own picture does not outlive its layer.
    EXPECT_EQ(layer(1), nullptr);
    EXPECT_EQ(game.paintSuspended.load(), 0);
}

TEST_F(AnimRun, HugeDisplacementsAndPositionsAreHeldWithinReach) {
    // Numbers far beyond the screen (the text wraps to 32 bits first): the layers go far
    // off the screen and back, never past what a layer's rectangle can hold.
    tag(tag::Quake, R"(<QUAKE x="2147483647" y="-2147483647" count="1" time="0">)");
    const std::vector<Motion> m = motions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].steps + m[0].dropped, 4);
    EXPECT_EQ(layer(0)->left, 0);
    EXPECT_EQ(layer(0)->top, 0);
    EXPECT_EQ(shown(10, 10), Red);

    frames("far", 1, 1);
    tag(tag::Anim, R"(<ANIM num="2" src="far" start="1" end="1" x="2147483647" y="-2147483648">)");
    EXPECT_EQ(record(2).x, ScrollReach);
    EXPECT_EQ(record(2).y, -ScrollReach);
    ASSERT_NE(layer(9), nullptr);
    EXPECT_EQ(layer(9)->left, ScrollReach);
}
