// Layer drawing, reduction and drawOver at the two screen sizes that matter, each beside a
// memcpy of one 24-bit frame (the floor no layer can beat), timed in the same iterations
// (see besideMemcpy).
//
//   build/default/bin/bench_picture --benchmark_min_time=0.5
//
// Arguments: screen (0 = 800 x 600, 1 = 1920 x 1080), and for layers the rule and the mode
// (0 = MMXUsed on with the best vector kernels, AVX2 or SSE2; 1 = MMXUsed on with the
// portable kernels; 2 = MMXUsed off; 3 = as 0 but SSE2 only).
#include "BesideMemcpy.h"
#include "graphics/LayerDraw.h"
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "graphics/RowKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace graphics;

namespace {

using benchsupport::besideMemcpy;
using benchsupport::ScreenSize;
using benchsupport::Sizes;

constexpr PixelMode Modes[] = {
    {PixelRules::Mmx, KernelPath::Simd},
    {PixelRules::Mmx, KernelPath::Scalar},
    {PixelRules::Plain, KernelPath::Scalar},
    {PixelRules::Mmx, KernelPath::Simd}, // with the vector kernels held to SSE2
};
const char* const ModeNames[] = {"mmx-simd", "mmx-scalar", "plain", "mmx-sse2-only"};

// Mode 3 holds the vector kernels to SSE2 (what a processor without AVX2 runs) for the
// duration of one benchmark.
class SimdLevelFor {
public:
    explicit SimdLevelFor(int64_t mode) {
        if (mode == 3)
            kernels::forceSimdLevel(kernels::SimdLevel::Sse2);
    }
    ~SimdLevelFor() { kernels::forceSimdLevel(kernels::supportedSimdLevel()); }
};

// The key colour of the pictures below: the background of character and text pictures.
constexpr uint32_t KeyValue = 0x00FF00;

void noise(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 255);
    const size_t bytes = static_cast<size_t>(p.width()) * (p.bits() / 8);
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        for (size_t i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>(any(rng));
    }
    for (int i = 0; p.bits() == 8 && i < 256; ++i)
        p.palette()[i] = RgbQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 99, 0};
}

// A character's coverage: an ellipse over most of the picture with a soft 12-pixel edge,
// transparent around it. With `opaque` the whole picture is covered (the worst case: no
// pixel can be skipped).
void characterMask(Picture& mask, bool opaque) {
    const double cx = mask.width() / 2.0, cy = mask.height() / 2.0;
    for (int32_t y = 0; y < mask.height(); ++y) {
        for (int32_t x = 0; x < mask.width(); ++x) {
            const double dx = (x - cx) / (cx * 0.8), dy = (y - cy) / (cy * 0.95);
            const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * cx * 0.8 / 12.0;
            mask.pixel(x, y)[0] =
                opaque ? 255 : static_cast<uint8_t>(std::clamp(inside, 0.0, 1.0) * 255);
        }
    }
}

// Key-coloured pixels where the mask is transparent, as in a character picture with a key.
void keyOutside(Picture& picture, const Picture& mask) {
    for (int32_t y = 0; y < picture.height(); ++y) {
        for (int32_t x = 0; x < picture.width(); ++x) {
            if (mask.pixel(x, y)[0] != 0)
                continue;
            if (picture.bits() == 24) {
                uint8_t* p = picture.pixel(x, y);
                p[0] = KeyValue & 0xFF;
                p[1] = (KeyValue >> 8) & 0xFF;
                p[2] = KeyValue >> 16;
            } else {
                picture.pixel(x, y)[0] = 0;
            }
        }
    }
}

enum Rule {
    MaskedNoKey,       // character pictures
    MaskedNoKeyOpaque, // the same with a fully opaque mask
    MaskedKey,
    KeyNoMask,   // text pictures
    BlendNoMask, // a background fading in (opacity 50 %)
    CopyNoMask,  // a background at full opacity
    PaletteMasked,
    PaletteNoMask,
    RuleCount
};
const char* const RuleNames[] = {"24-mask",    "24-mask-opaque", "24-mask-key", "24-key",
                                 "24-blend50", "24-copy",        "8-mask",      "8-key"};

