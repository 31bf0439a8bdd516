// The window's scaler: the picture box per quality, the three qualities' pixels worked out
// by hand, the vectorised kernels against the portable ones, and that scaling only a
// changed rectangle gives the pixels of a full rescale.
#include "platform/FrameScaler.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;
namespace sc = platform::scale;

namespace {

// The top byte is fixed at 0xFF and only the low 24 bits are random. The generator is taken by
// reference and moves on with each call, so two calls in a row give different pixels, while a
// fixed seed makes a failure repeatable.
std::vector<uint32_t> randomPixels(size_t n, std::mt19937& rng) {
    std::vector<uint32_t> v(n);
    for (uint32_t& p : v)
        p = 0xFF000000u | (rng() & 0xFFFFFFu);
    return v;
}

// A tightly packed 32-bit picture that owns its pixels. They start at 0, while the test sources
// have 0xFF in the top byte, so an output pixel the scaler fails to write shows up as a mismatch.
struct Image {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    // The width is widened to size_t before the multiplication, so the product is not computed in
    // 32 bits. Sizes must not be negative, since they would turn into huge counts.
    Image(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint8_t* bits() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    int32_t stride() const { return width * 4; }
    // There is no bounds check: x and y must lie inside the picture.
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image randomImage(int32_t w, int32_t h, std::mt19937& rng) {
    Image i(w, h);
    i.pixels = randomPixels(i.pixels.size(), rng);
    return i;
}

// Scales the whole source with a scaler of its own, so no state carries over from an earlier call.
// The level defaults to None, the portable kernels, which makes a call without a level the
// reference that the vectorised and partial results are compared with.
Image scaled(const Image& source, int32_t w, int32_t h, ScaleQuality q,
             sc::SimdLevel level = sc::SimdLevel::None) {
    FrameScaler s;
    s.configure(source.width, source.height, w, h, q);
    Image out(w, h);
    const Rect done = s.scale(reinterpret_cast<const uint8_t*>(source.pixels.data()), source.stride(),
                              Rect{0, 0, source.width, source.height}, out.bits(), out.stride(), level);
    // A full source rectangle must report the full target as written. The check is non-fatal, so
    // the image is still returned and the caller's own comparison runs too.
    EXPECT_EQ(done, (Rect{0, 0, w, h}));
    return out;
}

// The blue bytes of the top row of a one-row grey ramp scaled to width w (and as many rows
// as the whole multiple of the width, so that sharp sees the same multiple on both axes).
std::vector<int> blueRow(const std::vector<uint8_t>& greys, int32_t w, ScaleQuality q) {
    const auto n = static_cast<int32_t>(greys.size());
    Image source(n, 1);
    // Multiplying by 0x010101 copies the grey into all three colour bytes: 10 becomes 0x0A0A0A.
    // The low byte alone therefore gives the level back when the output is read.
    for (size_t i = 0; i < greys.size(); ++i)
        source.pixels[i] = 0xFF000000u | greys[i] * 0x010101u;
    // The division rounds down, so 2 greys to width 5 use 2 rows. When shrinking, 4 greys to width
    // 2 would give 0 rows, which max raises to 1.
    const Image out = scaled(source, w, std::max(1, w / n), q);
    std::vector<int> blue;
    for (int32_t x = 0; x < w; ++x)
        blue.push_back(static_cast<int>(out.at(x, 0) & 0xFF));
    return blue;
}

// Relies on the levels being ordered from least to most capable. On a machine that supports
// neither, the list is empty and the loops over it run no comparisons.
std::vector<sc::SimdLevel> simdLevels() {
    std::vector<sc::SimdLevel> levels;
    for (sc::SimdLevel l : {sc::SimdLevel::Sse2, sc::SimdLevel::Avx2})
        if (l <= sc::supportedSimdLevel())
            levels.push_back(l);
    return levels;
}

} // namespace

TEST(FrameScaler, QualityNames) {
    EXPECT_EQ(parseScaleQuality("smooth"), ScaleQuality::Smooth);
    EXPECT_EQ(parseScaleQuality("Sharp"), ScaleQuality::Sharp);
    EXPECT_EQ(parseScaleQuality("INTEGER"), ScaleQuality::Integer);
    EXPECT_EQ(parseScaleQuality("nearest"), std::nullopt);
    EXPECT_EQ(parseScaleQuality(""), std::nullopt);
    for (ScaleQuality q : {ScaleQuality::Smooth, ScaleQuality::Sharp, ScaleQuality::Integer})
        EXPECT_EQ(parseScaleQuality(scaleQualityName(q)), q);
}

// The box keeps the picture's proportions and is centred. For 800x600 in 1920x1080 the height
// limits the scale to 1.8, giving 1440x1080 with (1920 - 1440) / 2 = 240 on the left. Integer
// rounds 1.8 down to 1, so 800x600 stays and the margins are 560 and 240.
TEST(FrameScaler, PictureBoxPerQuality) {
    struct Case {
        int32_t lw, lh, ow, oh;
        ScaleQuality q;
        Rect box;
    };
    const Case cases[] = {
        {800, 600, 800, 600, ScaleQuality::Sharp, {0, 0, 800, 600}},
        {800, 600, 1920, 1080, ScaleQuality::Sharp, {240, 0, 1680, 1080}},
        {800, 600, 1920, 1080, ScaleQuality::Smooth, {240, 0, 1680, 1080}},
        {800, 600, 1920, 1080, ScaleQuality::Integer, {560, 240, 1360, 840}},
        {800, 600, 3840, 2160, ScaleQuality::Integer, {720, 180, 3120, 1980}},
        {800, 600, 1600, 1200, ScaleQuality::Integer, {0, 0, 1600, 1200}},
        // Smaller than the picture: even integer scales down to fit.
        {800, 600, 640, 480, ScaleQuality::Integer, {0, 0, 640, 480}},
        {1280, 720, 640, 480, ScaleQuality::Sharp, {0, 60, 640, 420}},
        // Slivers: at least one pixel, inside the output.
        {800, 600, 1, 1, ScaleQuality::Sharp, {0, 0, 1, 1}},
        {800, 600, 1, 1000, ScaleQuality::Smooth, {0, 499, 1, 500}},
        {800, 600, 1000, 1, ScaleQuality::Integer, {499, 0, 500, 1}},
        {1, 1, 3840, 2160, ScaleQuality::Integer, {840, 0, 3000, 2160}},
        // Nothing to show, or nowhere to show it.
        {800, 600, 0, 600, ScaleQuality::Sharp, {}},
        {0, 600, 800, 600, ScaleQuality::Sharp, {}},
        {800, 600, -5, -5, ScaleQuality::Integer, {}},
    };
    for (const Case& c : cases) {
        const Rect box = pictureBox(c.lw, c.lh, c.ow, c.oh, c.q);
        EXPECT_EQ(box, c.box) << c.lw << "x" << c.lh << " in " << c.ow << "x" << c.oh << " "
                              << scaleQualityName(c.q);
        // Only a box with pixels can be held to the output's edges; with an output of -5 by -5, no
        // box starting at 0 could end inside it.
        if (!box.empty()) {
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.right, c.ow);
            EXPECT_LE(box.bottom, c.oh);
        }
    }
}

TEST(FrameScaler, QualitiesGiveTheirPixels) {
    struct Case {
        std::vector<uint8_t> greys;
        int32_t width;
        ScaleQuality q;
        std::vector<int> expected;
    };
    // The centre of output pixel x falls at (x + 0.5) * n / w - 0.5 in the source. Smooth 2 -> 5
    // gives -0.3, 0.1, 0.5, 0.9 and 1.3, with the outer two held at the edge pixels. Smooth 4 -> 2
    // gives 0.5 and 2.5: halfway between 0 and 100 is 50, and between 200 and 255 it is 227.5,
    // expected as 228.
    const Case cases[] = {
        // 2 -> 4 bilinear: centres at -0.25 (edge), 0.25, 0.75, 1.25 (edge).
        {{0, 255}, 4, ScaleQuality::Smooth, {0, 64, 191, 255}},
        // Whole multiples repeat pixels exactly, in every quality.
        {{0, 255}, 4, ScaleQuality::Sharp, {0, 0, 255, 255}},
        {{0, 255}, 4, ScaleQuality::Integer, {0, 0, 255, 255}},
        {{10, 20, 30}, 6, ScaleQuality::Sharp, {10, 10, 20, 20, 30, 30}},
        // 2.5x: sharp repeats twice, then blends only where two repeated blocks meet.
        {{0, 255}, 5, ScaleQuality::Sharp, {0, 0, 128, 255, 255}},
        {{0, 255}, 5, ScaleQuality::Smooth, {0, 26, 128, 229, 255}},
        {{0, 255}, 5, ScaleQuality::Integer, {0, 0, 255, 255, 255}},
        // Same size: the picture itself.
        {{7, 99, 200}, 3, ScaleQuality::Smooth, {7, 99, 200}},
        // Down to one pixel: the one under the centre, or the blend at it.
        {{0, 255}, 1, ScaleQuality::Integer, {255}},
        {{0, 100, 200, 255}, 2, ScaleQuality::Smooth, {50, 228}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blueRow(c.greys, c.width, c.q), c.expected)
            << c.greys.size() << " -> " << c.width << " " << scaleQualityName(c.q);
}

TEST(FrameScaler, TwoHundredPercentIsExactRepetitionInBothAxes) {
    std::mt19937 rng(7);
    const Image source = randomImage(40, 30, rng);
    for (ScaleQuality q : {ScaleQuality::Sharp, ScaleQuality::Integer}) {
        const Image out = scaled(source, 80, 60, q);
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 80; ++x)
                ASSERT_EQ(out.at(x, y), source.at(x / 2, y / 2)) << x << "," << y;
    }
    // Equal sizes count as identity even for Smooth, which would otherwise blend. The second
    // configure call on the same object must replace the first mapping completely.
    FrameScaler same;
    same.configure(40, 30, 40, 30, ScaleQuality::Smooth);
    EXPECT_TRUE(same.identity());
    same.configure(40, 30, 80, 60, ScaleQuality::Sharp);
    EXPECT_FALSE(same.identity());
}

TEST(FrameScaler, VectorKernelsMatchThePortableOnes) {
    std::mt19937 rng(21);
    // The lengths lie on and around multiples of 4 and 8, the number of 32-bit pixels in an SSE2
    // and an AVX2 register, so that whole vectors, leftover pixels and both together are run.
    // Length 0 must touch no memory.
    const size_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 301, 1000};
    for (sc::SimdLevel level : simdLevels()) {
        for (size_t n : lengths) {
            const auto a = randomPixels(n, rng);
            const auto b = randomPixels(n, rng);
            const auto row = randomPixels(257, rng);
            std::vector<int32_t> first(n), second(n);
            std::vector<uint16_t> weight(n);
            for (size_t i = 0; i < n; ++i) {
                // Positions run from 0 to 256, the last pixel of the 257-pixel row. Here the two
                // positions are unrelated, so a kernel may not assume they are neighbours. Weights
                // include both ends, 0 and WeightOne.
                first[i] = static_cast<int32_t>(rng() % 257);
                second[i] = static_cast<int32_t>(rng() % 257);
                weight[i] = static_cast<uint16_t>(rng() % (sc::WeightOne + 1));
            }
            // Every other length: tables as enlarging makes them (each position at or one
            // past the last, the second one further on or none), running into the row's end.
            if (n % 2 == 1) {
                // The start leaves about n pixels before the end: n = 31 starts at 226, n = 1 at
                // 256, and n = 301 at 0. Taking the minimum first keeps the unsigned subtraction
                // from wrapping.
                int32_t at = static_cast<int32_t>(257 - std::min<size_t>(n, 257));
                for (size_t i = 0; i < n; ++i) {
                    at = std::min<int32_t>(256, at + static_cast<int32_t>(rng() % 2));
                    first[i] = at;
                    // The last pixel has no right neighbour, so blending is allowed only below 256
                    // and at + 1 stays inside the row. Without a blend both positions are equal
                    // and the weight is 0; with one, the weight is between 1 and WeightOne - 1.
                    const bool blend = at < 256 && rng() % 3 != 0;
                    second[i] = blend ? at + 1 : at;
                    weight[i] = blend ? static_cast<uint16_t>(1 + rng() % (sc::WeightOne - 1)) : 0;
                }
            }
            // Both ends of the weight range, their nearest neighbours and the middle, where
            // rounding differences between kernels would show. The match has to be exact, not
            // merely close.
            for (uint32_t w : {0u, 1u, 64u, 127u, 128u}) {
                std::vector<uint32_t> want(n), got(n);
                sc::blendRows(want.data(), a.data(), b.data(), n, w, sc::SimdLevel::None);
                sc::blendRows(got.data(), a.data(), b.data(), n, w, level);
                ASSERT_EQ(got, want) << "blendRows n=" << n << " w=" << w;
            }
            std::vector<uint32_t> want(n), got(n);
            sc::sampleRow(want.data(), row.data(), row.size(), first.data(), second.data(), weight.data(), n,
                          sc::SimdLevel::None);
            sc::sampleRow(got.data(), row.data(), row.size(), first.data(), second.data(), weight.data(), n, level);
            ASSERT_EQ(got, want) << "sampleRow n=" << n;
            // pickRow copies single pixels, so it takes only the first table and no weights.
            sc::pickRow(want.data(), row.data(), row.size(), first.data(), n, sc::SimdLevel::None);
            sc::pickRow(got.data(), row.data(), row.size(), first.data(), n, level);
            ASSERT_EQ(got, want) << "pickRow n=" << n;
        }
    }
}

