// WIPE and the message wipe inside a game with a small started Screen: what each effect
// renders (from its report), the scene it ends on, and what skipping, SkipEffect, a click,
// a quit and a load do to it.
#include "SceneGameSupport.h"

#include "ImageFixtures.h"
#include "automation/Capture.h"
#include "base/OCException.h"
#include "graphics/Scene.h"
#include "graphics/ScreenSteps.h"
#include "graphics/Transition.h"
#include "resource/image/PictureLoader.h"

#include <charconv>
#include <filesystem>
#include <fstream>

using namespace graphics;
using scenetest::writeSolidPng;
namespace tag = script::tag;

namespace {

struct Ran {
    std::string effect;
    int steps = -1;
    int dropped = -1;
};

class TransitionRun : public scenetest::SceneGame {
protected:
    TransitionRun() {
        tag(tag::Background, R"(<BACKGROUND src="#202020">)");
        wipe();
        reports.take();
    }
    // The transitions reported since the last call.
    std::vector<Ran> ran() {
        std::vector<Ran> out;
        for (const std::string& line : reports.take("transition")) {
            Ran r;
            const size_t a = line.find('\t');
            const size_t b = line.find('\t', a + 1);
            const size_t c = line.find('\t', b + 1);
            r.effect = line.substr(0, a);
            r.steps = std::stoi(line.substr(a + 1, b - a - 1));
            r.dropped = std::stoi(line.substr(b + 1, c - b - 1));
            out.push_back(r);
        }
        return out;
    }
    void stageRed() { tag(tag::Background, R"(<BACKGROUND src="#FF0000">)"); }
};

} // namespace

TEST_F(TransitionRun, EveryEffectRunsItsStepsAndEndsOnTheNewScene) {
    // A rule picture of the screen's size for "noize" and a named rule.
    writeSolidPng("data\\noize.png", scenetest::ScreenW, scenetest::ScreenH, 0x404040);
    writeSolidPng("data\\diagonal.png", scenetest::ScreenW, scenetest::ScreenH, 0x808080);
    struct Case {
        const char* effect;
        int steps; // rendered and dropped, both halves
    };
    const Case cases[] = {
        {"fade", 129},       {"FADE", 129},      {"Blind", 129},    {"raster", 129},
        {"spiral", 258},     {"whiteout", 258},  {"BlackOut", 258}, {"transform", 24 + 47},
        {"noize", 129},      {"diagonal", 129},  {"nosuchrule", 0}, {"over", 0},
        {"", 0},
    };
    uint32_t colour = 0xFF0000;
    for (const Case& c : cases) {
        // Each case changes the colour, so that the final present has something to show.
        colour = colour == 0xFF0000 ? 0x00FF00 : 0xFF0000;
        char name[8];
        std::snprintf(name, sizeof name, "#%06X", colour);
        tag(tag::Background, std::string(R"(<BACKGROUND src=")") + name + "\">");
        wipe(std::string(R"(effect=")") + c.effect + R"(" time="2")");
        const std::vector<Ran> r = ran();
        ASSERT_EQ(r.size(), 1u) << c.effect;
        EXPECT_EQ(r[0].effect, c.effect);
        EXPECT_EQ(r[0].steps + r[0].dropped, c.steps) << c.effect;
        EXPECT_GE(r[0].steps, c.steps ? 1 : 0) << c.effect; // the final step is never dropped
        EXPECT_EQ(shown(0, 0), colour) << c.effect;
        EXPECT_EQ(shown(40, 30), colour) << c.effect;
        EXPECT_EQ(shown(79, 59), colour) << c.effect;
    }
}

TEST_F(TransitionRun, SkipEffectAndSkippingDropTheEffect) {
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0)
            playerSettings().SkipEffect = 1;
        else
            game.holdSkip = 1;
        stageRed();
        wipe(R"(effect="fade" time="16")");
        const std::vector<Ran> r = ran();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].effect, "");
        EXPECT_EQ(r[0].steps, 0);
        EXPECT_EQ(shown(10, 10), 0xFF0000u);
        playerSettings().SkipEffect = 0;
        game.holdSkip = 0;
        tag(tag::Background, R"(<BACKGROUND src="#202020">)");
        wipe();
        ran();
    }
}

TEST_F(TransitionRun, AClickJumpsToTheFinalFrame) {
    stageRed();
    game.advanceEvent.set();
    wipe(R"(effect="fade" time="16")"); // 1600 ms unless cut short
    const std::vector<Ran> r = ran();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].steps, 2); // the first level, then the final one
    EXPECT_EQ(r[0].dropped, 0);
    EXPECT_EQ(shown(10, 10), 0xFF0000u);
    // The click was the transition's: the next wait does not see it.
    EXPECT_FALSE(game.advanceEvent.isSet());
}

