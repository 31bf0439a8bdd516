// The scene in a headless run: a script of backgrounds, a character, a glass layer and
// WIPEs of three effects, with a click wait before the first and after each; the screenshots taken in those
// waits are read back at chosen pixels. The pictures are made here by the engine's own
// PNG writer.
#include "e2e/E2eSupport.h"
#include "e2e/ScreenshotSupport.h"

#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "graphics/SceneTags.h"
#include "resource/image/PictureLoader.h"
#include "runtime/Attach.h"
#include "runtime/ClickWait.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using e2e::Rgb;
using e2e::Shot;
using e2e::readPng;

// A picture of one colour (Windows colour value), fully covered when masked.
void writeSolid(const std::string& path, int32_t w, int32_t h, uint32_t colour, bool masked = false) {
    graphics::MaskedPicture p;
    ASSERT_TRUE(p.create(w, h, 24));
    p.fill(colour);
    if (masked) {
        ASSERT_TRUE(p.mask().create(w, h, 8));
        p.mask().fill(255);
    }
    ASSERT_TRUE(resource::image::writePicture(p, path, resource::image::WriteFormat::Png)) << path;
}

void attachScene(OCGame& game) {
    runtime::attachRuntime(game);
    graphics::attachGraphics(game);
    graphics::attachScene(game);
    runtime::runtimeState(game).dispatch.set(script::tag::K, [](OCGame& g, const ScanString&) {
        runtime::clickWait(g, runtime::NoTimeLimit);
    });
}

// The D blend of one channel at a level (the compositor's rule for a layer's opacity).
uint8_t blend(uint8_t dst, uint8_t src, int level) {
    return static_cast<uint8_t>(((src - dst) * level + 256 * dst) >> 8);
}

} // namespace

TEST(SceneRun, WipesShowBackgroundsCharactersAndGlass) {
    e2e::Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tscene\ntitle\t=\t场景\nstart\t=\tstart.txt\n");
    s.writeGameText("game/ALIGN.INI", "[ALIGN0]\nalignname\t=\tcentre\nalignX\t=\t400\nalignY\t=\t200\n");
    // The default times for the fade and the spiral: the full 1600 ms, 128 steps of 12 ms.
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"sky\">\n<K>\n<WIPE effect=\"fade\">\n<K>\n"
                    "<BUSTUP name=\"ann\" body=\"body\" face=\"smile\" align=\"centre\">\n"
                    "<GLASS src=\"#0000FF\" x=\"700\" transparent=\"50\">\n"
                    "<WIPE effect=\"SPIRAL\">\n<K>\n"
                    "<BUSTUP name=\"ann\" mode=\"off\">\n<BACKGROUND src=\"#00FF00\">\n"
                    "<WIPE effect=\"blind\" time=\"3\">\n<K>\n");
    {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(s.path() / "game");
        writeSolid("cg\\sky.png", 800, 600, 0xC08060); // red 0x60, green 0x80, blue 0xC0
        writeSolid("cg\\ann\\body.png", 200, 400, 0x808080, true);
        writeSolid("cg\\ann\\smile.png", 200, 100, 0xFFFFFF, true);
        std::filesystem::current_path(previous);
    }
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(
        s,
        // A transition is no wait for the player: each screenshot is taken at the click
        // wait after its WIPE, however long the WIPE took.
        "click\nscreenshot one.png\nclick\n"
        "screenshot two.png\nclick\n"
        "screenshot three.png\nquit\n",
        attachScene);
    EXPECT_EQ(run.status, 0) << run.message;

    const Rgb sky{0x60, 0x80, 0xC0};
    const Shot one = readPng(s.file("one.png"));
    ASSERT_EQ(one.width, 800);
    EXPECT_EQ(one.at(0, 0), sky);
    EXPECT_EQ(one.at(400, 300), sky);
    EXPECT_EQ(one.at(799, 599), sky);

    // The character centred on x = 400 from y = 200, its face over the top of its body; the
    // glass from x = 700 at half opacity.
    const Shot two = readPng(s.file("two.png"));
    ASSERT_EQ(two.width, 800);
    // The face is drawn over the body through its mask first, then the whole character over
    // the sky: two blends at full coverage.
    const uint8_t faceOverBody = blend(0x80, 0xFF, 254);
    const Rgb white{blend(0x60, faceOverBody, 254), blend(0x80, faceOverBody, 254), blend(0xC0, faceOverBody, 254)};
    const Rgb grey{blend(0x60, 0x80, 254), blend(0x80, 0x80, 254), blend(0xC0, 0x80, 254)};
    EXPECT_EQ(two.at(350, 250), white);
    EXPECT_EQ(two.at(300, 200), white);
    EXPECT_EQ(two.at(350, 450), grey);
    EXPECT_EQ(two.at(499, 599), grey);
    EXPECT_EQ(two.at(299, 250), sky);
    EXPECT_EQ(two.at(500, 250), sky);
    EXPECT_EQ(two.at(350, 199), sky);
    EXPECT_EQ(two.at(699, 10), sky);
    EXPECT_EQ(two.at(750, 10), (Rgb{blend(0x60, 0, 127), blend(0x80, 0, 127), blend(0xC0, 0xFF, 127)}));

    // The character gone, a green background, the glass still there.
    const Shot three = readPng(s.file("three.png"));
    ASSERT_EQ(three.width, 800);
    const Rgb green{0, 0xFF, 0};
    EXPECT_EQ(three.at(350, 250), green);
    EXPECT_EQ(three.at(0, 599), green);
    EXPECT_EQ(three.at(750, 300), (Rgb{0, blend(0xFF, 0, 127), blend(0, 0xFF, 127)}));

    // One line for each WIPE; the steps rendered and dropped, both halves of the spiral.
    std::vector<std::string> transitions;
    for (const std::string& line : run.trace) {
        if (line.rfind("transition\t", 0) == 0) {
            transitions.push_back(line);
            std::cout << line << "\n"; // the figures of the 800 x 600 run
        }
    }
    ASSERT_EQ(transitions.size(), 3u);
    auto stepsOf = [](const std::string& line) {
        const size_t a = line.find('\t', 11);
        const size_t b = line.find('\t', a + 1);
        const size_t c = line.find('\t', b + 1);
        return std::stoi(line.substr(a + 1, b - a - 1)) + std::stoi(line.substr(b + 1, c - b - 1));
    };
    EXPECT_EQ(transitions[0].substr(0, 16), "transition\tfade\t");
    EXPECT_EQ(stepsOf(transitions[0]), 129);
    EXPECT_EQ(transitions[1].substr(0, 18), "transition\tSPIRAL\t");
    EXPECT_EQ(stepsOf(transitions[1]), 258);
    EXPECT_EQ(stepsOf(transitions[2]), 129);
    // The scene's reports reach the trace too.
    EXPECT_NE(std::find(run.trace.begin(), run.trace.end(), "bg\tsky"), run.trace.end());
    EXPECT_NE(std::find(run.trace.begin(), run.trace.end(), "bustup\t0\tann body smile"), run.trace.end());
}
