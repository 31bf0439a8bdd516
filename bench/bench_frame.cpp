// The frame's hot paths: the one pass from the back buffer to the window's image, and
// reading a section of a settings file key after key.
#include "base/IniFile.h"
#include "platform/Present.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The two arguments are the width and height of the rectangle converted, so the 200 x 100 run
// times a partial update within the same 800 x 600 surfaces.
static void PresentFullScreen(benchmark::State& state) {
    platform::Surface back(800, 600);
    for (int y = 0; y < 600; ++y) {
        uint8_t* row = back.rowFromTop(y);
        for (int x = 0; x < 800 * 3; ++x)
            row[x] = static_cast<uint8_t>(x ^ y);
    }
    std::vector<uint32_t> image(800 * 600);
    const platform::Rect rect{0, 0, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    for (auto _ : state) {
        // The image has no padding between rows, hence a stride of 800 * 4 = 3200 bytes.
        platform::convertToRgb32(back, rect, reinterpret_cast<uint8_t*>(image.data()), 800 * 4, 800, 600);
        benchmark::DoNotOptimize(image.data());
    }
    // An item is one pixel of the rectangle: 480,000 per iteration at 800 x 600, 20,000 at 200 x
    // 100.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(PresentFullScreen)->Args({800, 600})->Args({200, 100});

static void IniSectionInOrder(benchmark::State& state) {
    std::string text;
    for (int s = 0; s < 10; ++s) {
        text += "[section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            text += "key" + std::to_string(k) + "\t=\tvalue" + std::to_string(k) + "\r\n";
    }
    // Built before the timed loop, so construction is not counted.
    IniFile ini(text);
    for (auto _ : state) {
        // Keys are requested in the order they were written; building each key string is part of
        // the measured time.
        for (int k = 0; k < 20; ++k)
            benchmark::DoNotOptimize(ini.get("section7", "key" + std::to_string(k)));
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(IniSectionInOrder);

BENCHMARK_MAIN();
