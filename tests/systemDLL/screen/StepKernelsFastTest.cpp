// The rotate-and-zoom and swirl steps on screen-size pictures: every kernel path against
// straightforward renderers that work each pixel out from the formulas, and the kernels
// behind them against plain arithmetic.
#include "ScreenTestSupport.h"

#include "graphics/GdiPicture.h"
#include "graphics/RowKernels.h"
#include "graphics/ScreenSteps.h"
#include "graphics/StepKernels.h"
#include "graphics/Tables.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace graphics;
using namespace screentest;

namespace {

// Each path the renderers can take on this processor, held for the life of the object.
struct Path {
    const char* name;
    KernelPath path;
    // Goes to forceSimdLevel before a run, while path is handed to the kernel itself. The two sse2
    // and avx2 entries share KernelPath::Simd and differ only here.
    kernels::SimdLevel level;
};
std::vector<Path> paths() {
    std::vector<Path> all{{"scalar", KernelPath::Scalar, kernels::SimdLevel::None}};
#if defined(__x86_64__)
    // Added without asking the processor, because SSE2 belongs to every x86-64 processor. AVX2
    // does not, so it is added only when reported.
    all.push_back({"sse2", KernelPath::Simd, kernels::SimdLevel::Sse2});
    if (kernels::supportedSimdLevel() == kernels::SimdLevel::Avx2)
        all.push_back({"avx2", KernelPath::Simd, kernels::SimdLevel::Avx2});
#endif
    return all;
}
// The forced level is state outside the object, so it is put back in the destructor, which also
// runs when an ASSERT leaves the loop early. It goes back to the supported level, not to the one
// before, so these objects must not be nested.
class AtLevel {
public:
    explicit AtLevel(const Path& p) { kernels::forceSimdLevel(p.level); }
    ~AtLevel() { kernels::forceSimdLevel(kernels::supportedSimdLevel()); }
};

// Fills the three bytes of each pixel and leaves any padding after a row alone.
void noise(Picture& p, std::mt19937& rng) {
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        for (int32_t i = 0; i < p.width() * 3; ++i)
            row[i] = static_cast<uint8_t>(rng());
    }
}

// The first pixel at which two pictures differ, as "x,y", or empty.
std::string firstDifference(const Picture& a, const Picture& b) {
    // The size comes from a, so b must be at least as large. Comparing pixel by pixel keeps row
    // padding out of the result.
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (std::memcmp(a.pixel(x, y), b.pixel(x, y), 3) != 0)
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

// Rotate-and-zoom, one division per coordinate of every pixel.
void referenceRotate(int32_t angle, const Picture& current, Picture& back) {
    const int32_t w = current.width(), h = current.height();
    if (angle == 0) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(back.row(y), current.row(y), 3 * static_cast<size_t>(w));
        return;
    }
    // Wraps any angle into 1..360, the range in which the table is read: 360 stays 360, 361
    // becomes 1 and -7 becomes 353.
    const int32_t b = ((angle - 1) % 360 + 360) % 360 + 1;
    // The cosine is the sine 90 entries further on, wrapped to stay within 1..360: b = 300 reads
    // entry 30.
    const int64_t c = sineTable[b + 90 > 360 ? b - 270 : b + 90] / 4;
    const int64_t s = sineTable[b] / 4;
    // The common divisor of both coordinates. It is 0 when c is 0 or equals s; the return below
    // then avoids dividing by zero and leaves back as it was.
    const int64_t e = c * (c - s);
    if (e == 0)
        return;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The division truncates toward zero and % keeps the sign, so w is added before the
            // second %: with w = 17 a quotient of -3 gives column 14. The source thus repeats in
            // both directions and no pixel falls outside.
            const int64_t u = ((((x * c + y * s) * 256) / e) % w + w) % w;
            const int64_t v = ((((y * c - x * s) * 256) / e) % h + h) % h;
            std::memcpy(back.pixel(x, y),
                        current.pixel(static_cast<int32_t>(u), static_cast<int32_t>(v)), 3);
        }
}

