// The choice menu's highlight moving from one text choice to the other on the game's host
// over the real Screen at 800 x 600 (no window), with a background, the message box and
// the cursor marks: one choice unhighlighted and the other highlighted, each redrawing its
// bold text in the new colour, changing its frame and presenting what changed. The face
// games get ("宋体", Noto Serif CJK SC), antialiased.
//
//   highlightChange/FRAMES   FRAMES 0: blank frames (CHOICE.INI without pictures);
//                            1: frame pictures for the rest, hover and press looks
//
//   showMenuOfFiveChoices    the implicit menu brought up on the game's own subsystems: five
//                            CHOICE tags with text choices whose boxes have frame pictures
//                            (framename, onFramename, pushFramename), the menu built and
//                            shown (faces hidden, background, items, message window, cursor
//                            marks and their ticker) and the first frame of its fade
//                            presented; the menu is closed between iterations, untimed
//
//   build/default/bin/bench_choice --benchmark_min_time=0.5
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
#include "text/ChoiceItems.h"
#include "text/TextState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

// A scratch folder as the game folder: fontshim's font.ini (none) and the frame pictures.
std::filesystem::path scratchFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "vn-bench-choice";
        std::filesystem::create_directories(f / "data");
        fontshim::testing::reset(f.string());
        return f;
    }();
    return folder;
}

void writeFrame(const std::string& name, uint32_t colour, int32_t width = 600, int32_t height = 60) {
    graphics::MaskedPicture p;
    if (p.create(width, height, 24)) {
        p.fill(colour);
        (void)resource::image::writePicture(p, name, resource::image::WriteFormat::Png);
    }
}

// A screen of noise, so that nothing drawn over it compresses into a special case.
void fillWithNoise(graphics::MaskedPicture& background) {
    background.create(800, 600, 24);
    std::mt19937 rng(7);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t i = 0; i < 800 * 3; ++i)
            background.row(y)[i] = static_cast<uint8_t>(rng());
}

text::ChoiceButtonLayout layoutAt(int32_t top, bool framePictures) {
    text::ChoiceButtonLayout c;
    c.box.left = 100;
    c.box.top = top;
    c.box.width = 600;
    c.box.height = 60;
    c.box.marginTop = 10;
    c.box.transparency = 70;
    if (framePictures) {
        c.box.frameName = "data\\frame.png";
        c.onFrameName = "data\\on.png";
        c.pushFrameName = "data\\push.png";
    }
    return c;
}

void highlightChange(benchmark::State& state) {
    const bool framePictures = state.range(0) != 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratchFolder());
    resource::setMissingFilePrompt(false);
    platform::setAnsiCodePage(936);
    playerSettings().Antialiasing = 1;
    playerSettings().BackgroundTrans = 1;
    if (framePictures) {
        writeFrame("data\\frame.png", 0x402020);
        writeFrame("data\\on.png", 0x804040);
        writeFrame("data\\push.png", 0xC06060);
    }

    OCGame game;
    game.screenWidth = 800;
    game.screenHeight = 600;
    platform::Surface backBuffer(800, 600);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    screen.start(nullptr, backBuffer);
    {
        text::GameMessageHost host(game);

        graphics::MaskedPicture background;
        fillWithNoise(background);
        host.addLayer(0, background, graphics::ColourKey::none(), 1, true);
        graphics::MaskedPicture marks;
        marks.create(32 * 8, 32, 24);
        marks.fill(0x00FFFF);
        host.addLayer(text::CursorLeftLayer, marks, graphics::ColourKey::none(), 8, false);
        host.addLayer(text::CursorRightLayer, marks, graphics::ColourKey::none(), 8, false);

        text::ChoiceEnvironment env(host);
        text::ChoiceItemMakers makers = text::choiceItemMakers(env);
        SelectionObject selection;
        auto first =
            makers.textChoice(layoutAt(200, framePictures), 0, platform::fromUtf8("去车站看看"));
        auto second = makers.textChoice(layoutAt(300, framePictures), 1,
                                        platform::fromUtf8("还是回家吧，明天再说"));
        first->attach(&selection, 1, 0);
        second->attach(&selection, 2, 1);
        first->show();
        second->show();
        screen.invalidate({0, 0, 800, 600});
        screen.present();
        first->highlight();
        auto& shown = dynamic_cast<text::TextChoice&>(*second);
        if (shown.textWidth() == 0 || (framePictures && shown.box()->frame().bits() != 24)) {
            state.SkipWithError("the choices did not draw as laid out");
            first->detach();
            second->detach();
            screen.stop();
            std::filesystem::current_path(previous);
            return;
        }

        text::ChoiceItem* from = first.get();
        text::ChoiceItem* to = second.get();
        for (auto _ : state) {
            from->unhighlight();
            to->highlight();
            std::swap(from, to);
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(framePictures ? "frame pictures" : "blank frames");
        first->detach();
        second->detach();
        host.removeLayer(0);
        host.removeLayer(text::CursorLeftLayer);
        host.removeLayer(text::CursorRightLayer);
    }
    screen.stop();
    std::filesystem::current_path(previous);
}
BENCHMARK(highlightChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
    writeFrame("data\\frame.png", 0x402020, 440, 50);
    writeFrame("data\\on.png", 0x804040, 440, 50);
    writeFrame("data\\push.png", 0xC06060, 440, 50);
    writeFrame("data\\cursor.png", 0x00FFFF, 8 * 24, 24);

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
        fillWithNoise(background);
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
