/*
 * Pins down the memory layout and ownership rules of the picture classes, and the entries of the
 * sine and opacity tables. Rows lie bottom first with padded strides, so the tests compare
 * addresses from row() and pixel() with plain arithmetic on pixels(). The GDI and masked picture
 * tests add what becomes of the surface or mask when a picture is recreated or released. No test
 * shares pictures with another.
 */
#include "graphics/GdiPicture.h"
#include "graphics/MaskedPicture.h"
#include "graphics/Tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace graphics;

TEST(Picture, RowZeroIsTheLastRowOfTheBuffer) {
    for (int bits : {8, 24}) {
        Picture p;
        ASSERT_TRUE(p.create(5, 3, bits));
        // Strides round up to a multiple of 4 bytes: 5 pixels take 5 bytes at 8 bits, padded to 8,
        // and 15 bytes at 24 bits, padded to 16.
        EXPECT_EQ(p.stride(), bits == 8 ? 8 : 16);
        EXPECT_EQ(p.row(0), p.pixels() + 2 * p.stride());
        EXPECT_EQ(p.row(2), p.pixels());
        EXPECT_EQ(p.pixel(4, 1), p.pixels() + p.stride() + 4 * bits / 8);
    }
    EXPECT_EQ(strideFor(1, 1), 4);
    EXPECT_EQ(strideFor(33, 1), 8);
    EXPECT_EQ(strideFor(3, 4), 4);
}

