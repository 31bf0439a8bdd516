/*
 * Tests the bytes that drawLayer, drawOver and the row kernels write. One test draws uniform
 * pictures from a table of rules and compares them with blendC and blendD applied to each channel;
 * a second pins those two functions to literal numbers, which gives the table its footing; a third
 * covers frames, position and clipping. The last two push random pictures and buffers through the
 * scalar and SIMD paths and demand equal bytes. They switch the level with forceSimdLevel, a
 * setting that outlives the call, so both set the supported level again at their end.
 */
#include "graphics/LayerDraw.h"
#include "graphics/Blend.h"
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "graphics/RowKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

using namespace graphics;

namespace {

constexpr PixelRules Plain = PixelRules::Plain;
constexpr PixelRules Mmx = PixelRules::Mmx;

using Bgr = std::array<uint8_t, 3>;
// The source is lower than the destination in the first and third channels and higher in the
// second, so one pixel exercises both signs of the difference.
constexpr Bgr Dest{200, 10, 128};
constexpr Bgr Src{100, 250, 0};

// C and D stand for the results of blendC and blendD at the rule's level. Copy differs from D at
// 255: for the middle channel D gives (240 * 255 + 10 * 256) >> 8 = 249, where a copy gives 250.
// The other two channels come out the same either way.
enum class Expect { Unchanged, Copy, C, D };
// Other sets a key that no source pixel has. It still matters, because having a key can change the
// blend: an unmasked 24-bit layer at opacity 255 is copied without a key but blended with D when
// there is one.
enum class Key { None, Match, Other, TopLeft };

struct Rule {
    const char* name;
    int bits; // 24 or 8
    int mask; // -1: no mask, else the mask value of every pixel
    Key key;
    uint32_t opacity; // level
    PixelRules rules;
    Expect expect;
    // The level after mask and opacity are combined, not the raw opacity. It is ignored for
    // Unchanged and Copy, where the table holds 0.
    uint32_t level; // of C or D
};

// Starts from the destination colour, so Unchanged needs no work, and applies the one-value blend
// functions channel by channel. The kernels are thereby checked against blendC and blendD
// themselves.
Bgr expected(const Rule& r) {
    Bgr out = Dest;
    for (int c = 0; c < 3; ++c) {
        switch (r.expect) {
        case Expect::Unchanged:
            break;
        case Expect::Copy:
            out[c] = Src[c];
            break;
        case Expect::C:
            out[c] = blendC(Dest[c], Src[c], r.level);
            break;
        case Expect::D:
            out[c] = blendD(Dest[c], Src[c], static_cast<int32_t>(r.level));
            break;
        }
    }
    return out;
}

// 37 pixels: more than two vector blocks and an odd tail.
constexpr int32_t Width = 37;

struct Scene {
    MaskedPicture source;
    Picture destination;
};

// Returns void because the fatal ASSERT macros return from the enclosing function without a value.
void build(Scene& s, const Rule& r) {
    ASSERT_TRUE(s.source.create(Width, 2, r.bits));
    if (r.bits == 24) {
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < Width; ++x)
                std::memcpy(s.source.pixel(x, y), Src.data(), 3);
    } else {
        // The colour sits in palette entry 5 and the pixels hold the index 5, so a key for an
        // 8-bit source has to name the index and not the colour.
        s.source.palette()[5] = RgbQuad{Src[0], Src[1], Src[2], 0};
        s.source.fill(5);
    }
    // With -1 the mask picture is not created at all, which is a different case from a mask filled
    // with 0, where the layer is masked out completely.
    if (r.mask >= 0) {
        ASSERT_TRUE(s.source.mask().create(Width, 2, 8));
        s.source.mask().fill(static_cast<uint32_t>(r.mask));
    }
    ASSERT_TRUE(s.destination.create(Width, 2, 24));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < Width; ++x)
            std::memcpy(s.destination.pixel(x, y), Dest.data(), 3);
}