// The swirl, with m worked out at every pixel.
void referenceSwirl(int32_t level, const Picture& current, Picture& back) {
    const int32_t w = current.width(), h = current.height();
    const int64_t a = std::clamp(level, 0, 256);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t dx = x - w / 2, dy = y - h / 2;
            // The + 1 keeps the divisor above zero at the centre. For 17x9 at level 256, a / 2 is
            // 128; the centre gets m = 128 + 1152 = 1280 and its right neighbour 128 + 1152 / 2 =
            // 704. That neighbour, (9, 4), then reads row 4 - 7 = -3 and turns black. Levels 0 and
            // 1 both give m = 0, a plain copy.
            const int64_t m = a / 2 + h * (a / 2) / (std::abs(dx) + std::abs(dy) + 1);
            const int64_t sx = x + dy * m / 100, sy = y - dx * m / 100;
            uint8_t* to = back.pixel(x, y);
            // Unlike the rotation, the swirl does not wrap: a source outside the picture is black.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                std::memset(to, 0, 3);
            else
                std::memcpy(to, current.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), 3);
        }
}

struct FastCase {
    int32_t kind;
    int32_t width, height;
    // Angles in degrees for the rotation, strengths clamped to 0..256 for the swirl.
    std::vector<int32_t> levels;
};

// Draws each level once with the reference and once per path, from the same starting picture. A
// failed ASSERT leaves only this function, so the caller still goes on to its next case.
void compareWithReference(const FastCase& c, bool surface) {
    // Seeding from the size gives the same noise in every run, so a reported difference can be
    // reproduced.
    std::mt19937 rng(static_cast<uint32_t>(c.width * 31 + c.height));
    // A surface-backed picture has no padding after its rows when 3 x width is a multiple
    // of four: no byte after its last pixel may be read.
    GdiPicture onSurface;
    Picture inMemory, previous, expected, back;
    Picture& current = surface ? static_cast<Picture&>(onSurface) : inMemory;
    for (Picture* p : {&current, &previous, &expected, &back})
        ASSERT_TRUE(p->create(c.width, c.height, 24));
    noise(current, rng);
    for (int32_t level : c.levels) {
        // Back starts from this same noise, so pixels a step must not touch are checked too: at 45
        // degrees the reference writes nothing and the noise has to survive.
        noise(expected, rng);
        Picture untouched;
        untouched.set(expected.info(), expected.pixels());
        if (c.kind == step::RotateZoom)
            referenceRotate(level, current, expected);
        else
            referenceSwirl(level, current, expected);
        for (const Path& path : paths()) {
            const AtLevel at(path);
            // Reset for every path; otherwise a pixel one path fails to write could still hold the
            // right value from the path before.
            back.set(untouched.info(), untouched.pixels());
            renderStep(c.kind, level, nullptr, 0, StepPictures{current, previous, back}, path.path);
            ASSERT_EQ(firstDifference(back, expected), "")
                << (c.kind == step::RotateZoom ? "rotate " : "swirl ") << c.width << "x" << c.height
                << " level " << level << " " << path.name;
        }
    }
}

TEST(FastSteps, RotateMatchesTheFormulaOnEveryPath) {
    const FastCase cases[] = {
        // Every angle class: 0 copies, near 45 (e close to 0) zooms far, 45 and 225 draw
        // nothing, past 90 the divisor turns negative, out of range wraps.
        {step::RotateZoom, 17, 9, {0, 1, 2, 23, 44, 45, 46, 91, 135, 180, 225, 300, 359, 360, 361, -7}},
        {step::RotateZoom, 801, 601, {1, 30, 43, 46, 200}},
        {step::RotateZoom, 1920, 1080, {5, 44}},
    };
    for (const FastCase& c : cases)
        compareWithReference(c, false);
    // 20 x 3 = 60 and 800 x 3 = 2400 are multiples of four, so these rows have no padding to hide
    // a read past the last pixel.
    compareWithReference({step::RotateZoom, 20, 5, {3, 29, 46, 170}}, true);
    compareWithReference({step::RotateZoom, 800, 600, {46}}, true);
}

