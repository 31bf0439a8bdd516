// The sample game's transitions played headless at 800 x 600, as its scripts stage them:
// each WIPE of the demo is one benchmark whose iterations repeat the picture tags before
// it and the WIPE. Its counters say what the step pacing came to per transition: the steps
// planned, rendered and dropped (averaged over the iterations), and the worst drop seen.
// The demo folder is build/<preset>/demo beside this program's bin/ (VN_DEMO_DIR names
// another). Run it on an idle machine and beside a load to see what a busy one drops.
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/SceneTags.h"
#include "platform/CodePage.h"
#include "platform/Surface.h"
#include "resource/ResourceStream.h"
#include "runtime/RuntimeState.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The demo's scripts in the order the game plays them.
const char* const kScripts[] = {"script\\start.txt", "script\\chapter1.txt", "script\\chapter2.txt",
                                "script\\ending.txt"};

struct Wipe {
    std::string name;                     // "start.txt:1 fade"
    std::vector<script::TagEntry> staging; // the picture tags since the WIPE before
    script::TagEntry wipe;
};

struct Reported {
    int rendered = 0;
    int dropped = 0;
    bool seen = false;
};

// The sample game with the scene attached and a started Screen of its size, no window.
class DemoScene {
public:
    DemoScene() : m_surface(800, 600) {
        resource::setMissingFilePrompt(false);
        platform::setAnsiCodePage(936);
        PlayerSettings& s = playerSettings();
        s.SkipEffect = 0;
        s.MessageEffect = 1;
        game.pictureFolder = "cg\\";
        game.dataFolder = "data\\";
        game.screenWidth = 800;
        game.screenHeight = 600;
        game.createEvents();
        graphics::attachScene(game);
        graphics::readSceneLayoutFiles(game);
        graphics::graphicsState(game).screen.start(nullptr, m_surface);
        m_sink = report::addSink([this](std::string_view kind, const std::vector<std::string>& fields) {
            if (kind != "transition" || fields.size() < 3 || fields[0] == "message")
                return;
            std::lock_guard lock(m_mutex);
            m_last.rendered = std::atoi(fields[1].c_str());
            m_last.dropped = std::atoi(fields[2].c_str());
            m_last.seen = true;
        });
    }
    ~DemoScene() {
        report::removeSink(m_sink);
        graphics::graphicsState(game).screen.stop();
    }

    void run(const script::TagEntry& entry) {
        runtime::runtimeState(game).dispatch.dispatch(game, static_cast<uint16_t>(entry.code), entry.text);
    }
    Reported take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_last, {});
    }

    OCGame game;

private:
    platform::Surface m_surface;
    int m_sink = 0;
    std::mutex m_mutex;
    Reported m_last;
};

std::vector<Wipe> demoWipes() {
    std::vector<Wipe> wipes;
    std::vector<script::TagEntry> staging;
    for (const char* file : kScripts) {
        script::LoadedScript s;
        if (!s.load(file))
            continue;
        int n = 0;
        for (const script::TagEntry& e : s.entries()) {
            if (e.code == script::tag::Text)
                continue;
            if (e.code != script::tag::Wipe) {
                staging.push_back(e);
                continue;
            }
            const std::string tag = platform::toUtf8(std::string(e.text.view()), 936);
            const size_t at = tag.find("effect=\"");
            std::string effect = at == std::string::npos ? "" : tag.substr(at + 8, tag.find('"', at + 8) - at - 8);
            Wipe w;
            w.name = std::string(file + 7) + ":" + std::to_string(++n) + " " + (effect.empty() ? "(none)" : effect);
            w.staging = std::move(staging);
            staging.clear();
            w.wipe = e;
            wipes.push_back(std::move(w));
        }
    }
    return wipes;
}

std::unique_ptr<DemoScene> g_scene;

void playWipe(benchmark::State& state, const Wipe& w) {
    double planned = 0, rendered = 0, dropped = 0, worst = 0;
    for (auto _ : state) {
        for (const script::TagEntry& e : w.staging)
            g_scene->run(e);
        g_scene->run(w.wipe);
        const Reported r = g_scene->take();
        if (!r.seen) {
            state.SkipWithError("the WIPE reported no transition");
            break;
        }
        planned += r.rendered + r.dropped;
        rendered += r.rendered;
        dropped += r.dropped;
        worst = std::max(worst, static_cast<double>(r.dropped));
    }
    using benchmark::Counter;
    state.counters["planned"] = Counter(planned, Counter::kAvgIterations);
    state.counters["rendered"] = Counter(rendered, Counter::kAvgIterations);
    state.counters["dropped"] = Counter(dropped, Counter::kAvgIterations);
    state.counters["dropped_max"] = worst;
}

std::filesystem::path demoFolder(const char* argv0) {
    if (const char* dir = std::getenv("VN_DEMO_DIR"))
        return dir;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0);
    return self.parent_path().parent_path() / "demo";
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path demo = demoFolder(argv[0]);
    std::error_code ec;
    std::filesystem::current_path(demo, ec);
    if (ec) {
        std::fprintf(stderr, "bench_transition: no demo folder at %s (build the demo, or set VN_DEMO_DIR)\n",
                     demo.c_str());
        return 1;
    }
    g_scene = std::make_unique<DemoScene>();
    static const std::vector<Wipe> wipes = demoWipes();
    if (wipes.empty()) {
        std::fprintf(stderr, "bench_transition: no WIPE in the scripts of %s\n", demo.c_str());
        return 1;
    }
    for (const Wipe& w : wipes) {
        benchmark::RegisterBenchmark(("DemoTransition/" + w.name).c_str(), playWipe, w)
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene.reset();
    return 0;
}