ColourKey keyFor(const Rule& r) {
    // The first byte in memory is the lowest byte of the key: 100 | 250 << 8 | 0 << 16 = 0xFA64.
    // An 8-bit source uses its palette index.
    const uint32_t value = r.bits == 24 ? (Src[0] | Src[1] << 8 | Src[2] << 16) : 5u;
    switch (r.key) {
    case Key::None:
        return ColourKey::none();
    case Key::Match:
        return ColourKey::of(value);
    case Key::Other:
        return ColourKey::of(r.bits == 24 ? 0x010203u : 6u);
    case Key::TopLeft:
        // The source is uniform, so the top-left pixel's value matches the whole picture and these
        // rules expect no change.
        return ColourKey::topLeft();
    }
    return {};
}

} // namespace

TEST(LayerDraw, PerPixelRulesOfBothColumns) {
    // Mask m and opacity o combine to (m * o) >> 8, so 255 with 255 gives 254, 128 with 255 gives
    // 127, and 1 with 255 gives 0. At level 0 the rule sets part ways: an unkeyed 24-bit masked
    // pixel under Plain still goes through C, which alters it, while Mmx leaves it alone. Only m =
    // 0 is skipped there under Plain.
    const Rule rules[] = {
        {"24 mask key: D at (m*o)>>8", 24, 255, Key::Other, 255, Plain, Expect::D, 254},
        {"24 mask key (MMX)", 24, 255, Key::Other, 255, Mmx, Expect::D, 254},
        {"24 mask key, key pixel", 24, 255, Key::Match, 255, Plain, Expect::Unchanged, 0},
        {"24 mask key, top-left key", 24, 200, Key::TopLeft, 255, Mmx, Expect::Unchanged, 0},
        {"24 mask key, level 0", 24, 1, Key::Other, 255, Plain, Expect::Unchanged, 0},
        {"24 mask, m=255 o=255 copies", 24, 255, Key::None, 255, Plain, Expect::Copy, 0},
        {"24 mask, m=255 o=255 MMX: D at 254", 24, 255, Key::None, 255, Mmx, Expect::D, 254},
        {"24 mask, m=128: C at 127", 24, 128, Key::None, 255, Plain, Expect::C, 127},
        {"24 mask, m=128 MMX: D at 127", 24, 128, Key::None, 255, Mmx, Expect::D, 127},
        {"24 mask, m=255 o=254: C at 253", 24, 255, Key::None, 254, Plain, Expect::C, 253},
        {"24 mask, m=0 skipped", 24, 0, Key::None, 255, Plain, Expect::Unchanged, 0},
        {"24 mask, m=1 is C at level 0", 24, 1, Key::None, 255, Plain, Expect::C, 0},
        {"24 mask, m=1 MMX skipped", 24, 1, Key::None, 255, Mmx, Expect::Unchanged, 0},
        {"24 key: D at o", 24, -1, Key::Other, 255, Plain, Expect::D, 255},
        {"24 key: D at o (MMX)", 24, -1, Key::Other, 90, Mmx, Expect::D, 90},
        {"24 key pixel", 24, -1, Key::Match, 255, Mmx, Expect::Unchanged, 0},
        {"24: o=255 copies", 24, -1, Key::None, 255, Plain, Expect::Copy, 0},
        {"24: o=255 copies (MMX)", 24, -1, Key::None, 255, Mmx, Expect::Copy, 0},
        {"24: o=0 nothing", 24, -1, Key::None, 0, Plain, Expect::Unchanged, 0},
        {"24: o=0 nothing (MMX)", 24, -1, Key::None, 0, Mmx, Expect::Unchanged, 0},
        {"24: C at o", 24, -1, Key::None, 127, Plain, Expect::C, 127},
        {"24: D at o (MMX)", 24, -1, Key::None, 127, Mmx, Expect::D, 127},
        {"8 mask: D at (m*o)>>8", 8, 255, Key::None, 255, Plain, Expect::D, 254},
        {"8 mask (MMX)", 8, 100, Key::Other, 200, Mmx, Expect::D, (100 * 200) >> 8},
        {"8 mask, m=0", 8, 0, Key::None, 255, Plain, Expect::Unchanged, 0},
        {"8: D at o", 8, -1, Key::None, 127, Plain, Expect::D, 127},
        {"8: D at 255, not a copy", 8, -1, Key::Other, 255, Mmx, Expect::D, 255},
        {"8: key index", 8, -1, Key::Match, 255, Plain, Expect::Unchanged, 0},
        {"8: top-left key index", 8, 255, Key::TopLeft, 255, Mmx, Expect::Unchanged, 0},
    };
    for (const Rule& r : rules) {
        // Both paths have to meet the same expectation, so a mistake shared by scalar and SIMD
        // code shows up here, which a comparison of the two would miss.
        for (KernelPath path : {KernelPath::Scalar, KernelPath::Simd}) {
            // A fresh scene for each path, since drawing overwrites the destination that the
            // expected colour is computed from.
            Scene s;
            build(s, r);
            LayerSource layer;
            layer.picture = &s.source;
            layer.mask = usableMask(s.source);
            layer.opacityLevel = r.opacity;
            layer.key = keyFor(r);
            drawLayer(s.destination, s.destination.bounds(), layer, PixelMode{r.rules, path});
            const Bgr want = expected(r);
            for (int32_t y = 0; y < 2; ++y) {
                for (int32_t x = 0; x < Width; ++x) {
                    const uint8_t* p = s.destination.pixel(x, y);
                    // The extra parentheses keep the preprocessor from splitting the braced list
                    // at its commas into several macro arguments.
                    ASSERT_EQ((Bgr{p[0], p[1], p[2]}), want)
                        << r.name << (path == KernelPath::Simd ? " (SIMD)" : "") << " at " << x
                        << "," << y;
                }
            }
        }
    }
}

