#pragma once
// What the picture and screen benchmarks share: the two screen sizes that matter and a
// timing of an operation beside a memcpy of one 24-bit frame (the floor no pass over the
// screen can beat), in the same iterations.
#include "graphics/Picture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace benchsupport {

struct ScreenSize {
    int32_t width, height;
};
inline constexpr ScreenSize Sizes[] = {{800, 600}, {1920, 1080}};

// Each iteration copies one frame of the given size a few times and then runs op as often,
// timing both. Alternating in short bursts keeps each in its own warm cache (as the
// standalone memcpy benchmark is) while both see the same load on a busy machine, so the
// ratio x_memcpy holds; the time shown is one op's.
// besideMemcpyOf takes the bytes of the frame copied: a frame of another depth.
template <typename Op> void besideMemcpyOf(benchmark::State& state, size_t bytes, Op op) {
    using Clock = std::chrono::steady_clock;
    constexpr int Burst = 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    double copySeconds = 0, opSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < Burst; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        const auto copied = Clock::now();
        for (int i = 0; i < Burst; ++i) {
            op();
            benchmark::ClobberMemory();
        }
        const auto done = Clock::now();
        copySeconds += std::chrono::duration<double>(copied - start).count() / Burst;
        const double seconds = std::chrono::duration<double>(done - copied).count() / Burst;
        opSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["memcpy_us"] = copySeconds / n * 1e6;
    state.counters["x_memcpy"] = opSeconds / copySeconds;
}

template <typename Op> void besideMemcpy(benchmark::State& state, ScreenSize size, Op op) {
    besideMemcpyOf(state, static_cast<size_t>(graphics::strideFor(size.width, 24)) * size.height, op);
}

} // namespace benchsupport