TEST(FrameScaler, VectorScalingMatchesThePortableOneAtEverySize) {
    std::mt19937 rng(5);
    const Image source = randomImage(64, 48, rng);
    // The sizes cover the unscaled picture, 1.5 and 2 times, uneven factors such as 147 / 64,
    // shrinking, a single pixel, and 3x200, which shrinks across while it stretches down.
    const std::pair<int32_t, int32_t> sizes[] = {{64, 48}, {96, 72}, {128, 96}, {147, 110},
                                                 {230, 173}, {40, 30}, {1, 1}, {3, 200}};
    for (sc::SimdLevel level : simdLevels())
        for (ScaleQuality q : {ScaleQuality::Smooth, ScaleQuality::Sharp, ScaleQuality::Integer})
            for (auto [w, h] : sizes)
                ASSERT_EQ(scaled(source, w, h, q, level).pixels, scaled(source, w, h, q).pixels)
                    << w << "x" << h << " " << scaleQualityName(q);
}

TEST(FrameScaler, AChangedRectangleRescalesToTheFullResult) {
    std::mt19937 rng(11);
    struct Case {
        int32_t w, h;
        ScaleQuality q;
        Rect changed;
    };
    const Case cases[] = {
        {230, 173, ScaleQuality::Smooth, {10, 10, 14, 13}},
        {230, 173, ScaleQuality::Sharp, {0, 0, 1, 1}},
        {192, 144, ScaleQuality::Integer, {63, 47, 64, 48}},
        {147, 110, ScaleQuality::Sharp, {30, 20, 31, 40}},
        {50, 37, ScaleQuality::Smooth, {5, 5, 60, 60}}, // partly outside the picture
    };
    // The target keeps the pixels of the first full pass, and the second pass writes only what the
    // change affects. If that area were too small, old pixels would remain at its border and
    // differ from the fresh full rescale.
    for (const Case& c : cases) {
        Image source = randomImage(64, 48, rng);
        FrameScaler s;
        s.configure(64, 48, c.w, c.h, c.q);
        Image target(c.w, c.h);
        (void)s.scale(reinterpret_cast<const uint8_t*>(source.pixels.data()), source.stride(),
                      Rect{0, 0, 64, 48}, target.bits(), target.stride());
        // Only source pixels that exist may be rewritten: {5, 5, 60, 60} is cut to a bottom of 48.
        // The scaler is still handed the uncut rectangle, so it has to do its own clipping.
        const Rect clipped = c.changed.intersected(Rect{0, 0, 64, 48});
        for (int32_t y = clipped.top; y < clipped.bottom; ++y)
            for (int32_t x = clipped.left; x < clipped.right; ++x)
                source.pixels[static_cast<size_t>(y) * 64 + x] = 0xFF000000u | (rng() & 0xFFFFFFu);
        const Rect done = s.scale(reinterpret_cast<const uint8_t*>(source.pixels.data()),
                                  source.stride(), c.changed, target.bits(), target.stride());
        EXPECT_EQ(done, s.affected(c.changed));
        EXPECT_EQ(target.pixels, scaled(source, c.w, c.h, c.q).pixels)
            << c.w << "x" << c.h << " " << scaleQualityName(c.q);
        // Only a neighbourhood of the change is computed.
        if (clipped.width() * 4 < 64) {
            // Checked for changes narrower than 16 source pixels. Without it, a scaler that
            // recomputed the whole picture every time would pass the comparison above.
            EXPECT_LT(done.width(), c.w / 2) << c.w << "x" << c.h;
        }
    }
}