TEST_F(TransitionRun, QuitAndLoadUnwindOutOfTheSteps) {
    stageRed();
    game.quitEvent.set();
    EXPECT_THROW(wipe(R"(effect="fade" time="16")"), exitException);
    game.quitEvent.reset();
    game.loadEvent.set();
    EXPECT_THROW(wipe(R"(effect="blind" time="16")"), loadException);
    game.loadEvent.reset();
    // The presentation thread runs again after the unwinding.
    screen().invalidate(screen().screenRect());
    screen().present();
    EXPECT_EQ(shown(10, 10), 0xFF0000u);
}

TEST_F(TransitionRun, SkippingWithoutDrawingOnlyRecordsTheSeenPictures) {
    writeSolidPng("cg\\ev01.png", scenetest::ScreenW, scenetest::ScreenH, 0xFFFFFF);
    tag(tag::Background, R"(<BACKGROUND src="ev01">)");
    game.holdSkip = 1;
    game.skipIndicatorShown = 1;
    wipe(R"(effect="fade")");
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(shown(10, 10), 0x202020u);
    EXPECT_TRUE(staged().background.dirty);
    EXPECT_TRUE(graphicsState(game).scene.seen.contains("ev01"));

    // The skip repaint shows it later.
    game.holdSkip = 0;
    game.skipIndicatorShown = 0;
    game.hooks.graphics.transition("fade", "1");
    EXPECT_EQ(shown(10, 10), 0xFFFFFFu);
}

TEST_F(TransitionRun, TheMessageWipeRevealsWithTheBlind) {
    auto& seam = runtime::runtimeState(game).seams.scene.messageWipe;
    ASSERT_TRUE(seam);
    seam(16); // 16 steps of 80 / 16 ms
    std::vector<Ran> r = ran();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].effect, "message");
    EXPECT_EQ(r[0].steps + r[0].dropped, 16);
    messageWipe(game, 8, 16);
    r = ran();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].steps + r[0].dropped, 8);

    // Without the message effect only the dirty area is presented.
    playerSettings().MessageEffect = 0;
    seam(16);
    EXPECT_TRUE(ran().empty());

    // A WIPE with boxes on screen hides them with the message wipe first.
    playerSettings().MessageEffect = 1;
    game.hooks.text.hideMessageBoxes = [] { return true; };
    stageRed();
    wipe();
    r = ran();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].effect, "message");
    EXPECT_EQ(r[1].effect, "");
}

