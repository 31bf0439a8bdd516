/*
 * Checks the pixel operations byte for byte: copying and blending, scaling, drawing with masks and
 * colour keys, and encoding to BMP. Most tests fill small pictures with known values, run one
 * operation, then compare single channels with the integer formula written out, since rounding is
 * part of the expected result. Pixels just outside the target are checked as well, to catch writes
 * beyond the rectangle. The blending tests run under two pixel modes, whose formulas can differ by
 * one.
 */
#include "graphics/PixelOps.h"
#include "graphics/MaskedPicture.h"
#include "resource/ResourceStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace graphics;

namespace {

// The modes may round differently: drawing 100 over 200 at level 127 gives (200 * 128 + 100 * 127)
// >> 8 = 149 under Plain, but ((100 - 200) * 127 + 51200) >> 8 = 150 under Mmx.
constexpr PixelMode Plain{PixelRules::Plain, KernelPath::Scalar};
constexpr PixelMode Mmx{PixelRules::Mmx, KernelPath::Simd};

// A 24-bit picture whose every channel byte is `value`.
void solid(Picture& p, int32_t w, int32_t h, uint8_t value) {
    ASSERT_TRUE(p.create(w, h, 24));
    // Multiplying by 0x010101 repeats the byte in all three channels, so the order of red and blue
    // in the colour value does not matter here.
    p.fill(value * 0x010101u);
}

uint8_t channel(const Picture& p, int32_t x, int32_t y, int c = 0) {
    return p.pixel(x, y)[c];
}

} // namespace

TEST(Blit, TwentyFourBitLevels) {
    struct Case {
        int32_t level;
        uint8_t expected; // destination 200, source 100
    };
    // Between the ends the result is (200 * (255 - level) + 100 * level) >> 8, so level 128 gives
    // 149. The ends need their own handling: the formula would give 199 instead of 200 at level 0,
    // and 99 instead of 100 at level 255.
    const Case cases[] = {
        {255, 100}, {0, 200}, {128, (200 * 127 + 100 * 128) >> 8}, {1, (200 * 254 + 100) >> 8},
        {300, 100}, // levels beyond 255 copy
    };
    for (const Case& c : cases) {
        for (PixelMode mode : {Plain, Mmx}) {
            Picture source, destination;
            solid(source, 40, 3, 100);
            solid(destination, 40, 3, 200);
            // The 38 pixels make 114 bytes, which is no multiple of 8, so code working in wide
            // blocks has a remainder to finish. Channel 2 of pixel 38 is the last byte of that
            // remainder.
            blit(source, destination, 1, 1, 0, 0, 38, 1, c.level, mode);
            EXPECT_EQ(channel(destination, 1, 1), c.expected) << c.level;
            EXPECT_EQ(channel(destination, 38, 1, 2), c.expected) << c.level;
            EXPECT_EQ(channel(destination, 0, 1), 200);  // left of the rectangle
            EXPECT_EQ(channel(destination, 39, 1), 200); // right of it
            EXPECT_EQ(channel(destination, 5, 0), 200);  // above it
        }
    }
}

TEST(Blit, LevelTwoFiftyFiveCopiesExactly) {
    Picture source, destination;
    ASSERT_TRUE(source.create(9, 4, 24));
    // The bytes differ along and across rows, wrapping at 256, so a shifted or swapped row would
    // show. Only the 27 pixel bytes are compared, as the 28th byte of the stride is padding.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 27; ++x)
            source.row(y)[x] = static_cast<uint8_t>(x * 13 + y * 7);
    solid(destination, 9, 4, 1);
    blit(source, destination, 0, 0, 0, 0, 9, 4, 255);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(source.row(y), destination.row(y), 27), 0);
}

TEST(Blit, PaletteSourceOntoTwentyFourBits) {
    Picture source, destination;
    ASSERT_TRUE(source.create(2, 1, 8));
    source.palette()[3] = RgbQuad{250, 0, 10, 0};
    source.row(0)[0] = 3;
    source.row(0)[1] = 3;
    solid(destination, 2, 1, 10);
    // Blue moves from 10 towards 250: 200 * (10 - 250) + 255 = -47745, which shifts down to -187
    // and gives 197. A division rounding towards zero would give -186 and so 196.
    blit(source, destination, 0, 0, 0, 0, 2, 1, 200);
    // d - ((level * (d - c) + 255) >> 8), with an arithmetic shift of negative products
    EXPECT_EQ(channel(destination, 0, 0, 0), 197);
    EXPECT_EQ(channel(destination, 1, 0, 1), 2); // 10 - ((200 * 10 + 255) >> 8)
    EXPECT_EQ(channel(destination, 1, 0, 2), 10);
}

