// The choice menu's highlight moving from one text choice to the other on the game's host
// over the real Screen at 800 x 600 (no window), with a background, the message box and
// the cursor marks: one choice unhighlighted and the other highlighted, each redrawing its
// bold text in the new colour, changing its frame and presenting what changed. The face
// games get ("宋体", Noto Serif CJK SC), antialiased.
//
//   highlightChange/FRAMES   FRAMES 0: blank frames (CHOICE.INI without pictures);
//                            1: frame pictures for the rest, hover and press looks
//
//   build/default/bin/bench_choice --benchmark_min_time=0.5
#include "fontshim/FontShimTesting.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "platform/Surface.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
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

void writeFrame(const std::string& name, uint32_t colour) {
    graphics::MaskedPicture p;
    if (p.create(600, 60, 24)) {
        p.fill(colour);
        (void)resource::image::writePicture(p, name, resource::image::WriteFormat::Png);
    }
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
        background.create(800, 600, 24);
        std::mt19937 rng(7);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t i = 0; i < 800 * 3; ++i)
                background.row(y)[i] = static_cast<uint8_t>(rng());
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

} // namespace

BENCHMARK_MAIN();