// D is (source - destination) * level + destination * 256, shifted right by 8. For 100, 99 and 1
// that is (-1 + 25600) >> 8 = 99, so a darker source pulls the value down even at level 1, while
// level 0 gives the destination back exactly.
TEST(LayerDraw, RoundingsAtTheirEnds) {
    EXPECT_EQ(blendD(200, 100, 0), 200);
    EXPECT_EQ(blendD(255, 0, 255), 0);   // (-65025 + 65280) >> 8
    EXPECT_EQ(blendD(0, 255, 255), 254); // never quite the source
    EXPECT_EQ(blendD(100, 99, 1), 99);   // the arithmetic shift rounds down
    EXPECT_EQ(blendC(200, 100, 0), 199); // C changes a pixel even at level 0
    EXPECT_EQ(blendC(0, 255, 255), 254);
}

TEST(LayerDraw, FramesPositionAndAreaClipping) {
    // A strip of three 4-pixel frames with values 10, 20, 30.
    Picture strip;
    ASSERT_TRUE(strip.create(12, 2, 24));
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = 0; y < 2; ++y)
            std::memset(strip.pixel(x, y), 10 * (x / 4 + 1), 3);
    Picture screen;
    ASSERT_TRUE(screen.create(8, 4, 24));
    LayerSource layer;
    layer.picture = &strip;
    layer.left = 5;
    layer.top = 1;
    layer.frameWidth = 4;
    // Columns 4 to 7 of the strip hold 20. Placed at x = 5 they would cover 5 to 8, but the screen
    // ends at 7; the strip's two rows land on rows 1 and 2, leaving row 3 at zero.
    layer.sourceX = 4; // frame 1
    drawLayer(screen, screen.bounds(), layer);
    EXPECT_EQ(screen.pixel(4, 1)[0], 0);
    EXPECT_EQ(screen.pixel(5, 1)[0], 20);
    EXPECT_EQ(screen.pixel(7, 2)[0], 20); // clipped at the screen's edge
    EXPECT_EQ(screen.pixel(5, 3)[0], 0);
    // Only the area is drawn; the frame's right neighbour never shows.
    layer.left = 0;
    layer.top = 0;
    layer.sourceX = 8;
    // The area's right and bottom are exclusive, so it admits row 0 from column 1 on. The layer
    // covers columns 0 to 3, which leaves 1 to 3 to be drawn with 30.
    drawLayer(screen, {1, 0, 100, 1}, layer);
    EXPECT_EQ(screen.pixel(0, 0)[0], 0);
    EXPECT_EQ(screen.pixel(1, 0)[0], 30);
    EXPECT_EQ(screen.pixel(3, 0)[0], 30);
    EXPECT_EQ(screen.pixel(4, 0)[0], 0);
    EXPECT_EQ(screen.pixel(1, 1)[0], 0);
    // A frame beyond the strip, an empty area and a 16-bit source draw nothing.
    Picture before;
    ASSERT_TRUE(before.create(8, 4, 24));
    // Snapshot of the screen, taken after the draws that show and before those that must not.
    blit(screen, before, 0, 0, 0, 0, 8, 4, 255);
    layer.sourceX = 12;
    drawLayer(screen, screen.bounds(), layer);
    // Back to a valid frame, so that the empty area, and after it the 16-bit depth, is the sole
    // reason for drawing nothing.
    layer.sourceX = 0;
    drawLayer(screen, {3, 3, 3, 9}, layer);
    Picture deep;
    ASSERT_TRUE(deep.create(4, 4, 16));
    layer.picture = &deep;
    drawLayer(screen, screen.bounds(), layer);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(screen.row(y), before.row(y), 24), 0);
}

