/*
 * Slides two letterbox pictures in from below and above while a third fades in over them, and
 * plays the same motion backwards to close. The pictures belong to the runtime state's view, and
 * the layers are given pointers to them, which sets the order of the steps: layers are removed
 * before their pictures are freed.
 */
#include "runtime/ViewAnimation.h"

#include "automation/PlayerWait.h"
#include "graphics/GraphicsState.h"
#include "resource/image/PictureLoader.h"
#include "runtime/ClickWait.h"
#include "runtime/RuntimeState.h"

#include <mutex>

namespace runtime {

namespace {

constexpr int32_t Layers[3] = {ViewLowerLayer, ViewUpperLayer, ViewOverLayer};
constexpr const char* Names[3] = {"view1.png", "view2.png", "view3.png"};
// Must divide evenly by Steps: ten moves of 10 pixels cover exactly 100, so the pictures end at
// their resting place.
constexpr int32_t Travel = 100; // pixels from the resting place
constexpr int32_t Steps = 10;
constexpr int32_t StepMs = 10;

void setOpacities(graphics::Screen& screen, int32_t slid, int32_t over) {
    screen.setOpacity(ViewLowerLayer, slid);
    screen.setOpacity(ViewUpperLayer, slid);
    screen.setOpacity(ViewOverLayer, over);
}

void step(OCGame& game, graphics::Screen& screen, int32_t lowerMove, int32_t slid, int32_t over) {
    {
        // Moves and opacities change under one lock, so a step is not seen half done by code that
        // takes it too.
        std::lock_guard lock(screen.lock());
        screen.offsetLayer(ViewLowerLayer, 0, lowerMove);
        screen.offsetLayer(ViewUpperLayer, 0, -lowerMove);
        setOpacities(screen, slid, over);
    }
    screen.present();
    genericWait(game, StepMs, false, false, false);
}

} // namespace

void openView(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    {
        std::lock_guard lock(screen.lock());
        for (const int32_t id : Layers)
            screen.removeLayer(id);
    }
    auto view = std::make_unique<ViewPictures>();
    for (int i = 0; i < 3; ++i)
        (void)resource::image::loadPicture(false, view->pictures[static_cast<size_t>(i)], Names[i], false);
    {
        std::lock_guard lock(screen.lock());
        for (int i = 0; i < 3; ++i)
            screen.addLayer(Layers[i], &view->pictures[static_cast<size_t>(i)], graphics::ColourKey::none(), 1,
                            graphics::Visible::Yes);
        screen.moveLayer(ViewLowerLayer, 0, Travel);
        screen.moveLayer(ViewUpperLayer, 0, -Travel);
        setOpacities(screen, 0, 0);
    }
    // Moving the pointer leaves the pictures where they are in memory, so the layers' pointers
    // stay good.
    rs.view = std::move(view);
    // Like a transition, the animation is no wait for the player: the automation delivers
    // nothing at its 10 ms steps.
    PlayerWaitHold hold(game.playerWaits);
    // Opacities run from 0 to 45 for the sliding pair and from 0 to 90 for the third layer.
    for (int32_t k = 0; k < Steps; ++k)
        step(game, screen, -Travel / Steps, 5 * k, 10 * k);
}

void closeView(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    if (!rs.view)
        return;
    PlayerWaitHold hold(game.playerWaits);
    // Ten steps again, with opacities falling from 50 to 5 and from 100 to 10.
    for (int32_t n = 100; n >= 10; n -= 10)
        step(game, screen, Travel / Steps, n / 2, n);
    {
        std::lock_guard lock(screen.lock());
        for (const int32_t id : Layers)
            screen.hideLayer(id);
    }
    screen.present();
    {
        std::lock_guard lock(screen.lock());
        for (const int32_t id : Layers)
            screen.removeLayer(id);
    }
    rs.view.reset();
}

} // namespace runtime
