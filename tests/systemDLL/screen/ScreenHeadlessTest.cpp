// The Screen inside the engine: a headless run whose stand-in script puts layers on the
// screen, and the screenshot the player would see.
#include "e2e/E2eSupport.h"
#include "e2e/ScreenshotSupport.h"

#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"

#include <gtest/gtest.h>

using namespace graphics;

namespace {

using e2e::Rgb;
using e2e::Shot;
using e2e::readPng;

// What the stand-in script shows: a blue background, a red box with a transparent left
// column at (30, 40), and a green box at half opacity over its right end.
struct Scene {
    Picture background;
    MaskedPicture box;
    Picture glass;
};
Scene& scene() {
    static Scene s;
    return s;
}

void attachLayeredGame(OCGame& game) {
    attachGraphics(game);
    auto shown = std::make_shared<bool>(false);
    game.hooks.runtime.step = [&game, shown] {
        if (*shown)
            return false;
        *shown = true;
        Scene& s = scene();
        Screen& screen = graphicsState(game).screen;
        s.background.create(800, 600, 24);
        s.background.fill(0x803010); // Windows colour: red 0x10, green 0x30, blue 0x80
        s.box.create(100, 50, 24);
        s.box.fill(0x0000E0);
        s.box.mask().create(100, 50, 8);
        s.box.mask().fill(255);
        s.box.mask().fill(platform::Rect{0, 0, 10, 50}, 0);
        s.glass.create(40, 40, 24);
        s.glass.fill(0x00C000);
        screen.addLayer(0, &s.background, ColourKey::none(), 1, Visible::Yes);
        screen.addLayer(5, &s.box, ColourKey::none(), 1, Visible::Yes);
        screen.moveLayer(5, 30, 40);
        screen.addLayer(8, &s.glass, ColourKey::none(), 1, Visible::Yes);
        screen.moveLayer(8, 115, 70);
        screen.setOpacity(8, 50);
        screen.invalidate(screen.screenRect(), PresentNow::Yes);
        game.selectionWait(false, false, true, "click");
        return true;
    };
}

TEST(ScreenHeadless, TheScreenshotShowsTheLayersWhereTheyWereAdded) {
    e2e::Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tlayers\ntitle\t=\t层\nstart\t=\tstart.txt\n");
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, "screenshot shot.png\nquit\n", attachLayeredGame);
    EXPECT_EQ(run.launchResult, 0);
    EXPECT_EQ(run.status, 0) << run.message;

    const Shot shot = readPng(s.file("shot.png"));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    // With MMXUsed on (the default on this processor) the box's full coverage blends by D
    // at (255 * 255) >> 8 = 254; the glass at 50 % blends by D at 127.
    auto d = [](uint8_t dst, uint8_t src, int level) {
        return static_cast<uint8_t>(((src - dst) * level + 256 * dst) >> 8);
    };
    const Rgb blue{0x10, 0x30, 0x80};
    const Rgb red{d(0x10, 0xE0, 254), d(0x30, 0, 254), d(0x80, 0, 254)};
    EXPECT_EQ(red, (Rgb{222, 0, 1}));
    EXPECT_EQ(shot.at(0, 0), blue);
    EXPECT_EQ(shot.at(799, 599), blue);
    EXPECT_EQ(shot.at(35, 45), blue);  // the transparent column of the box
    EXPECT_EQ(shot.at(40, 40), red);   // its first opaque pixel, top-left
    EXPECT_EQ(shot.at(40, 89), red);   // bottom-left
    EXPECT_EQ(shot.at(129, 50), red);  // right edge, above the glass
    EXPECT_EQ(shot.at(130, 50), blue);
    EXPECT_EQ(shot.at(40, 90), blue);
    EXPECT_EQ(shot.at(120, 80), (Rgb{d(red.r, 0, 127), d(red.g, 0xC0, 127), d(red.b, 0, 127)}));
    EXPECT_EQ(shot.at(150, 100), (Rgb{d(blue.r, 0, 127), d(blue.g, 0xC0, 127), d(blue.b, 0, 127)}));
    EXPECT_EQ(shot.at(155, 100), blue);
}

} // namespace