TEST(Blit, PaletteOntoPaletteCopiesRowsAndTheDeclaredPalette) {
    Picture source, destination;
    ASSERT_TRUE(source.create(3, 2, 8));
    ASSERT_TRUE(destination.create(3, 2, 8));
    for (int i = 0; i < 256; ++i) {
        source.palette()[i] = RgbQuad{static_cast<uint8_t>(i), 1, 2, 0};
        destination.palette()[i] = RgbQuad{9, 9, 9, 0};
    }
    source.row(1)[2] = 77;
    // Level 0 would leave a 24-bit target alone, yet here the indices and palette are still
    // copied: between palette pictures the level has no effect.
    blit(source, destination, 0, 0, 0, 0, 3, 2, 0);
    EXPECT_EQ(destination.row(1)[2], 77);
    EXPECT_EQ(destination.palette()[200], source.palette()[200]);

    // With a colours-used count only that many entries move.
    source.info()->header.clrUsed = 2;
    // Source entry 1 now differs from the target's, and source entry 2 is still {2, 1, 2}. The 9s
    // left in target entry 2 therefore show that copying stopped after two entries.
    source.palette()[1] = RgbQuad{5, 5, 5, 0};
    destination.palette()[1] = RgbQuad{};
    destination.palette()[2] = RgbQuad{9, 9, 9, 0};
    blit(source, destination, 0, 0, 0, 0, 3, 2, 255);
    EXPECT_EQ(destination.palette()[1], (RgbQuad{5, 5, 5, 0}));
    EXPECT_EQ(destination.palette()[2], (RgbQuad{9, 9, 9, 0}));
}

TEST(Blit, UnsupportedPairsEmptyPicturesAndClipping) {
    Picture eight, twentyFour, empty;
    ASSERT_TRUE(eight.create(4, 4, 8));
    solid(twentyFour, 4, 4, 50);
    eight.fill(3);
    blit(twentyFour, eight, 0, 0, 0, 0, 4, 4, 255); // 24 onto 8 does nothing
    EXPECT_EQ(eight.row(0)[0], 3);
    blit(empty, twentyFour, 0, 0, 0, 0, 4, 4, 255);
    blit(twentyFour, empty, 0, 0, 0, 0, 4, 4, 255);
    EXPECT_TRUE(empty.empty());

    Picture source;
    solid(source, 4, 4, 9);
    // Partly outside on every side: only the overlap is written, nothing crashes.
    blit(source, twentyFour, -2, 3, 0, 0, 100, 100, 255);
    // Cutting off source column -1 also moves the target start by one: target column 0 keeps its
    // 50 and column 1 receives source column 0.
    blit(source, twentyFour, 0, 0, -1, 0, 2, 1, 255); // a source column before the picture
    EXPECT_EQ(channel(twentyFour, 0, 0), 50);
    EXPECT_EQ(channel(twentyFour, 1, 0), 9);
    EXPECT_EQ(channel(twentyFour, 2, 0), 50);
    // Starting at x = -2, the 4-pixel-wide source reaches target columns 0 and 1 with its columns
    // 2 and 3. From y = 3 only one row fits.
    EXPECT_EQ(channel(twentyFour, 0, 3), 9);
    EXPECT_EQ(channel(twentyFour, 1, 3), 9);
    EXPECT_EQ(channel(twentyFour, 2, 3), 50);
    EXPECT_EQ(channel(twentyFour, 0, 2), 50);
    // Adding a size to a position here would overflow 32 bits, so clipping has to cope with the
    // extremes. The call just has to return.
    blit(source, twentyFour, INT32_MIN, INT32_MAX, INT32_MAX, 0, INT32_MAX, INT32_MAX, 255);
}

