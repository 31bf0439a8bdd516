/*
 * Connects the frame and the script runtime to the graphics: attachGraphics fills hooks and two
 * scene seams with lambdas that forward to the display device and the Screen of one GraphicsState.
 * That state is made on the first request and handed to the game object. The lambdas hold a
 * reference to it, so they may be called only while the game keeps it.
 */
#include "graphics/GraphicsState.h"

#include "frame/Settings.h"
#include "graphics/PixelMode.h"
#include "runtime/RuntimeState.h"

namespace graphics {

GraphicsState& graphicsState(OCGame& game) {
    if (GraphicsState* s = game.state<GraphicsState>())
        return *s;
    return game.attach(std::make_unique<GraphicsState>());
}

void applyPixelSetting() {
    setMmxUsed(playerSettings().MMXUsed != 0);
}

void attachGraphics(OCGame& game) {
    GraphicsState& g = graphicsState(game);
    GraphicsHooks& hooks = game.hooks.graphics;
    // The settings are loaded by the time the display device is made.
    hooks.createDisplayDevice = [&g] {
        // The pixel rules are chosen before the device exists, so drawing that follows already
        // uses the player's setting.
        applyPixelSetting();
        g.display.create();
    };
    hooks.releaseDisplayDevice = [&g] { g.display.release(); };
    hooks.setFullScreenMode = [&g](int32_t width, int32_t height) {
        return g.display.setFullScreenMode(width, height);
    };
    hooks.restoreDisplayMode = [&g] { g.display.restore(); };
    hooks.startScreen = [&g](platform::Surface& backBuffer, platform::PresentTarget& window) {
        g.screen.start(&window, backBuffer);
    };
    hooks.stopScreen = [&g] { g.screen.stop(); };
    hooks.pausePresentation = [&g] { g.screen.pausePresentation(); };
    hooks.resumePresentation = [&g] { g.screen.resumePresentation(); };
    hooks.clearTickers = [&g] { g.screen.clearTickers(); };
    // The script has ended: nothing is presented from now on, so the pictures of its scene
    // may go.
    hooks.releaseScriptPictures = [&g] {
        // The pause is still in force when the hook returns.
        g.screen.pausePresentation();
        g.screen.setActive(false);
    };
    runtime::SceneSeams& scene = runtime::runtimeState(game).seams.scene;
    scene.present = [&g] { g.screen.present(); };
    scene.removeLayer = [&g](int32_t id) { g.screen.removeLayer(id); };
}

} // namespace graphics