TEST_F(TransitionRun, RulePicturesAreReadByTheirIndicesAndRecordedAsSeen) {
    // An 8-bit rule of the screen's size: index 0 on the left half, 255 on the right. Its
    // palette is no grey ramp (entry 0 white, entry 255 black), so colours would reveal the
    // right half first.
    std::vector<uint8_t> indices(static_cast<size_t>(scenetest::ScreenW) * scenetest::ScreenH);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = i % scenetest::ScreenW < scenetest::ScreenW / 2 ? 0 : 255;
    std::vector<uint8_t> palette(256 * 3, 0);
    palette[0] = palette[1] = palette[2] = 255;
    std::filesystem::create_directories("data");
    const std::vector<uint8_t> png =
        fixtures::makeIndexedPng(scenetest::ScreenW, scenetest::ScreenH, indices, palette);
    std::ofstream("data/reveal.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    TransitionPicture held;
    transitionOut(game, "reveal", 256, 16, 0, held);
    ASSERT_TRUE(held.present());
    EXPECT_EQ(held.picture.bits(), 8);
    EXPECT_TRUE(graphicsState(game).scene.seen.contains("reveal"));
    stageRed();
    applyScene(game);
    // 4 x 32 = 128: the left half (rule 0) is half way, the right half (255) not begun.
    screen().presentStep(step::Rule, 32, &held.picture);
    EXPECT_NE(shown(10, 10), 0x202020u);
    EXPECT_NE(shown(10, 10), 0xFF0000u);
    EXPECT_EQ(shown(70, 10), 0x202020u);
    transitionIn(game, "reveal", 256, 16, 0, held, "");
    EXPECT_EQ(shown(70, 10), 0xFF0000u);
}

TEST_F(TransitionRun, TheTwoHalvesForScreensThatDrawBetweenThem) {
    TransitionPicture held;
    transitionOut(game, "WhiteOut", 256, 16, 0, held);
    EXPECT_EQ(shown(0, 0), 0xFFFFFFu); // ends on the white screen
    EXPECT_EQ(shown(79, 59), 0xFFFFFFu);
    EXPECT_TRUE(held.present());
    stageRed();
    applyScene(game);
    EXPECT_EQ(shown(40, 30), 0xFFFFFFu); // nothing shown until the second half
    transitionIn(game, "fade", 256, 16, 0, held, "");
    EXPECT_EQ(shown(40, 30), 0xFF0000u);
    EXPECT_FALSE(held.present());
    EXPECT_TRUE(ran().empty()); // the callers report what their screens do
}

TEST(MessageWipe, ItsLastLevelIsTheFinalOneThatIsNeverDropped) {
    struct Case {
        int32_t steps, durationMs;
        size_t levels;
        int32_t lastLevel, finalLevel;
        uint32_t stepMs;
    };
    const Case cases[] = {
        {16, -1, 15, 224, 240, 50}, // screen width / 16 ms a step at 800 pixels
        {8, 16, 7, 192, 224, 2},
        {-1, 160, 15, 224, 240, 10},
        {1, 100, 0, 0, 0, 100}, // one level: only the final one
    };
    for (const Case& c : cases) {
        const StepRun run = messageWipeRun(c.steps, c.durationMs, 800);
        EXPECT_EQ(run.kind, step::Blind);
        ASSERT_EQ(run.levels.size(), c.levels) << c.steps;
        if (!run.levels.empty()) {
            EXPECT_EQ(run.levels.back(), c.lastLevel) << c.steps;
        }
        EXPECT_TRUE(run.hasFinal) << c.steps;
        EXPECT_EQ(run.finalLevel, c.finalLevel) << c.steps;
        EXPECT_EQ(run.stepMs, c.stepMs) << c.steps;
    }
}

namespace {

// Captures armed for the next transition, and what failed of them.
class TransitionCapture : public TransitionRun {
protected:
    TransitionCapture() {
        frame::takeAllCaptures();
        frame::setCaptureFailureHandler([this](const std::string& m) { failures.push_back(m); });
    }
    ~TransitionCapture() override {
        frame::setCaptureFailureHandler({});
        frame::takeAllCaptures();
    }
    std::string arm(int32_t step) {
        frame::ArmedCapture c;
        c.step = step;
        c.path = (folder.path() / ("step" + std::to_string(step) + ".png")).string();
        c.where = "capture " + std::to_string(step);
        frame::armCapture(c);
        return c.path;
    }
    std::vector<std::string> failures;
};

} // namespace

TEST_F(TransitionCapture, TheStepIsWrittenAsShownAndCapturesThatCannotBeServedFail) {
    // Both halves of a spiral are numbered through: 129 before the scene, 129 after.
    const std::string inFirstHalf = arm(3);
    const std::string last = arm(257);
    const std::string beyond = arm(258);
    stageRed();
    wipe(R"(effect="spiral" time="1")");
    EXPECT_EQ(failures, std::vector<std::string>{"capture 258: the transition \"spiral\" has 258 steps (0 to 257)"});
    // Early in the first half the old grey swirls at the centre; the last step is the red.
    const struct {
        std::string path;
        uint32_t centre;
    } shots[] = {{inFirstHalf, 0x202020}, {last, 0xFF0000}};
    for (const auto& [path, centre] : shots) {
        resource::ResourceStream stream;
        ASSERT_TRUE(stream.open(platform::fromUtf8(path))) << path;
        graphics::MaskedPicture shot;
        resource::image::decodePicture(stream, shot, false);
        ASSERT_EQ(shot.width(), scenetest::ScreenW) << path;
        ASSERT_EQ(shot.height(), scenetest::ScreenH) << path;
        EXPECT_EQ(scenetest::rgbAt(shot, 40, 30), centre) << path;
    }
    EXPECT_FALSE(frame::captureArmed());

    // A click cuts the fade short before step 64; an effect with no steps has none.
    failures.clear();
    arm(64);
    tag(tag::Background, R"(<BACKGROUND src="#00FF00">)");
    game.advanceEvent.set();
    wipe(R"(effect="fade" time="16")");
    arm(0);
    stageRed();
    wipe(R"(effect="over")");
    EXPECT_EQ(failures, (std::vector<std::string>{"capture 64: the transition \"fade\" ended before step 64 was shown",
                                                  "capture 0: the transition \"over\" has 0 steps"}));
}