TEST(ScaleInto, AreaAveragingWeights) {
    // One source row of values 0, 10, ... 70: the rows' weights cancel out.
    Picture source;
    ASSERT_TRUE(source.create(8, 1, 24));
    for (int32_t x = 0; x < 8; ++x)
        source.pixel(x, 0)[0] = static_cast<uint8_t>(10 * x);
    // In the notes below, f is 1024 * percent / 100 and s is 1024 / f, both rounded down. Each sum
    // is divided by the weights actually used, so a column with weights 307, 307, 307 and 206
    // divides by 1127.
    struct Case {
        int32_t percent;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // f = 307, s = 3: columns 0-3 weigh 307, 307, 307, 103; columns 3-6 307 x 3 and 206;
        // columns 6-7 (clamped) 307 and 923.
        {30, {12300 / 1024, 49200 / 1127, 83030 / 1230}},
        // f = 512, s = 2: the third column weighs 0, so pairs are averaged.
        {50, {5, 25, 45, 65}},
        // f = 2048, s = 0: every column repeated.
        {200, {0, 0, 10, 10, 20}},
    };
    for (const Case& c : cases) {
        Picture destination;
        const auto w = static_cast<int32_t>(c.expected.size());
        solid(destination, w, 1, 255);
        scaleInto(c.percent, source, destination, 0, 0, w, 1);
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(channel(destination, x, 0), c.expected[static_cast<size_t>(x)])
                << c.percent << "% x=" << x;
    }
}

TEST(ScaleInto, TwoDimensionalBlocksAndTheTargetRectangle) {
    Picture source;
    ASSERT_TRUE(source.create(4, 4, 24));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            source.pixel(x, y)[1] = static_cast<uint8_t>(x + 10 * y);
    Picture destination;
    solid(destination, 4, 4, 255);
    // The source is read from its own corner, whatever the target position. Target (3, 2) is one
    // step right and down in the rectangle, so it averages source columns and rows 2 to 3: 110 / 4
    // = 27.
    scaleInto(50, source, destination, 2, 1, 2, 2);
    // Average of each 2 x 2 block, placed at (2, 1).
    EXPECT_EQ(channel(destination, 2, 1, 1), (0 + 1 + 10 + 11) / 4);
    EXPECT_EQ(channel(destination, 3, 2, 1), (22 + 23 + 32 + 33) / 4);
    EXPECT_EQ(channel(destination, 1, 1, 1), 255);
    EXPECT_EQ(channel(destination, 2, 3, 1), 255);
    scaleInto(0, source, destination, 0, 0, 4, 4); // nothing, no division by zero
    EXPECT_EQ(channel(destination, 0, 0, 1), 255);
}

TEST(DrawOver, MaskedSourceBlendsByDAndCombinesCoverage) {
    MaskedPicture source, destination;
    solid(source, 3, 1, 100);
    ASSERT_TRUE(source.mask().create(3, 1, 8));
    source.mask().row(0)[0] = 255;
    source.mask().row(0)[1] = 100;
    source.mask().row(0)[2] = 1; // level (1 * 255) >> 8 = 0: not drawn
    solid(destination, 3, 1, 200);
    ASSERT_TRUE(destination.mask().create(3, 1, 8));
    destination.mask().fill(200);
    for (PixelMode mode : {Plain, Mmx}) {
        MaskedPicture d;
        solid(d, 3, 1, 200);
        ASSERT_TRUE(d.mask().create(3, 1, 8));
        d.mask().fill(200);
        drawOver(source, d, 0, 0, 0, 0, 3, 1, ColourKey::none(), 100, mode);
        // The blend level is (mask * 255) >> 8, so mask 255 gives 254 and mask 100 gives 99. The
        // first pixel becomes (-25400 + 51200) >> 8 = 100, the second (-9900 + 51200) >> 8 = 161.
        EXPECT_EQ(channel(d, 0, 0), ((100 - 200) * 254 + 256 * 200) >> 8);
        EXPECT_EQ(channel(d, 1, 0), ((100 - 200) * 99 + 256 * 200) >> 8);
        EXPECT_EQ(channel(d, 2, 0), 200);
        EXPECT_EQ(d.mask().row(0)[0], 255);
        // Taking the larger of the two coverages would leave 200 here; both drawn pixels must end
        // at 255.
        EXPECT_EQ(d.mask().row(0)[1], 255);
        EXPECT_EQ(d.mask().row(0)[2], 200);
    }
    // The key skips pixels equal to the source's top-left pixel, mask and all.
    source.pixel(1, 0)[0] = 7;
    // Changing one blue byte makes pixel 1 differ from the key of (100, 100, 100), so it alone is
    // drawn. Pixel 0 is skipped despite its full mask.
    drawOver(source, destination, 0, 0, 0, 0, 3, 1, ColourKey::topLeft(), 100, Mmx);
    EXPECT_EQ(channel(destination, 0, 0), 200);
    EXPECT_EQ(destination.mask().row(0)[0], 200);
    EXPECT_NE(channel(destination, 1, 0), 200);
}

