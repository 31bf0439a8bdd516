/*
 * Checks the zoom and the box blur on tiny pictures whose results can be worked out by hand. The
 * zoom tests paint grey rows, run resample() into a target that was created beforehand, and read
 * one channel back as a row of bytes. The blur tests hold boxBlur() against hand-computed values
 * and against a direct in-place average of the same pixels. Some targets are filled first, so that
 * a pixel resample() skips can be told from one it wrote.
 */
#include "graphics/Resample.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace graphics;

namespace {

// A grey picture (every channel the same) of the given rows, top first.
void grey(Picture& p, const std::vector<std::vector<uint8_t>>& rows, int bits = 24) {
    // The width comes from the first row alone, so the rows must be non-empty and of equal length.
    // ASSERT_TRUE leaves only this helper; a caller goes on after a failed create.
    ASSERT_TRUE(p.create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), bits));
    const int ch = bits / 8;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            for (int k = 0; k < ch; ++k)
                p.row(static_cast<int32_t>(y))[x * ch + k] = rows[y][x];
}

std::vector<uint8_t> rowOf(const Picture& p, int32_t y, int k = 0) {
    std::vector<uint8_t> out;
    const int ch = p.bits() / 8;
    for (int32_t x = 0; x < p.width(); ++x)
        out.push_back(p.row(y)[x * ch + k]);
    return out;
}

// The target stays one row high whatever the zoom, so only the horizontal step shows. The limit of
// 100000 is far above the widths used here and clamps nothing.
std::vector<uint8_t> zoomRow(const std::vector<uint8_t>& source, int32_t zoom, int32_t zoomType,
                             uint8_t created = 0) {
    Picture in, out;
    grey(in, {source});
    EXPECT_TRUE(out.create(zoomedSide(in.width(), zoom, 100000), 1, 24));
    // The product repeats the byte in three channels: 77 is 0x4D and gives 0x4D4D4D.
    out.fill(created * 0x010101u);
    resample(in, out, zoom, zoomType);
    return rowOf(out, 0, 1);
}

} // namespace

TEST(Resample, ZoomedSidesAreFloored) {
    // 801 * 50 / 100 is 400.5, which drops to 400.
    EXPECT_EQ(zoomedSide(801, 50, 10000), 400);
    EXPECT_EQ(zoomedSide(800, 150, 10000), 1200);
    EXPECT_EQ(zoomedSide(800, 150, 800), 800); // clamped to the screen
    EXPECT_EQ(zoomedSide(800, 0, 800), 0);
    EXPECT_EQ(zoomedSide(800, -20, 800), 0);
}

TEST(Resample, EachMethodOnOneRow) {
    using Row = std::vector<uint8_t>;
    const Row source{0, 100, 200, 250};
    struct Case {
        int32_t zoom;
        int32_t zoomType;
        Row expected;
    };
    // In the 75 % area row u is 192, so a target pixel covers about 341 of the 256ths of a source
    // pixel. The first takes 256 of 0 and 85 of 100, 8500 / 341 = 24; the second takes the other
    // 171 of 100 and 170 of 200, 51100 / 341 = 149; the last takes 86 of 200 and 256 of 250, 81200
    // / 342 = 237.
    const Case cases[] = {
        // nearest: target x takes source floor(x * 256 / u), u = floor(zoom * 256 / 100)
        {200, -1, {0, 0, 100, 100, 200, 200, 250, 250}},
        {150, -1, {0, 0, 100, 200, 200, 250}},
        {50, -1, {0, 200}},
        // bilinear: halves between neighbours when doubling; the last column has no right
        // neighbour and repeats itself
        {200, 0, {0, 50, 100, 150, 200, 225, 250, 250}},
        {200, 1, {0, 50, 100, 150, 200, 225, 250, 250}},
        // area: 8.8 weights of the covered parts
        {50, 2, {50, 225}},
        {75, 2, {8500 / 341, 51100 / 341, 81200 / 342}},
        // an unknown method leaves the target as created
        {200, 5, {77, 77, 77, 77, 77, 77, 77, 77}},
    };
    // The fill of 77 occurs in no computed row, so it also exposes a pixel that a known method
    // failed to write.
    for (const Case& c : cases)
        EXPECT_EQ(zoomRow(source, c.zoom, c.zoomType, 77), c.expected) << c.zoom << " type " << c.zoomType;
}

TEST(Resample, BilinearMixesFourNeighbours) {
    Picture in, out;
    grey(in, {{0, 100}, {200, 40}});
    ASSERT_TRUE(out.create(4, 4, 24));
    resample(in, out, 200, 0);
    // fractions of 128 both ways: ((0 + 100) * 128 * 128 + (200 + 40) * 128 * 128) >> 16
    EXPECT_EQ(out.pixel(1, 1)[2], 85);
    // Even target coordinates fall exactly on source pixels and mix nothing: (0, 2) is source (0,
    // 1), which holds 200.
    EXPECT_EQ(out.pixel(0, 0)[2], 0);
    EXPECT_EQ(out.pixel(0, 2)[2], 200);
}