namespace {

// Masks with long transparent and opaque runs and soft edges, as character pictures have.
void randomMask(Picture& mask, std::mt19937& rng) {
    // Kind 0 gives a transparent run, 1 an opaque one, and 2 and 3 a run of random values, so
    // about half the runs are soft. Runs stop at the row's end. The inner loop advances x, which
    // is why the outer one has no step.
    std::uniform_int_distribution<int> kind(0, 3), any(0, 255), run(1, 40);
    for (int32_t y = 0; y < mask.height(); ++y) {
        for (int32_t x = 0; x < mask.width();) {
            const int k = kind(rng);
            const int n = run(rng);
            for (int i = 0; i < n && x < mask.width(); ++i, ++x)
                mask.pixel(x, y)[0] = static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 255 : any(rng));
        }
    }
}

// Random pixels, with runs of the top-left pixel's value so that keys match often.
void randomPixels(Picture& p, std::mt19937& rng) {
    // Each byte is picked by itself, taking the first pixel's byte about one time in four. An
    // 8-bit pixel thus matches the first about every fourth time, a 24-bit pixel, needing all
    // three bytes, about once in 64.
    std::uniform_int_distribution<int> any(0, 255), coin(0, 3);
    const size_t bytesPerPixel = static_cast<size_t>(p.bits() / 8);
    std::vector<uint8_t> first(bytesPerPixel);
    for (auto& b : first)
        b = static_cast<uint8_t>(any(rng));
    for (int32_t y = 0; y < p.height(); ++y) {
        for (int32_t x = 0; x < p.width(); ++x) {
            uint8_t* px = p.pixel(x, y);
            for (size_t c = 0; c < bytesPerPixel; ++c)
                px[c] = coin(rng) == 0 ? first[c] : static_cast<uint8_t>(any(rng));
        }
    }
    // The loop has put other bytes here too; restoring the first pixel makes it the value that a
    // top-left key will find.
    std::memcpy(p.pixel(0, 0), first.data(), bytesPerPixel);
    if (p.bits() == 8) {
        for (int i = 0; i < 256; ++i)
            p.palette()[i] = RgbQuad{static_cast<uint8_t>(any(rng)), static_cast<uint8_t>(any(rng)),
                                     static_cast<uint8_t>(any(rng)), 0};
    }
}