TEST(DrawOver, UnmaskedSourceByOpacityAndKey) {
    struct Case {
        PixelMode mode;
        int32_t percent;
        ColourKey key;
        uint8_t expected; // destination 200, source 100
    };
    // A key that matches nothing still selects the blend instead of the copy: 25700 >> 8 = 100,
    // the same as the copy for these values. The last key, 0x646464, is the source's own colour,
    // so nothing is drawn.
    const Case cases[] = {
        {Plain, 50, ColourKey::none(), (200 * 128 + 100 * 127) >> 8},            // C at 127
        {Mmx, 50, ColourKey::none(), ((100 - 200) * 127 + 51200) >> 8},          // D at 127
        {Plain, 100, ColourKey::none(), 100},                                    // copy
        {Mmx, 0, ColourKey::none(), 200},                                        // nothing
        {Plain, 100, ColourKey::of(0x123456), ((100 - 200) * 255 + 51200) >> 8}, // D at 255
        {Mmx, 100, ColourKey::of(0x646464), 200},                                // the key itself
    };
    for (const Case& c : cases) {
        Picture source, destination;
        solid(source, 20, 2, 100);
        solid(destination, 20, 2, 200);
        drawOver(source, destination, 0, 0, 0, 0, 20, 2, c.key, c.percent, c.mode);
        EXPECT_EQ(channel(destination, 0, 0), c.expected) << c.percent;
        EXPECT_EQ(channel(destination, 19, 1, 2), c.expected) << c.percent;
    }
}

TEST(DrawOver, PaletteSourceSkipsKeyIndices) {
    Picture source, destination;
    ASSERT_TRUE(source.create(2, 1, 8));
    source.palette()[1] = RgbQuad{0, 0, 255, 0};
    source.row(0)[0] = 1;
    source.row(0)[1] = 0;
    solid(destination, 2, 1, 50);
    drawOver(source, destination, 0, 0, 0, 0, 2, 1, ColourKey::of(0), 100, Plain);
    // Level 255 is not exact in this formula: (205 * 255 + 12800) >> 8 = 254, although the palette
    // entry holds 255.
    EXPECT_EQ(channel(destination, 0, 0, 2), ((255 - 50) * 255 + 256 * 50) >> 8);
    EXPECT_EQ(channel(destination, 0, 0, 0), ((0 - 50) * 255 + 256 * 50) >> 8);
    EXPECT_EQ(channel(destination, 1, 0, 2), 50);
}

TEST(WriteBmp, HeadersPaletteAndRowsAsStored) {
    struct Case {
        int bits;
        uint32_t paletteBytes;
    };
    // The pixels follow 14 bytes of file header, 40 of picture header and the palette. A 24-bit
    // file still carries four zero bytes there, so the 3 x 2 picture gives 54 + 4 + 24 = 82 bytes;
    // at 8 bits it is 54 + 1024 + 8 = 1086.
    for (const Case& c : {Case{24, 4}, Case{8, 1024}}) {
        Picture p;
        ASSERT_TRUE(p.create(3, 2, c.bits));
        p.pixels()[0] = 0xAB;
        const std::vector<uint8_t> file = encodeBmp(p);
        const uint32_t offset = 54 + c.paletteBytes;
        ASSERT_EQ(file.size(), offset + p.imageBytes());
        auto u32 = [&](size_t at) {
            return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
        };
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(2), file.size());
        EXPECT_EQ(u32(6), 0u);
        EXPECT_EQ(u32(10), offset);
        EXPECT_EQ(std::memcmp(file.data() + 14, &p.info()->header, 40), 0);
        EXPECT_EQ(file[offset], 0xAB); // the bottom row first, as stored
        if (c.bits == 8)
            EXPECT_EQ(file[54 + 4 * 255], 255); // white entry 255
        else
            EXPECT_EQ(u32(54), 0u);
    }
    Picture empty;
    EXPECT_TRUE(encodeBmp(empty).empty());
    resource::ResourceStream stream;
    stream.openMemory({});
    // An empty picture encodes to no bytes, and writeBmp() reports that as failure instead of
    // success with an empty file.
    EXPECT_FALSE(writeBmp(stream, empty));
}