TEST(FastSteps, SwirlMatchesTheFormulaOnEveryPath) {
    const FastCase cases[] = {
        {step::Swirl, 17, 9, {0, 1, 2, 3, 77, 128, 255, 256, 300, -4}},
        {step::Swirl, 801, 601, {2, 100, 256}},
        {step::Swirl, 1920, 1080, {6, 254}},
        // Tall enough that the products need 64 bits.
        {step::Swirl, 33, 4001, {256}},
        {step::Swirl, 1, 1, {0, 256}},
    };
    for (const FastCase& c : cases)
        compareWithReference(c, false);
    compareWithReference({step::Swirl, 20, 5, {9, 256}}, true);
}

TEST(StepKernels, WalkOffsetsAddTwoFloorWalksOnEveryPath) {
    using stepkernels::FloorWalk;
    struct Walks {
        FloorWalk first, second;
        int64_t divisor;
    };
    const Walks walks[] = {
        {{0, 256 * 221, 800, 3}, {-1, 256 * 128, 600, 2400}, 20553}, // a rotated row
        {{-163840, -256 * 128, 600, 1}, {5, 7, 11, 2}, 20553},       // below zero; short sizes
        {{5, 7, 11, 2}, {-1000, 1, 13, 1}, 3},                        // steps above the divisor
        {{-1000, 1, 13, 1}, {0, 0, 1, 1}, 64005},                     // far below; standing still
        {{123456789, -99999, 1080, 5760}, {-987654321, 3333333, 1920, 3}, 131071},
    };
    for (const Walks& w : walks) {
        // Runs shorter than a vector, a run of whole vectors, and runs that leave a few elements
        // over.
        for (size_t count : {size_t{1}, size_t{7}, size_t{16}, size_t{37}, size_t{300}}) {
            std::vector<int32_t> expected(count);
            for (size_t i = 0; i < count; ++i) {
                int32_t sum = 0;
                for (const FloorWalk& f : {w.first, w.second}) {
                    const int64_t n = f.start + static_cast<int64_t>(i) * f.step;
                    // Division truncates, so a negative remainder takes one more off to make it a
                    // floor. In the first case the second walk starts at -1: -1 / 20553 is 0 with
                    // remainder -1, so q is -1, which wraps to 599 and adds 599 * 2400.
                    int64_t q = n / w.divisor - (n % w.divisor < 0 ? 1 : 0);
                    sum += static_cast<int32_t>(((q % f.size) + f.size) % f.size) * f.scale;
                }
                expected[i] = sum;
            }
            for (const Path& path : paths()) {
                const AtLevel at(path);
                // The extra last element is a guard that must keep its value.
                std::vector<int32_t> got(count + 1, 12345);
                stepkernels::walkOffsets(got.data(), count, w.first, w.second, w.divisor, path.path);
                EXPECT_EQ(got.back(), 12345) << "wrote past the run";
                got.pop_back();
                ASSERT_EQ(got, expected) << path.name << " count " << count;
            }
        }
    }
}