// Every vectorised level this processor has.
std::vector<kernels::SimdLevel> simdLevels() {
    // The comparison below relies on SimdLevel being ordered from weaker to stronger.
    std::vector<kernels::SimdLevel> levels;
    for (auto level : {kernels::SimdLevel::Sse2, kernels::SimdLevel::Avx2})
        if (level <= kernels::supportedSimdLevel())
            levels.push_back(level);
    if (levels.empty())
        levels.push_back(kernels::SimdLevel::None); // a portable build: Simd is the portable code
    return levels;
}

} // namespace

TEST(LayerDraw, VectorAndScalarKernelsGiveTheSameBytes) {
    for (kernels::SimdLevel simd : simdLevels()) {
        kernels::forceSimdLevel(simd);
        // Seeded inside the loop, so every level replays the same scenes and a failing round
        // number means the same picture at each level.
        std::mt19937 rng(20240611);
        // Offsets down to -20 and up to 40, with sources and screens of mixed sizes, make layers
        // cross any edge of the screen or miss it altogether.
        std::uniform_int_distribution<int> size(1, 130), offset(-20, 40), level(0, 255), pick(0, 3);
        for (int round = 0; round < 300; ++round) {
            const int bits = pick(rng) == 0 ? 8 : 24;
            MaskedPicture source;
            ASSERT_TRUE(source.create(size(rng), size(rng), bits));
            randomPixels(source, rng);
            if (pick(rng) != 0) {
                ASSERT_TRUE(source.mask().create(source.width(), source.height(), 8));
                randomMask(source.mask(), rng);
            }
            MaskedPicture screen;
            ASSERT_TRUE(screen.create(size(rng) + 16, size(rng), 24));
            randomPixels(screen, rng);
            ASSERT_TRUE(screen.mask().create(screen.width(), screen.height(), 8));
            randomMask(screen.mask(), rng);
            // No key, the top-left key, the value of a pixel near the start, and a number one
            // above the largest 24-bit value. The remainder keeps the column valid when the source
            // is one pixel wide.
            const ColourKey keys[] = {ColourKey::none(), ColourKey::topLeft(),
                                      ColourKey::of(source.pixelValue(1 % source.width(), 0)),
                                      ColourKey::of(0x1000000)};
            const ColourKey key = keys[pick(rng)];
            const uint32_t opacity = pick(rng) == 0 ? 255u : static_cast<uint32_t>(level(rng));
            const int32_t left = offset(rng), top = offset(rng);
            for (PixelRules rules : {Plain, Mmx}) {
                MaskedPicture results[2];
                for (int path = 0; path < 2; ++path) {
                    MaskedPicture& out = results[path];
                    ASSERT_TRUE(out.create(screen.width(), screen.height(), 24));
                    ASSERT_TRUE(out.mask().create(screen.width(), screen.height(), 8));
                    // Both results start from the same pixels and mask, so a later difference can
                    // come only from the path.
                    blit(screen, out, 0, 0, 0, 0, screen.width(), screen.height(), 255);
                    blit(screen.mask(), out.mask(), 0, 0, 0, 0, screen.width(), screen.height(),
                         255);
                    const PixelMode mode{rules, path ? KernelPath::Simd : KernelPath::Scalar};
                    LayerSource layer;
                    layer.picture = &source;
                    layer.mask = usableMask(source);
                    layer.left = left;
                    layer.top = top;
                    layer.opacityLevel = opacity;
                    layer.key = key;
                    drawLayer(out, out.bounds(), layer, mode);
                    // Drawn on top of the drawLayer result, so one comparison covers both calls.
                    // The opacity is rescaled from 0..255 to 0..100, rounding down: 127 becomes 49
                    // and 255 becomes 100.
                    drawOver(source, out, left, top, 0, 0, source.width(), source.height(), key,
                             static_cast<int32_t>(opacity * 100 / 255), mode);
                }
                for (int32_t y = 0; y < screen.height(); ++y) {
                    ASSERT_EQ(std::memcmp(results[0].row(y), results[1].row(y),
                                          static_cast<size_t>(screen.width()) * 3),
                              0)
                        << "round " << round << " row " << y << " simd level " << int(simd);
                    ASSERT_EQ(std::memcmp(results[0].mask().row(y), results[1].mask().row(y),
                                          static_cast<size_t>(screen.width())),
                              0)
                        << "mask, round " << round << " row " << y;
                }
            }
        }
    }
    kernels::forceSimdLevel(kernels::supportedSimdLevel());
}

