// The implicit choice menu brought up on the game's own subsystems over the real Screen at
// 800 x 600 (no window): five CHOICE tags with text choices whose boxes have frame pictures
// (CHOICE.INI with framename, onFramename and pushFramename), then the menu built and shown
// — faces hidden, background, items, message window, cursor marks and their ticker — and the
// first frame of its fade presented. The menu is closed between iterations, outside the
// timing. The face games get ("宋体", Noto Serif CJK SC), antialiased.
//
//   build/default/bin/bench_menu --benchmark_min_time=0.5
#include "fontshim/FontShimTesting.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "graphics/Transition.h"
#include "platform/CodePage.h"
#include "platform/Surface.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "text/TextState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

std::filesystem::path scratchFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "vn-bench-menu";
        std::filesystem::create_directories(f / "data");
        fontshim::testing::reset(f.string());
        return f;
    }();
    return folder;
}

void writePicture(const std::string& name, int32_t width, int32_t height, uint32_t colour) {
    graphics::MaskedPicture p;
    if (p.create(width, height, 24)) {
        p.fill(colour);
        (void)resource::image::writePicture(p, name, resource::image::WriteFormat::Png);
    }
}

text::ChoiceLayout menuLayout() {
    text::ChoiceLayout layout;
    layout.cursor = "data\\cursor.png";
    for (int k = 0; k < 5; ++k) {
        text::ChoiceButtonLayout& c = layout.buttons[static_cast<size_t>(k)];
        c.box.left = 180;
        c.box.top = 80 + 70 * k;
        c.box.width = 440;
        c.box.height = 50;
        c.box.frameName = "data\\frame.png";
        c.box.transparency = 90;
        c.onFrameName = "data\\on.png";
        c.pushFrameName = "data\\push.png";
    }
    return layout;
}

void showMenuOfFiveChoices(benchmark::State& state) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratchFolder());
    resource::setMissingFilePrompt(false);
    platform::setAnsiCodePage(936);
    playerSettings().Antialiasing = 1;
    playerSettings().BackgroundTrans = 1;
    writePicture("data\\frame.png", 440, 50, 0x402020);
    writePicture("data\\on.png", 440, 50, 0x804040);
    writePicture("data\\push.png", 440, 50, 0xC06060);
    writePicture("data\\cursor.png", 8 * 24, 24, 0x00FFFF);

    OCGame game;
    game.screenWidth = 800;
    game.screenHeight = 600;
    game.createEvents();
    platform::Surface backBuffer(800, 600);
    runtime::attachRuntime(game);
    graphics::attachGraphics(game);
    text::attachText(game);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    screen.start(nullptr, backBuffer);
    {
        text::TextState& t = text::textState(game);
        text::TextBoxLayouts boxes{};
        boxes[0] = text::BoxLayout{20, 420, 760, 170, 36, 22, 30, 14, 0, 0, {}, 80};
        t.window.setLayouts(boxes, text::BoxLayout{100, 90, 600, 300, 4, 4, 8, 8, 0, 0, {}, 50});
        t.choices = menuLayout();

        graphics::MaskedPicture background;
        background.create(800, 600, 24);
        std::mt19937 rng(7);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t i = 0; i < 800 * 3; ++i)
                background.row(y)[i] = static_cast<uint8_t>(rng());
        screen.addLayer(0, &background, graphics::ColourKey::none(), 1, graphics::Visible::Yes);
        screen.invalidate({0, 0, 800, 600});
        screen.present();

        text::ChoiceMenu& menu = t.menu;
        // Only the fade's first frame: one step of the second half of "fade".
        menu.scene.fadeIn = [&game](int32_t) {
            graphics::TransitionPicture held;
            graphics::transitionIn(game, "fade", 16, 16, 0, held, {});
        };
        const char* texts[5] = {"去车站看看", "还是回家吧，明天再说", "打个电话问问", "在公园里坐一会儿",
                                "什么也不做"};
        std::string tags[5];
        for (int k = 0; k < 5; ++k)
            tags[k] = platform::fromUtf8(std::string("<CHOICE text=\"") + texts[k] + "\" href=\"#x\">");

        for (auto _ : state) {
            for (const std::string& tag : tags)
                menu.choiceTag(tag);
            menu.showMenu();
            state.PauseTiming();
            if (menu.items().size() != 5) {
                state.SkipWithError("the menu did not make five choices");
                break;
            }
            menu.close();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations());
        screen.removeLayer(0);
    }
    screen.stop();
    std::filesystem::current_path(previous);
}
BENCHMARK(showMenuOfFiveChoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