TEST(StepKernels, SwirlOffsetsAreBlackOffTheScreenOnEveryPath) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32_t> any(-60, 60);
    const int32_t width = 40, height = 30, stride = 120;
    const size_t count = 37;
    std::vector<int32_t> across(count), down(count);
    for (size_t i = 0; i < count; ++i) {
        // Multiples of 3 and of the stride, so the divisions in the expected values below are
        // exact.
        across[i] = 3 * any(rng);
        down[i] = any(rng) * stride;
    }
    for (const int32_t flip : {1, -1}) {
        // Row 20 from the top in a picture stored bottom row first: (30 - 1 - 20) * 120 = 1080.
        const stepkernels::SwirlRow row{(height - 1 - 20) * stride, height * stride, 3 * width, flip};
        std::vector<int32_t> expected(count);
        for (size_t i = 0; i < count; ++i) {
            const int32_t sx = static_cast<int32_t>(i) + flip * across[i] / 3;
            const int32_t sy = 20 + down[i] / stride;
            // For i = 10, flip -1, across 15 and down 600: sx = 10 - 5 = 5, sy = 20 + 5 = 25, and
            // the offset is 4 * 120 + 15 = 495.
            expected[i] = sx < 0 || sy < 0 || sx >= width || sy >= height
                              ? -1
                              : (height - 1 - sy) * stride + 3 * sx;
        }
        // The numbers a distribution draws may differ between standard libraries, so these two
        // checks make sure the data still covers both outcomes.
        EXPECT_NE(std::count(expected.begin(), expected.end(), -1), 0); // some fall off
        EXPECT_NE(std::count(expected.begin(), expected.end(), -1), 37); // some stay
        for (const Path& path : paths()) {
            const AtLevel at(path);
            std::vector<int32_t> got(count);
            stepkernels::swirlOffsets(got.data(), across.data(), down.data(), count, row, path.path);
            EXPECT_EQ(got, expected) << path.name << " flip " << flip;
        }
    }
}

TEST(StepKernels, GathersReadTheLastPixelAndMakeBlackOnEveryPath) {
    // 4 x 6 on a surface: 12-byte rows without padding, the last pixel at byte 69 of 72.
    GdiPicture p;
    ASSERT_TRUE(p.create(4, 6, 24));
    ASSERT_EQ(p.imageBytes(), 72u);
    // Values 1 to 72: no source byte is zero, so a black pixel cannot be mistaken for a copied
    // one.
    for (size_t i = 0; i < p.imageBytes(); ++i)
        p.pixels()[i] = static_cast<uint8_t>(i + 1);
    // Runs long enough for the vector forms, the last pixel inside a vector block and at the
    // end, black pixels in a block, in the tail and last.
    std::vector<int32_t> offsets;
    // Entries 3, 10 and 17 read the last pixel, and 1, 6, 11, 16 and 21 are black. The last pixel
    // therefore also ends the run of 11.
    for (int32_t i = 0; i < 23; ++i)
        offsets.push_back(i % 7 == 3 ? 69 : i % 5 == 1 ? -1 : 3 * i);
    offsets.push_back(69);
    for (const bool black : {false, true}) {
        std::vector<int32_t> run = offsets;
        // The plain gather is given only real offsets, so each black entry becomes the pixel at
        // byte 30.
        if (!black)
            std::replace(run.begin(), run.end(), -1, 30);
        std::vector<uint8_t> expected;
        for (int32_t at : run)
            for (int32_t j = 0; j < 3; ++j)
                expected.push_back(at < 0 ? 0 : p.pixels()[at + j]);
        for (size_t count : {run.size(), size_t{11}, size_t{1}}) {
            // Run and expected change together, here and below, and stay changed for the shorter
            // counts that follow. For count 11 these are entry 10 and bytes 30 to 32.
            if (black)
                run[count - 1] = -1; // black as the last pixel of the run
            if (black)
                std::fill(expected.begin() + 3 * static_cast<ptrdiff_t>(count) - 3,
                          expected.begin() + 3 * static_cast<ptrdiff_t>(count), uint8_t{0});
            for (const Path& path : paths()) {
                const AtLevel at(path);
                std::vector<uint8_t> out(3 * count + 1, 0xEE);
                if (black)
                    stepkernels::gatherPixelsOrBlack(out.data(), p.pixels(), p.imageBytes(),
                                                     run.data(), count, path.path);
                else
                    stepkernels::gatherPixels(out.data(), p.pixels(), p.imageBytes(), run.data(),
                                              count, path.path);
                EXPECT_EQ(out.back(), 0xEE) << "wrote past the run";
                out.pop_back();
                EXPECT_EQ(out, std::vector<uint8_t>(expected.begin(), expected.begin() + 3 * count))
                    << path.name << (black ? " black" : " plain") << " count " << count;
            }
        }
    }
}

} // namespace