TEST(LayerDraw, RowKernelsAgreeForEveryRunLength) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(0, 255);
    auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = static_cast<uint8_t>(any(rng));
        return v;
    };
    for (kernels::SimdLevel level : simdLevels()) {
        kernels::forceSimdLevel(level);
        // Starts at the empty run and goes far enough to meet each possible tail after 16-byte and
        // 32-byte blocks more than once.
        for (size_t n = 0; n <= 150; ++n) {
            auto src = randomBytes(3 * n + 3); // at least one pixel, for the key
            // Runs of one colour, so that the key matches whole blocks and single pixels.
            for (size_t i = 0; i + 3 <= src.size(); i += 3)
                if (any(rng) < 128)
                    std::memcpy(&src[i], src.data(), 3);
            // The spare element keeps the buffers non-empty at n = 0, where mask[0] is still read,
            // and it is compared as well, so a path that writes one byte too far is noticed.
            const auto dst = randomBytes(3 * n + 1), mask = randomBytes(n + 1);
            auto levels = randomBytes(n + 1);
            // A step of 5 shares no factor with the block sizes, so the zero levels fall on
            // shifting positions within a block.
            for (size_t i = 0; i < n; i += 5)
                levels[i] = 0;
            const uint32_t opacity = static_cast<uint32_t>(any(rng));
            const uint32_t key = src[0] | src[1] << 8 | src[2] << 16;
            std::vector<RgbQuad> palette(256);
            for (auto& entry : palette)
                entry = RgbQuad{static_cast<uint8_t>(any(rng)), static_cast<uint8_t>(any(rng)),
                                static_cast<uint8_t>(any(rng)), static_cast<uint8_t>(any(rng))};
            // Runs each kernel on its own copy of the inputs and returns all the outputs, so that
            // a single comparison covers them.
            auto run = [&](KernelPath path) {
                std::vector<uint8_t> a = dst, b = dst, c = dst, l(n + 1), k(n + 1), u(n + 1),
                                     m = mask;
                // The constant blends treat colour channels alike and take a byte count, 3 * n;
                // the kernels that work with levels or masks take the pixel count n.
                kernels::blendDConst(a.data(), src.data(), 3 * n, opacity, path);
                kernels::blendCConst(b.data(), src.data(), 3 * n, opacity, path);
                kernels::blendDLevels(c.data(), src.data(), levels.data(), n, path);
                kernels::maskLevels(l.data(), mask.data(), n, opacity, path);
                // Works on the levels maskLevels has just written, so this order matters: l holds
                // the outcome of both kernels.
                kernels::clearKeyed8(l.data(), mask.data(), n, mask[0], path);
                kernels::levels24(k.data(), src.data(), mask.data(), n, opacity, key, path);
                // The same kernel without a mask, a separate case from the call above.
                kernels::levels24(u.data(), src.data(), nullptr, n, opacity, key, path);
                kernels::combineMask(m.data(), src.data(), levels.data(), n, path);
                // Only the colours of pixels with a level are defined; the spare bytes of
                // the entries are set, so that one left showing would differ.
                std::vector<uint8_t> colours(3 * n + kernels::ExpandSlack, 0xAA), e;
                kernels::expandPalette(colours.data(), mask.data(), levels.data(), n,
                                       palette.data(), path);
                for (size_t i = 0; i < n; ++i)
                    if (levels[i] != 0)
                        e.insert(e.end(), &colours[3 * i], &colours[3 * i + 3]);
                return std::vector<std::vector<uint8_t>>{a, b, c, l, k, u, m, e};
            };
            ASSERT_EQ(run(KernelPath::Scalar), run(KernelPath::Simd))
                << "run of " << n << " at level " << int(level);
        }
    }
    kernels::forceSimdLevel(kernels::supportedSimdLevel());
}