TEST(Picture, NewEightBitPaletteIsBlackThenZeroesThenWhite) {
    Picture p;
    ASSERT_TRUE(p.create(2, 2, 8));
    EXPECT_EQ(p.palette()[0], (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(p.palette()[255], (RgbQuad{255, 255, 255, 0}));
    for (int i = 1; i < 255; ++i)
        ASSERT_EQ(p.palette()[i], RgbQuad{}) << i;
    // The header is the plain 40-byte form.
    EXPECT_EQ(p.info()->header.size, 40u);
    EXPECT_EQ(p.info()->header.planes, 1);
    EXPECT_EQ(p.info()->header.compression, 0u);
}

TEST(Picture, SizesOutsideTheLimitsLeaveThePictureEmpty) {
    struct Case {
        int32_t width, height;
        int bits;
        bool accepted;
    };
    // Each side may reach 65535, and the rows together 2^28 bytes inclusive. At 24 bits a row of
    // 16384 pixels takes 49152 bytes, so 5461 rows make 268419072 bytes and fit, while 5462 make
    // 268468224 and do not.
    const Case cases[] = {
        {65535, 1, 24, true},    {65536, 1, 24, false},     {1, 65535, 8, true},
        {1, 65536, 8, false},    {800, 65535, 24, true},    {0, 5, 24, false},
        {5, -1, 24, false},      {65535, 65535, 24, false},
        {16384, 5461, 24, true}, {16384, 5462, 24, false}, // 256 MB of rows lies between
        {16384, 16384, 8, true}, {16384, 16384, 24, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acceptableSize(c.width, c.height, c.bits), c.accepted)
            << c.width << "x" << c.height;
        if (c.accepted)
            continue; // creating the large accepted ones would only cost time and memory
        Picture p;
        // The picture starts out filled, so empty() below proves that a refused create() also
        // drops the old pixels.
        ASSERT_TRUE(p.create(4, 4, 24));
        EXPECT_FALSE(p.create(c.width, c.height, c.bits)) << c.width << "x" << c.height;
        EXPECT_TRUE(p.empty());
    }
    Picture odd;
    EXPECT_FALSE(odd.create(10, 10, 7)); // not a bitmap depth
    EXPECT_TRUE(odd.empty());
}

TEST(Picture, SetCopiesHeaderPaletteAndRowsAndTurnsTopDownRowsAround) {
    struct Block {
        BitmapInfoHeader header;
        RgbQuad palette[4];
    } block;
    block.header.width = 3;
    block.header.height = -2; // top-down
    block.header.bitCount = 8;
    block.header.clrUsed = 4;
    for (int i = 0; i < 4; ++i)
        block.palette[i] = RgbQuad{static_cast<uint8_t>(i), 0, 0, 0};
    // Three 8-bit pixels are padded to a 4-byte stride, so the second row starts at index 4 and
    // its last pixel is the 6 at index 6.
    const uint8_t rows[8] = {1, 2, 3, 0, 4, 5, 6, 0}; // first row is the top
    Picture p;
    ASSERT_TRUE(p.set(&block, rows));
    EXPECT_EQ(p.height(), 2);
    EXPECT_EQ(p.row(0)[0], 1);
    EXPECT_EQ(p.row(1)[2], 6);
    EXPECT_EQ(p.palette()[3].blue, 3);
    EXPECT_EQ(p.palette()[4], RgbQuad{}); // only the declared entries were read

    block.header.compression = 1; // run-length data is refused
    EXPECT_FALSE(p.set(&block, rows));
    EXPECT_TRUE(p.empty());
}

TEST(Picture, GdiPicturesKeepTwentyFourBitPixelsInASurface) {
    GdiPicture p;
    ASSERT_TRUE(p.create(7, 3, 24));
    ASSERT_NE(p.surface(), nullptr);
    EXPECT_EQ(p.surface()->bits(), p.pixels());
    EXPECT_EQ(p.surface()->stride(), p.stride());
    EXPECT_EQ(p.surface()->rowFromTop(1), p.row(1));
    // Recreating at 8 bits gives up the surface, so a surface pointer from before must not be kept
    // across create().
    ASSERT_TRUE(p.create(7, 3, 8));
    EXPECT_EQ(p.surface(), nullptr);
    EXPECT_NE(p.pixels(), nullptr);
}

TEST(Picture, MaskedPictureKeepsItsMaskUntilReleased) {
    MaskedPicture p;
    ASSERT_TRUE(p.create(4, 2, 24));
    EXPECT_FALSE(p.hasMask());
    EXPECT_EQ(p.maskPixel(0, 0), nullptr);
    ASSERT_TRUE(p.mask().create(4, 2, 8));
    EXPECT_TRUE(p.hasMask());
    EXPECT_EQ(p.maskPixel(3, 0), p.mask().pixels() + p.mask().stride() + 3);
    EXPECT_EQ(usableMask(p), &p.mask());
    ASSERT_TRUE(p.create(4, 2, 24)); // recreating the picture leaves the mask alone
    EXPECT_TRUE(p.hasMask());
    // The mask stays 4 x 2 while the picture becomes 5 x 2. hasMask() would still be true here, so
    // code that reads the mask has to go through usableMask().
    ASSERT_TRUE(p.create(5, 2, 24));
    EXPECT_EQ(usableMask(p), nullptr); // a mask of another size is not used
    p.release();
    EXPECT_TRUE(p.empty());
    EXPECT_FALSE(p.hasMask());
}

TEST(Picture, FillAndReplaceColourUseWindowsColourValues) {
    Picture p;
    ASSERT_TRUE(p.create(4, 3, 24));
    p.fill(0x00332211); // red 0x11, green 0x22, blue 0x33
    // The rectangle runs past the right edge of the 4-pixel-wide picture and is clipped there.
    p.fill({1, 1, 9, 2}, 0x00FF0000);
    EXPECT_EQ(p.pixelValue(0, 0), 0x112233u);
    EXPECT_EQ(p.pixelValue(1, 1), 0x0000FFu); // blue byte first in memory
    EXPECT_EQ(p.pixelValue(3, 1), 0x0000FFu);
    EXPECT_EQ(p.pixelValue(0, 1), 0x112233u);
    p.replaceColour({0, 0, 2, 3}, 0x00FF0000, 0x000000FF);
    EXPECT_EQ(p.pixelValue(1, 1), 0xFF0000u);
    EXPECT_EQ(p.pixelValue(2, 1), 0x0000FFu); // outside the rectangle
    Picture index;
    ASSERT_TRUE(index.create(3, 1, 8));
    // An 8-bit picture takes just the low byte of the value as its index: 0x1207 gives 7.
    index.fill(0x1207);
    EXPECT_EQ(index.pixelValue(2, 0), 7u);
}

TEST(Picture, LockIsRecursiveAndCountsItsUsers) {
    Picture p;
    p.lock();
    p.lock();
    EXPECT_EQ(p.useCount(), 2);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        PictureLock hold(p);
        entered = true;
    });
    // The other thread counts itself before it blocks.
    while (p.useCount() < 3)
        std::this_thread::yield();
    p.unlock();
    // The pause gives the other thread time to get in wrongly. A slow machine cannot fail the
    // check, since the thread stays blocked while one lock is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered); // still held once
    p.unlock();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(p.useCount(), 0);
}

TEST(Tables, SineAndOpacityEntries) {
    // The values fit 1024 times the sine, rounded down: 17.87 becomes 17 at 1 degree, and -17.87
    // becomes -18 at 181. Entry 360 holds -1, so it is not interchangeable with entry 0.
    const std::pair<int, int> sines[] = {{0, 0},    {30, 512},   {90, 1024},   {150, 512},
                                         {180, 0},  {210, -512}, {270, -1024}, {330, -512},
                                         {360, -1}, {1, 17},     {45, 724},    {181, -18}};
    for (auto [degree, value] : sines)
        EXPECT_EQ(sineTable[degree], value) << degree;
    // Levels are percent * 255 / 100 rounded down, so 50 gives 127 and 99 gives 252. Unlike the
    // table, opacityLevel() accepts values outside 0 to 100 and clamps them.
    const std::pair<int, int> levels[] = {{0, 0}, {1, 2}, {50, 127}, {99, 252}, {100, 255}};
    for (auto [percent, level] : levels)
        EXPECT_EQ(opacityTable[percent], level) << percent;
    EXPECT_EQ(opacityLevel(140), 255);
    EXPECT_EQ(opacityLevel(-3), 0);
}
