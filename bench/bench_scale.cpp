// The window's scaler: an 800 x 600 screen scaled into the picture box of a full screen of
// each target size, for each quality, beside a memcpy of one 32-bit frame of the target size
// (what the window's image at that size holds) timed in the same iterations; the cursor
// rows are timed alone, being far cheaper than that copy.
//
//   scaleFrame/TARGET/QUALITY/PATH    the whole screen changed (a transition step)
//   scaleCursor/TARGET/QUALITY/PATH   a 32 x 32 rectangle changed (the wait cursor's tick)
//
//   build/default/bin/bench_scale --benchmark_min_time=0.5
//
// TARGET: 0 = 1920 x 1080, 1 = 2560 x 1440, 2 = 3840 x 2160. QUALITY: 0 smooth, 1 sharp,
// 2 integer. PATH: 0 = the best vector kernels (AVX2 where there is one), 1 = portable,
// 2 = SSE2.
#include "platform/FrameScaler.h"

#include "BesideMemcpy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Size {
    int32_t width, height;
};
constexpr Size Targets[] = {{1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr Size Logical{800, 600};
constexpr ScaleQuality Qualities[] = {ScaleQuality::Smooth, ScaleQuality::Sharp,
                                      ScaleQuality::Integer};

struct Setup {
    std::vector<uint32_t> source;
    std::vector<uint32_t> target;
    FrameScaler scaler;
    Rect box;
    scale::SimdLevel level;

    Setup(const benchmark::State& state) {
        const Size t = Targets[state.range(0)];
        const ScaleQuality q = Qualities[state.range(1)];
        const scale::SimdLevel levels[] = {scale::supportedSimdLevel(), scale::SimdLevel::None,
                                           scale::SimdLevel::Sse2};
        level = std::min(levels[state.range(2)], scale::supportedSimdLevel());
        std::mt19937 rng(9);
        source.resize(static_cast<size_t>(Logical.width) * Logical.height);
        for (uint32_t& p : source)
            p = 0xFF000000u | (rng() & 0xFFFFFFu);
        width = t.width;
        target.assign(static_cast<size_t>(t.width) * t.height, 0);
        box = pictureBox(Logical.width, Logical.height, t.width, t.height, q);
        scaler.configure(Logical.width, Logical.height, box.width(), box.height(), q);
    }
    Rect run(const Rect& changed) {
        // Into the box inside the full-screen image, as the window does.
        uint32_t* out = target.data() + static_cast<size_t>(box.top) * width + box.left;
        return scaler.scale(reinterpret_cast<const uint8_t*>(source.data()), Logical.width * 4,
                            changed, reinterpret_cast<uint8_t*>(out), width * 4, level);
    }
    int32_t width = 0;
};

const char* const PathNames[] = {" simd", " scalar", " sse2"};

std::string label(const benchmark::State& state) {
    const Size t = Targets[state.range(0)];
    return std::to_string(t.width) + "x" + std::to_string(t.height) + " " +
           scaleQualityName(Qualities[state.range(1)]) + PathNames[state.range(2)];
}

void scaleFrame(benchmark::State& state) {
    Setup s(state);
    const Size t = Targets[state.range(0)];
    benchsupport::besideMemcpyOf(state, static_cast<size_t>(t.width) * t.height * 4,
                    [&] { benchmark::DoNotOptimize(s.run(Rect{0, 0, Logical.width, Logical.height})); });
    state.SetLabel(label(state) + " box " + std::to_string(s.box.width()) + "x" +
                   std::to_string(s.box.height()));
}

void scaleCursor(benchmark::State& state) {
    // Far cheaper than a frame copy: timed on its own (the frame rows give the memcpy).
    Setup s(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(Rect{700, 520, 732, 552}));
    state.SetLabel(label(state));
}

void allCases(benchmark::internal::Benchmark* b) {
    for (int64_t target = 0; target < 3; ++target)
        for (int64_t quality = 0; quality < 3; ++quality)
            for (int64_t path = 0; path < 3; ++path)
                b->Args({target, quality, path});
}

} // namespace

BENCHMARK(scaleFrame)->Apply(allCases)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleCursor)->Apply(allCases)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
