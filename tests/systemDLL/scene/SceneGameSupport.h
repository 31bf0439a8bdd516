#pragma once
// A game with the scene attached and a small started Screen (no window), in a scratch game
// folder; tags run through the dispatch table as the interpreter runs them.
#include "SceneTestSupport.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/SceneTags.h"
#include "platform/CodePage.h"
#include "platform/Surface.h"
#include "resource/ResourceStream.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "systemDLL/frame/FrameHarness.h"
#include "systemDLL/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace scenetest {

inline constexpr int32_t ScreenW = 80;
inline constexpr int32_t ScreenH = 60;

class SceneGame : public ::testing::Test {
protected:
    SceneGame() : surface(ScreenW, ScreenH) {
        resource::setMissingFilePrompt(false);
        platform::setAnsiCodePage(936);
        PlayerSettings& s = playerSettings();
        s.SkipEffect = 0;
        s.MessageEffect = 1;
        s.shading = 1;
        s.ExtraCG = 0;
        game.pictureFolder = "cg\\";
        game.dataFolder = "data\\";
        game.screenWidth = ScreenW;
        game.screenHeight = ScreenH;
        game.createEvents();
        graphics::attachScene(game);
        screen().start(nullptr, surface);
    }
    ~SceneGame() override { screen().stop(); }

    graphics::Screen& screen() { return graphics::graphicsState(game).screen; }
    graphics::StagedScene& staged() { return graphics::graphicsState(game).scene.staged; }

    // Runs one tag written in UTF-8: "<BACKGROUND src=\"bg\">".
    void tag(uint16_t code, const std::string& utf8) {
        runtime::runtimeState(game).dispatch.dispatch(game, code, ScanString(platform::fromUtf8(utf8)));
    }
    void wipe(const std::string& attributes = "") {
        tag(script::tag::Wipe, "<WIPE " + attributes + ">");
    }
    // 0xRRGGBB of the back buffer, what the window was last given.
    uint32_t shown(int32_t x, int32_t y) {
        std::lock_guard lock(screen().lock());
        return rgbAt(screen().backBuffer(), x, y);
    }
    const graphics::ScreenLayer* layer(int32_t id) { return screen().findLayer(id); }

    frametest::TempGameFolder folder;
    platform::Surface surface;
    OCGame game;
    runtimetest::Reports reports;
};

} // namespace scenetest