struct Layer {
    MaskedPicture picture;
    Picture screen;
    LayerSource source;
};

void build(Layer& l, Rule rule, ScreenSize size) {
    std::mt19937 rng(1);
    const bool palette = rule == PaletteMasked || rule == PaletteNoMask;
    l.picture.create(size.width, size.height, palette ? 8 : 24);
    noise(l.picture, rng);
    Picture shape;
    shape.create(size.width, size.height, 8);
    characterMask(shape, rule == MaskedNoKeyOpaque);
    const bool masked = rule == MaskedNoKey || rule == MaskedNoKeyOpaque || rule == MaskedKey ||
                        rule == PaletteMasked;
    if (masked) {
        l.picture.mask().create(size.width, size.height, 8);
        blit(shape, l.picture.mask(), 0, 0, 0, 0, size.width, size.height, 255);
    }
    if (rule == MaskedKey || rule == KeyNoMask || rule == PaletteNoMask)
        keyOutside(l.picture, shape);
    l.screen.create(size.width, size.height, 24);
    noise(l.screen, rng);
    l.source.picture = &l.picture;
    l.source.mask = usableMask(l.picture);
    l.source.opacityLevel = rule == BlendNoMask ? 127 : 255;
    if (rule == MaskedKey || rule == KeyNoMask)
        l.source.key = ColourKey::of(KeyValue);
    if (rule == PaletteNoMask)
        l.source.key = ColourKey::of(0);
}

void frameMemcpy(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const size_t bytes = static_cast<size_t>(strideFor(size.width, 24)) * size.height;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

void drawLayerRule(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const auto rule = static_cast<Rule>(state.range(1));
    const PixelMode mode = Modes[state.range(2)];
    const SimdLevelFor simd(state.range(2));
    Layer l;
    build(l, rule, size);
    besideMemcpy(state, size, [&] { drawLayer(l.screen, l.screen.bounds(), l.source, mode); });
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                   RuleNames[rule] + " " + ModeNames[state.range(2)]);
}

void scaleToTenPercent(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    std::mt19937 rng(2);
    Picture screen, thumbnail;
    screen.create(size.width, size.height, 24);
    noise(screen, rng);
    thumbnail.create(size.width / 10, size.height / 10, 24);
    besideMemcpy(state, size, [&] {
        scaleInto(10, screen, thumbnail, 0, 0, thumbnail.width(), thumbnail.height());
    });
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " to 10%");
}

// A face picture (a third of the screen wide) drawn over a masked character picture of
// the screen's height, as the scene composes characters.
void drawOverMasked(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    const PixelMode mode = Modes[state.range(1)];
    std::mt19937 rng(3);
    MaskedPicture face, character;
    const int32_t w = size.width / 3;
    face.create(w, size.height, 24);
    noise(face, rng);
    face.mask().create(w, size.height, 8);
    characterMask(face.mask(), false);
    character.create(w, size.height, 24);
    noise(character, rng);
    character.mask().create(w, size.height, 8);
    characterMask(character.mask(), false);
    besideMemcpy(state, size, [&] {
        drawOver(face, character, 0, 0, 0, 0, w, size.height, ColourKey::none(), 100, mode);
    });
    state.SetLabel(std::to_string(w) + "x" + std::to_string(size.height) + " " +
                   ModeNames[state.range(1)]);
}

void layerArguments(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < 2; ++size)
        for (int rule = 0; rule < RuleCount; ++rule)
            for (int mode = 0; mode < 4; ++mode)
                b->Args({size, rule, mode});
}

} // namespace

BENCHMARK(frameMemcpy)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawLayerRule)->Apply(layerArguments)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleToTenPercent)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(drawOverMasked)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