TEST(FrameScaler, DegenerateSizesComputeNothingOrStayInside) {
    FrameScaler s;
    // This small buffer serves as both source and target, which works because nothing may be read
    // or written for these sizes. The same scaler is configured again for each of them.
    std::vector<uint32_t> pixel(4, 0xFF112233u);
    for (auto [sw, sh, tw, th] : {std::array{0, 0, 10, 10}, std::array{10, 10, 0, 0},
                                  std::array{-3, 5, 10, 10}, std::array{10, 10, -1, 1}}) {
        s.configure(sw, sh, tw, th, ScaleQuality::Sharp);
        EXPECT_TRUE(s.affected(Rect{0, 0, 100, 100}).empty());
        EXPECT_TRUE(s.scale(reinterpret_cast<const uint8_t*>(pixel.data()), 4, Rect{0, 0, 1, 1},
                            reinterpret_cast<uint8_t*>(pixel.data()), 4)
                        .empty());
    }
    // 1x1 source to a large target and back.
    const Image one = [] {
        Image i(1, 1);
        // The three colour bytes differ, so swapped channels would show. Blending a colour with
        // itself must return it exactly, at any weight and in both directions.
        i.pixels[0] = 0xFF405060u;
        return i;
    }();
    for (ScaleQuality q : {ScaleQuality::Smooth, ScaleQuality::Sharp, ScaleQuality::Integer}) {
        const Image big = scaled(one, 37, 5, q);
        for (uint32_t p : big.pixels)
            ASSERT_EQ(p, 0xFF405060u);
        // Seeding inside the loop gives each quality the same 800x600 picture. The check that
        // exactly the one target pixel is reported as written happens inside scaled.
        std::mt19937 rng(3);
        const Image tiny = scaled(randomImage(800, 600, rng), 1, 1, q);
        EXPECT_EQ(tiny.pixels.size(), 1u);
    }
}
