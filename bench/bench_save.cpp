// A saved game written and read back on the game's own subsystems at 800 x 600 (no window):
// a script of 5,000 entries at its middle, a backlog of 300 texts, 20 work variables, a
// background and two characters staged, and a read-flag store of 200 script files of 5,000
// entries each (what the system data written with every save holds).
//
//   saveSlot     the thumbnail (the screen scaled to 80 x 60, PNG), the comment, the state
//                file and the system data (save.dat, sys01.dat, sys02.dat), each written to
//                a temporary file, flushed to the disk and renamed
//   loadSlot     the slot read back whole and the game restored from it (script, position,
//                variables, scene records, message window, backlog), without the transition
//                that then shows it
//
// The folder is the benchmark's scratch folder under the system's temporary folder; run with
// TMPDIR pointing at another disk to see its flush times.
//
//   build/default/bin/bench_save --benchmark_min_time=0.5
#include "fontshim/FontShimTesting.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "platform/Surface.h"
#include "resource/ResourceStream.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "runtime/SaveSlots.h"
#include "text/TextState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

std::filesystem::path scratchFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "vn-bench-save";
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f / "script");
        fontshim::testing::reset(f.string());
        std::ofstream script(f / "script" / "bench.txt", std::ios::binary);
        for (int i = 0; i < 2500; ++i)
            script << platform::fromUtf8("这是第" + std::to_string(i) + "行，庭院里的星星一颗一颗落下来。<K>\r\n");
        return f;
    }();
    return folder;
}

class SavedGame {
public:
    SavedGame() : backBuffer(800, 600) {
        std::filesystem::current_path(scratchFolder());
        resource::setMissingFilePrompt(false);
        platform::setAnsiCodePage(936);
        game.screenWidth = 800;
        game.screenHeight = 600;
        game.name = "benchsave";
        game.createEvents();
        runtime::attachRuntime(game);
        graphics::attachGraphics(game);
        text::attachText(game);
        graphics::graphicsState(game).screen.start(nullptr, backBuffer);

        runtime::RuntimeState& rs = runtime::runtimeState(game);
        for (int f = 0; f < 200; ++f)
            rs.readFlags["script\\file" + std::to_string(f) + ".txt"] = std::vector<uint32_t>(5000, f % 2);
        rs.reader.loadFile("script\\bench.txt", rs.readFlags);
        rs.reader.setPosition(2500);
        for (int i = 0; i < 20; ++i)
            rs.variables.set("work" + std::to_string(i), "value " + std::to_string(i), script::Scope::Work);

        text::TextState& t = text::textState(game);
        text::TextBoxLayouts boxes{};
        boxes[0] = text::BoxLayout{20, 420, 760, 170, 36, 22, 30, 14, 0, 0, {}, 80};
        t.window.setLayouts(boxes, text::BoxLayout{100, 90, 600, 300, 4, 4, 8, 8, 0, 0, {}, 50});
        for (int i = 0; i < 300; ++i)
            t.backlog.recordText(platform::fromUtf8("这是第" + std::to_string(i) + "行。<K>"));

        graphics::StagedScene& staged = graphics::graphicsState(game).scene.staged;
        staged.background.name = "#203040";
        staged.bustups[0].name = "ann";
        staged.bustups[0].present = true;
        staged.bustups[1].name = "bob";
        staged.bustups[1].present = true;

        // A screen of noise: the thumbnail is scaled from it and compressed.
        background.create(800, 600, 24);
        std::mt19937 rng(7);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t i = 0; i < 800 * 3; ++i)
                background.row(y)[i] = static_cast<uint8_t>(rng());
        graphics::Screen& screen = graphics::graphicsState(game).screen;
        screen.addLayer(0, &background, graphics::ColourKey::none(), 1, graphics::Visible::Yes);
        screen.invalidate({0, 0, 800, 600});
        screen.present();
    }
    ~SavedGame() {
        graphics::Screen& screen = graphics::graphicsState(game).screen;
        screen.removeLayer(0);
        screen.stop();
    }

    platform::Surface backBuffer;
    graphics::MaskedPicture background;
    OCGame game;
};

void saveSlot(benchmark::State& state) {
    SavedGame g;
    for (auto _ : state)
        runtime::saveToSlot(g.game, 1, ScanString("bench"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(saveSlot)->Unit(benchmark::kMillisecond);

void loadSlot(benchmark::State& state) {
    SavedGame g;
    runtime::saveToSlot(g.game, 1, ScanString("bench"));
    for (auto _ : state) {
        runtime::restoreSlot(g.game, 1);
        if (runtime::runtimeState(g.game).reader.position() == 0) {
            state.SkipWithError("the slot was not restored");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(loadSlot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
