// What a report costs the script thread: a burst of 10,000 tags through the debugger bridge
// into our debugger library while its window, on this (the application's) thread, takes
// them from the queue and shows them; and a report with no debugger and no trace.
//
//   build/default/bin/bench_debugger --benchmark_min_time=0.5
//
// Counters: per_report_ns (mean), worst_report_us (the longest single report of all bursts),
// reports_over_1ms (how many took longer than 1 ms; on a busy machine the scheduler can
// take the script thread away in the middle of any report).
#include "base/Report.h"
#include "dialogs/DebuggerBridge.h"
#include "platform/Module.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

dialogs::DebuggerBridge* g_bridge = nullptr;
int g_game = 0;

void BM_TagBurstIntoTheDebuggerWindow(benchmark::State& state) {
    constexpr int kBurst = 10000;
    const std::string text = "<BG file=\"room_evening\" effect=\"fade\" time=\"500\">";
    double worst = 0, total = 0;
    int64_t reports = 0, overOneMs = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        double burstWorst = 0, burstTotal = 0;
        int64_t burstOver = 0;
        std::thread script([&] {
            for (int i = 0; i < kBurst; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                g_bridge->code(0x0001, text.c_str());
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                burstTotal += took;
                burstWorst = std::max(burstWorst, took);
                burstOver += took > 1e-3 ? 1 : 0;
            }
            done = true;
        });
        // The window thread meanwhile: its timer takes the queue and fills the log (argument
        // 1), or it waits until the burst is over (0: what the script thread pays without
        // the window taking the queue at the same time, for comparison).
        while (!done) {
            if (state.range(0))
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        script.join();
        state.SetIterationTime(burstTotal);
        worst = std::max(worst, burstWorst);
        total += burstTotal;
        overOneMs += burstOver;
        reports += kBurst;
        state.PauseTiming();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
        while (std::chrono::steady_clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
    }
    state.counters["per_report_ns"] = reports ? total / static_cast<double>(reports) * 1e9 : 0;
    state.counters["worst_report_us"] = worst * 1e6;
    state.counters["reports_over_1ms"] = static_cast<double>(overOneMs);
    state.SetItemsProcessed(reports);
}
BENCHMARK(BM_TagBurstIntoTheDebuggerWindow)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// The interpreter's report when nobody listens (no debugger, no trace).
void BM_TagReportWithoutListeners(benchmark::State& state) {
    const std::string text = "<BG file=\"room_evening\" effect=\"fade\" time=\"500\">";
    for (auto _ : state) {
        if (report::active())
            report::emit("tag", {"0001", text});
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_TagReportWithoutListeners);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // BM_TagReportWithoutListeners first: nothing loaded yet.
    dialogs::DebuggerBridge bridge;
    std::string error;
    if (!bridge.load(platform::programFolder() + "/debugger/libdebug.so", error)) {
        std::fprintf(stderr, "bench_debugger: libdebug.so: %s\n", error.c_str());
        return 1;
    }
    VnDebugEngine engine{};
    engine.size = sizeof engine;
    engine.version = VN_DEBUG_ENGINE_VERSION;
    engine.game = &g_game;
    engine.codePage = 936;
    bridge.createWindow(nullptr, engine);
    // The window is made on this thread once its events run.
    for (int i = 0; i < 100 && QApplication::topLevelWidgets().isEmpty(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QApplication::topLevelWidgets().isEmpty()) {
        std::fprintf(stderr, "bench_debugger: the debugger window did not appear\n");
        return 1;
    }
    g_bridge = &bridge;
    benchmark::RunSpecifiedBenchmarks();
    bridge.unload();
    benchmark::Shutdown();
    return 0;
}
