// The Screen at the two screen sizes that matter, each beside a memcpy of one 24-bit frame
// timed in the same iterations (see besideMemcpy):
//
//   presentScreen/SIZE/MODE   present() of the whole screen: a background and four masked
//                             800 x 600 character layers, composed and copied to the back
//                             buffer (no window)
//   stepKind/SIZE/KIND/PATH   one transition step of each kind, levels taken in turn from
//                             the range a transition walks through
//   stepLevel/SIZE/KIND/LEVEL/PATH   one level of the rotate and swirl steps, the slowest
//                             ones among them (the sources scatter most) beside a mild one
//
//   build/default/bin/bench_screen --benchmark_min_time=0.5
//
// SIZE: 0 = 800 x 600, 1 = 1920 x 1080. MODE: 0 = MMXUsed on with the vector kernels, 1 =
// MMXUsed on with the portable kernels, 2 = MMXUsed off. PATH: 0 = vector, 1 = portable.
#include "BesideMemcpy.h"
#include "graphics/MaskedPicture.h"
#include "graphics/RowKernels.h"
#include "graphics/Screen.h"
#include "graphics/ScreenSteps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

using namespace graphics;
using benchsupport::besideMemcpy;
using benchsupport::ScreenSize;
using benchsupport::Sizes;

namespace {

std::string label(ScreenSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void randomise(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 255);
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        for (int32_t i = 0; i < p.width() * p.bits() / 8; ++i)
            row[i] = static_cast<uint8_t>(any(rng));
    }
}

// A standing figure: covered inside a band a third of the width wide with round shoulders
// and a 16-pixel soft edge, transparent beside it, as character pictures are.
void figureMask(Picture& mask) {
    const int32_t w = mask.width(), h = mask.height();
    const int32_t half = w / 6, centre = w / 2, shoulder = h / 5;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = mask.row(y);
        const int32_t narrowing = y < shoulder ? (shoulder - y) * half / shoulder : 0;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t inside = half - narrowing - std::abs(x - centre);
            row[x] = static_cast<uint8_t>(std::clamp(inside * 16, 0, 255));
        }
    }
}

class ModeFor {
public:
    explicit ModeFor(int64_t mode) {
        setMmxUsed(mode != 2);
        if (mode == 1)
            kernels::forceSimdLevel(kernels::SimdLevel::None);
    }
    ~ModeFor() {
        setMmxUsed(true);
        kernels::forceSimdLevel(kernels::supportedSimdLevel());
    }
};
const char* const ModeNames[] = {"mmx-simd", "mmx-scalar", "plain"};

void presentScreen(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const ModeFor mode(state.range(1));
    std::mt19937 rng(5);
    platform::Surface back(size.width, size.height);
    Picture background;
    background.create(size.width, size.height, 24);
    randomise(background, rng);
    MaskedPicture characters[4];
    Screen screen;
    screen.start(nullptr, back);
    screen.pausePresentation();
    screen.addLayer(0, &background, ColourKey::none(), 1, Visible::Yes);
    for (int i = 0; i < 4; ++i) {
        MaskedPicture& c = characters[i];
        c.create(800, 600, 24);
        randomise(c, rng);
        c.mask().create(800, 600, 8);
        figureMask(c.mask());
        screen.addLayer(2 + i, &c, ColourKey::none(), 1, Visible::Yes);
        // Side by side across a wide screen, on top of each other on a small one.
        screen.moveLayer(2 + i, (size.width - 800) * i / 3 + (i - 2) * 40, size.height - 600);
    }
    besideMemcpy(state, size, [&] {
        screen.invalidate(screen.screenRect());
        screen.present();
    });
    screen.stop();
    state.SetLabel(label(size) + " 5 layers " + ModeNames[state.range(1)]);
}

struct Kind {
    int32_t kind;
    const char* name;
    int32_t first, last, by; // the levels one transition goes through
};
constexpr Kind Kinds[] = {
    {step::Fade, "fade", 0, 254, 2},      {step::Rule, "rule", 0, 254, 2},
    {step::RotateZoom, "rotate", 1, 46, 1}, {step::Solid, "solid", 0, 256, 2},
    {step::Blind, "blind", 0, 42, 2},     {step::Raster, "raster", 0, 254, 2},
    {step::Swirl, "swirl", 0, 256, 2},
};

// The three pictures of a step and the rule and solid pictures, at one screen size.
struct StepFixture {
    Picture current, previous, back, rule, white;
    explicit StepFixture(ScreenSize size) {
        std::mt19937 rng(6);
        for (Picture* p : {&current, &previous, &back}) {
            p->create(size.width, size.height, 24);
            randomise(*p, rng);
        }
        // A diagonal wipe with some grain, as rule pictures are drawn.
        rule.create(size.width, size.height, 8);
        std::uniform_int_distribution<int> grain(0, 15);
        for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x)
                rule.pixel(x, y)[0] = static_cast<uint8_t>(std::min(
                    255, (x + y) * 240 / (size.width + size.height) + grain(rng)));
        white.create(size.width, size.height, 8);
        white.fill(255);
    }
    const Picture* pictureFor(int32_t kind) const {
        return kind == step::Rule ? &rule : kind == step::Solid ? &white : nullptr;
    }
    StepPictures pictures() { return {current, previous, back}; }
};

KernelPath pathOf(int64_t arg) {
    return arg == 0 ? KernelPath::Simd : KernelPath::Scalar;
}

void stepKind(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const Kind& kind = Kinds[state.range(1)];
    const KernelPath path = pathOf(state.range(2));
    StepFixture f(size);
    int32_t level = kind.first;
    besideMemcpy(state, size, [&] {
        renderStep(kind.kind, level, f.pictureFor(kind.kind), 16, f.pictures(), path);
        level = level + kind.by > kind.last ? kind.first : level + kind.by;
    });
    state.SetLabel(label(size) + " " + kind.name + (path == KernelPath::Simd ? " simd" : " scalar"));
}

void stepLevel(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const auto kind = static_cast<int32_t>(state.range(1));
    const auto level = static_cast<int32_t>(state.range(2));
    const KernelPath path = pathOf(state.range(3));
    StepFixture f(size);
    besideMemcpy(state, size, [&] { renderStep(kind, level, nullptr, 16, f.pictures(), path); });
    state.SetLabel(label(size) + (kind == step::RotateZoom ? " rotate " : " swirl ") +
                   std::to_string(level) + (path == KernelPath::Simd ? " simd" : " scalar"));
}

void stepArguments(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 2; ++size)
        for (int kind = 0; kind < static_cast<int>(std::size(Kinds)); ++kind)
            for (int path = 0; path < 2; ++path)
                b->Args({size, kind, path});
}

} // namespace

BENCHMARK(presentScreen)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(stepKind)->Apply(stepArguments)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(stepLevel)
    ->ArgsProduct({{0, 1}, {step::RotateZoom}, {5, 44}, {0, 1}})
    ->ArgsProduct({{0, 1}, {step::Swirl}, {20, 100, 256}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