TEST(Resample, PixelsBeyondTheSourceKeepWhatTheyHad) {
    // At 1 % the scale u is 2: target x reads source x * 128, past a 1000-pixel row from x 8 on.
    std::vector<uint8_t> source(1000);
    // Source 896 holds 896 % 251 = 143, which cannot be mistaken for the fill of 9.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i % 251);
    const std::vector<uint8_t> out = zoomRow(source, 1, -1, 9);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[7], source[896]);
    EXPECT_EQ(out[8], 9);
    EXPECT_EQ(out[9], 9);
}

TEST(Resample, RowOffsetStartsInsideTheZoomedPicture) {
    Picture in, out;
    grey(in, {{10}, {20}, {30}});
    ASSERT_TRUE(out.create(2, 4, 24));
    // The target has four rows, fewer than the six of the zoomed picture; its rows 0 to 3 are
    // zoomed rows 1 to 4.
    resample(in, out, 200, -1, 1);
    // zoomed rows 10 10 20 20 30 30, taken from the second on
    EXPECT_EQ(rowOf(out, 0), (std::vector<uint8_t>{10, 10}));
    EXPECT_EQ(rowOf(out, 1), (std::vector<uint8_t>{20, 20}));
    EXPECT_EQ(rowOf(out, 3), (std::vector<uint8_t>{30, 30}));
}

TEST(Resample, EightBitPlanesAsMasks) {
    Picture in, out;
    grey(in, {{0, 255}}, 8);
    ASSERT_TRUE(out.create(4, 2, 8));
    // When doubling, each target pixel lies within one source pixel, so the area method gives no
    // in-between values and the mask edge stays hard.
    resample(in, out, 200, 2);
    EXPECT_EQ(rowOf(out, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(rowOf(out, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
}

namespace {

// The blur as described: in place, top to bottom, left to right, the plain way.
void referenceBlur(Picture& p, int32_t r) {
    const int ch = p.bits() / 8;
    for (int32_t y = 0; y < p.height(); ++y) {
        for (int32_t x = 0; x < p.width(); ++x) {
            for (int k = 0; k < ch; ++k) {
                // The count is taken per window, because the window shrinks at the borders: with r
                // 1 a corner of a larger picture divides by 4, an inner pixel by 9.
                int64_t sum = 0, count = 0;
                for (int32_t v = std::max(0, y - r); v <= std::min(p.height() - 1, y + r); ++v)
                    for (int32_t u = std::max(0, x - r); u <= std::min(p.width() - 1, x + r); ++u, ++count)
                        sum += p.pixel(u, v)[k];
                // Writing into the picture being read is essential, since later windows must see
                // this result and not the original value.
                p.pixel(x, y)[k] = static_cast<uint8_t>(sum / count);
            }
        }
    }
}

} // namespace

TEST(BoxBlur, NeighboursAboveAndLeftTakePartBlurred) {
    Picture p;
    grey(p, {{0, 30, 90}});
    boxBlur(p, 1);
    // (0 + 30) / 2 = 15; then (15 + 30 + 90) / 3 = 45; then (45 + 90) / 2 = 67
    EXPECT_EQ(rowOf(p, 0), (std::vector<uint8_t>{15, 45, 67}));
}

TEST(BoxBlur, MatchesThePlainInPlaceAverage) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int bits : {24, 8}) {
        // Radius 40 exceeds both sides of the 13 x 9 picture, so every window is clipped to the
        // whole of it.
        for (int32_t r : {1, 2, 5, 40}) {
            Picture fast, plain;
            ASSERT_TRUE(fast.create(13, 9, bits));
            ASSERT_TRUE(plain.create(13, 9, bits));
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 13 * bits / 8; ++x)
                    fast.row(y)[x] = plain.row(y)[x] = static_cast<uint8_t>(random());
            boxBlur(fast, r);
            referenceBlur(plain, r);
            for (int32_t y = 0; y < 9; ++y) {
                // Only the pixel bytes are compared, 39 or 13 a row, so padding at the end of a
                // row cannot matter.
                const std::vector<uint8_t> a(fast.row(y), fast.row(y) + 13 * bits / 8);
                const std::vector<uint8_t> b(plain.row(y), plain.row(y) + 13 * bits / 8);
                EXPECT_EQ(a, b) << bits << " bits, r " << r << ", row " << y;
            }
        }
    }
}

TEST(BoxBlur, RadiusBelowOneChangesNothing) {
    Picture p;
    grey(p, {{0, 30, 90}});
    boxBlur(p, 0);
    boxBlur(p, -3);
    EXPECT_EQ(rowOf(p, 0), (std::vector<uint8_t>{0, 30, 90}));
}
