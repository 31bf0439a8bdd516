// Every PNG colour type, bit depth, tRNS, gAMA and interlace variant, made with libpng at
// test time and read by the general and the plain loader.
#include "ImageFixtures.h"

#include "base/OCException.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "resource/image/PictureLoader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

using namespace graphics;
using fixtures::pattern;
using fixtures::PngOptions;
using resource::ResourceStream;

namespace {

// The numbers are PNG's own colour types: 2 marks colour, 4 marks alpha, and 3 is the palette
// type.
constexpr int Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6;

std::string describe(const PngOptions& s) {
    std::ostringstream out;
    out << "type " << s.colourType << " depth " << s.bitDepth << (s.trns ? " tRNS" : "")
        << (s.suggestedPalette ? " PLTE" : "") << (s.gamma ? " gAMA" : "")
        << (s.interlaced ? " interlaced" : "");
    return out.str();
}

// What the general loader must produce for sample (x, y): red, green, blue, and alpha
// when the file gets a mask.
struct Expected {
    // Red comes first here while pictures store blue first, so the comparison has to reverse the
    // index.
    uint8_t rgb[3];
    double fraction[3]; // the sample over its maximum, what gamma correction works on
    std::optional<uint8_t> alpha;
};

uint8_t scaled(uint32_t v, int depth) {
    // Samples below 8 bits are the top bits of pattern(), widened by bit replication.
    if (depth >= 8)
        return static_cast<uint8_t>(v);
    // With v = 180 at depth 2, top is 2 and the result 2 * 255 / 3 = 170. At 16 bits the value
    // passed in is already the high byte, so it is returned unchanged.
    const uint32_t top = v >> (8 - depth);
    return static_cast<uint8_t>(top * 255 / ((1u << depth) - 1));
}

// Decides whether a tRNS colour becomes a mask. For grey and RGB files the general loader is
// expected to make one only when it expands the samples anyway, so 8-bit grey with tRNS stays
// without a mask.
bool expands(const PngOptions& s) {
    return s.colourType == Palette || s.bitDepth < 8 || s.suggestedPalette;
}

Expected expectedAt(const PngOptions& s, int32_t x, int32_t y) {
    Expected e{};
    // A depth below 4 cannot address the whole fixture palette: at depth 1 there are two usable
    // entries. The modulo below keeps the expected index within that range.
    const int paletteSize = std::min(fixtures::PaletteSize, 1 << std::min(s.bitDepth, 8));
    switch (s.colourType) {
    case Grey:
    case GreyAlpha: {
        const uint8_t g = scaled(pattern(x, y, 0), s.bitDepth);
        e.rgb[0] = e.rgb[1] = e.rgb[2] = g;
        if (s.colourType == GreyAlpha)
            e.alpha = pattern(x, y, 1);
        break;
    }
    case Rgb:
    case Rgba:
        for (int c = 0; c < 3; ++c)
            e.rgb[c] = pattern(x, y, c);
        if (s.colourType == Rgba)
            e.alpha = pattern(x, y, 3);
        break;
    case Palette: {
        // Entry i has the colour (i, 255 - i, 7 * i) and the alpha 16 * i: index 5 means red 5,
        // green 250, blue 35 and alpha 80.
        const int i = pattern(x, y, 0) % paletteSize;
        e.rgb[0] = static_cast<uint8_t>(i);
        e.rgb[1] = static_cast<uint8_t>(255 - i);
        e.rgb[2] = static_cast<uint8_t>(i * 7);
        if (s.trns)
            e.alpha = static_cast<uint8_t>(i * 16);
        break;
    }
    }
    for (int c = 0; c < 3; ++c) {
        // Grey types repeat channel 0 for all three colours. At 16 bits, channel c supplies the
        // high byte and c + 3 the low byte, so gamma is judged on the full sample and not on the
        // rounded 8-bit value.
        const int channel = s.colourType == Rgb || s.colourType == Rgba ? c : 0;
        e.fraction[c] = s.bitDepth == 16 && s.colourType != Palette
                            ? (pattern(x, y, channel) << 8 | pattern(x, y, channel + 3)) / 65535.0
                            : e.rgb[c] / 255.0;
    }
    if (s.trns && s.colourType != Palette && expands(s)) {
        // The first pixel's value is the transparent one.
        bool same = true;
        const int channels = s.colourType == Grey ? 1 : 3;
        for (int c = 0; c < channels; ++c) {
            // The comparison uses the samples as stored in the file. At 16 bits both bytes must
            // match, so a pixel sharing just the high byte with the key stays opaque; below 8 bits
            // only the top bits count.
            const uint32_t mine = s.bitDepth == 16
                                      ? (pattern(x, y, c) << 8 | pattern(x, y, c + 3))
                                      : pattern(x, y, c) >> (8 - std::min(s.bitDepth, 8));
            const uint32_t key = s.bitDepth == 16
                                     ? (pattern(0, 0, c) << 8 | pattern(0, 0, c + 3))
                                     : pattern(0, 0, c) >> (8 - std::min(s.bitDepth, 8));
            same = same && mine == key;
        }
        e.alpha = same ? 0 : 255;
    }
    return e;
}

// Shared path of the tests through the general loader. Errors pass through to the caller, which is
// what the tests for unsupported and damaged files catch.
void decodeBytes(const std::vector<uint8_t>& bytes, MaskedPicture& picture, bool mirror = false) {
    ResourceStream stream;
    stream.openMemory(bytes, "test.png");
    resource::image::decodePicture(stream, picture, mirror);
}

std::vector<PngOptions> allVariants() {
    std::vector<PngOptions> variants;
    const std::pair<int, std::vector<int>> types[] = {{Grey, {1, 2, 4, 8, 16}},
                                                      {Rgb, {8, 16}},
                                                      {Palette, {1, 2, 4, 8}},
                                                      {GreyAlpha, {8, 16}},
                                                      {Rgba, {8, 16}}};
    for (const auto& [type, depths] : types) {
        for (int depth : depths) {
            // A gamma of 0 stands for a file without gAMA, where the colours must match exactly.
            for (double gamma : {0.0, 1.0}) {
                PngOptions s;
                s.width = 13; // odd widths exercise the packing of small depths
                s.height = 5;
                s.colourType = type;
                s.bitDepth = depth;
                s.gamma = gamma;
                variants.push_back(s);
                // The same options object is changed step by step, so the order matters. RGB
                // yields four variants: plain, tRNS, tRNS with PLTE, then PLTE alone after trns is
                // cleared again. The alpha types carry their own transparency and get no tRNS
                // variant.
                if (type == Grey || type == Rgb || type == Palette) {
                    s.trns = true;
                    variants.push_back(s);
                }
                if (type == Rgb) {
                    s.suggestedPalette = true;
                    variants.push_back(s);
                    s.trns = false;
                    variants.push_back(s);
                }
            }
        }
    }
    return variants;
}

} // namespace

TEST(PngDecode, EveryColourTypeDepthTransparencyAndGamma) {
    for (const PngOptions& options : allVariants()) {
        SCOPED_TRACE(describe(options));
        MaskedPicture picture;
        ASSERT_TRUE(picture.mask().create(2, 2, 8)); // a mask from before must not survive
        decodeBytes(fixtures::makePng(options), picture);
        ASSERT_EQ(picture.width(), options.width);
        ASSERT_EQ(picture.height(), options.height);
        ASSERT_EQ(picture.bits(), 24);
        // Whether there is an alpha depends on the options and not on the position, so the first
        // pixel answers for the whole picture.
        const bool wantMask = expectedAt(options, 0, 0).alpha.has_value();
        ASSERT_EQ(picture.hasMask(), wantMask);
        for (int32_t y = 0; y < options.height; ++y) {
            for (int32_t x = 0; x < options.width; ++x) {
                const Expected e = expectedAt(options, x, y);
                const uint8_t* p = picture.pixel(x, y);
                for (int c = 0; c < 3; ++c) {
                    const int rgb = 2 - c; // pictures hold blue, green, red
                    if (options.gamma == 0) {
                        ASSERT_EQ(p[c], e.rgb[rgb]) << x << "," << y << " channel " << c;
                    } else {
                        // File gamma 1.0 on a 2.2 screen: v' = 255 * v^(1 / 2.2). libpng's
                        // 16-bit tables are coarser where the curve is steep.
                        const double want = 255.0 * std::pow(e.fraction[rgb], 1 / 2.2);
                        // For a sample of 35 / 255 the formula gives about 103. The tolerance
                        // allows for rounding in the loader's gamma tables, and is wider for
                        // 16-bit files.
                        ASSERT_NEAR(p[c], want, options.bitDepth == 16 ? 4.0 : 2.0)
                            << x << "," << y << " channel " << c;
                    }
                }
                if (wantMask) {
                    ASSERT_EQ(picture.maskPixel(x, y)[0], *e.alpha) << x << "," << y;
                }
            }
        }
    }
}

TEST(PngDecode, InterlacedFilesRaiseTheUnsupportedFormatError) {
    const std::string expected = platform::fromUtf8("ＣＧ文件夹的格式 : PNG: 不被支持的格式。\n");
    for (int type : {Grey, Rgb, Palette, GreyAlpha, Rgba}) {
        PngOptions options;
        options.colourType = type;
        options.interlaced = true;
        MaskedPicture picture;
        try {
            decodeBytes(fixtures::makePng(options), picture);
            // Reached only if decoding succeeds. Without it, a loader that accepted interlaced
            // files would pass unnoticed.
            ADD_FAILURE() << "no error for type " << type;
        } catch (const OCErrorException& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

TEST(PngDecode, MirroredRowsAndMask) {
    for (int type : {Rgba, Palette}) {
        PngOptions options;
        options.width = 21;
        options.colourType = type;
        // A palette file has alpha only through tRNS, while RGBA brings its own. Both must yield a
        // mask, or the mask comparison below would have nothing to read.
        options.trns = type == Palette;
        const std::vector<uint8_t> bytes = fixtures::makePng(options);
        MaskedPicture plain, mirrored;
        decodeBytes(bytes, plain);
        decodeBytes(bytes, mirrored, true);
        EXPECT_TRUE(mirrored.mirror());
        ASSERT_TRUE(mirrored.hasMask());
        for (int32_t y = 0; y < options.height; ++y) {
            for (int32_t x = 0; x < options.width; ++x) {
                // With 21 columns, column 0 maps to 20 and column 10 to itself. All three bytes
                // are compared together, so the pixels change places while blue, green and red
                // keep their order.
                const int32_t m = options.width - 1 - x;
                ASSERT_EQ(std::memcmp(plain.pixel(x, y), mirrored.pixel(m, y), 3), 0)
                    << type << " " << x;
                ASSERT_EQ(plain.maskPixel(x, y)[0], mirrored.maskPixel(m, y)[0]);
            }
        }
    }
}

TEST(PngDecode, PlainLoaderKeepsPalettesAndDropsAlpha) {
    // Every depth must come out as 8 bits with one index per byte. Depth 4 is loaded mirrored, so
    // that path is covered for palette pictures too.
    for (int depth : {1, 2, 4, 8}) {
        PngOptions options;
        options.width = 11;
        options.colourType = Palette;
        options.bitDepth = depth;
        options.trns = true;
        Picture picture;
        ResourceStream stream;
        stream.openMemory(fixtures::makePng(options));
        resource::image::decodePlainPicture(stream, picture, depth == 4);
        ASSERT_EQ(picture.bits(), 8) << depth;
        const int size = std::min(fixtures::PaletteSize, 1 << depth);
        // Only entries the depth can address are compared. The palette stores blue first, hence i
        // * 7 in front, and the fourth byte stays 0 although the file has tRNS.
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(picture.palette()[i],
                      (RgbQuad{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i), 0}));
        for (int32_t x = 0; x < options.width; ++x) {
            const int32_t column = depth == 4 ? options.width - 1 - x : x; // mirrored at depth 4
            EXPECT_EQ(picture.pixel(column, 2)[0], pattern(x, 2, 0) % size) << depth << " " << x;
        }
    }
    // A kept palette is gamma corrected like any other colour: exactly as the general
    // loader corrects the colours it expands (a file gamma that nearly cancels the
    // screen's changes nothing).
    for (double fileGamma : {1.0, 0.6, 0.45455}) {
        SCOPED_TRACE(fileGamma);
        PngOptions gamma;
        gamma.colourType = Palette;
        gamma.gamma = fileGamma;
        const std::vector<uint8_t> file = fixtures::makePng(gamma);
        Picture corrected;
        ResourceStream gammaStream;
        gammaStream.openMemory(file);
        resource::image::decodePlainPicture(gammaStream, corrected, false);
        ASSERT_EQ(corrected.bits(), 8);
        if (fileGamma == 1.0) {
            // Blue of entry 5 is 7 * 5 = 35 in the file and rises to about 103.
            EXPECT_NEAR(corrected.palette()[5].blue, 255.0 * std::pow(35 / 255.0, 1 / 2.2), 1.0);
        }
        if (fileGamma == 0.45455) {
            // The file and screen gammas multiply to 0.45455 * 2.2, almost exactly 1, so the entry
            // must come through unchanged.
            EXPECT_EQ(corrected.palette()[5], (RgbQuad{35, 250, 5, 0}));
        }
        MaskedPicture expanded;
        decodeBytes(file, expanded);
        ASSERT_EQ(expanded.bits(), 24);
        for (int32_t y = 0; y < gamma.height; ++y) {
            for (int32_t x = 0; x < gamma.width; ++x) {
                // The two loaders keep the result in different forms: one as an index into a
                // corrected palette, the other as corrected pixels. Looking the index up makes
                // them comparable, and they have to agree exactly, not just within a tolerance.
                const RgbQuad& c = corrected.palette()[corrected.pixel(x, y)[0]];
                const uint8_t* e = expanded.pixel(x, y);
                EXPECT_EQ((RgbQuad{e[0], e[1], e[2], 0}), c) << x << "," << y;
            }
        }
    }

    PngOptions rgba;
    rgba.colourType = Rgba;
    MaskedPicture picture;
    ResourceStream stream;
    stream.openMemory(fixtures::makePng(rgba));
    // The target could hold a mask here, so its absence shows that the plain loader itself drops
    // the alpha channel.
    resource::image::decodePlainPicture(stream, picture, false);
    EXPECT_EQ(picture.bits(), 24);
    EXPECT_FALSE(picture.hasMask());
    EXPECT_EQ(picture.pixel(1, 1)[2], pattern(1, 1, 0));
}

TEST(PngDecode, DamagedFilesRaiseTheLibraryMessage) {
    PngOptions options;
    options.width = 40;
    options.height = 40;
    const std::vector<uint8_t> good = fixtures::makePng(options);
    const std::string owner = platform::fromUtf8("ＣＧ文件夹的格式 : ");
    std::vector<std::vector<uint8_t>> damaged;
    // A PNG starts with an 8-byte signature, and its header chunk ends at byte 33. The cuts fall
    // just after the signature, inside the header, in the chunk behind it, halfway, and within the
    // 12-byte end chunk, so a missing tail alone is already an error.
    for (size_t cut : {size_t{9}, size_t{20}, size_t{40}, good.size() / 2, good.size() - 5})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
    std::vector<uint8_t> badCrc = good;
    // Byte 20 is the first byte of the height. Changing it without updating the CRC makes the
    // checksum the reason for the refusal.
    badCrc[20] ^= 0x40; // inside the header chunk
    damaged.push_back(badCrc);
    std::vector<uint8_t> huge = good;
    // 65535 x 65535 in the header, CRC fixed up so that the size is what gets refused.
    huge[16] = huge[17] = huge[20] = huge[21] = 0;
    // Width and height are stored high byte first at offsets 16 and 20, so 00 00 FF FF reads as
    // 65535.
    huge[18] = huge[19] = huge[22] = huge[23] = 0xFF;
    // The CRC covers the 4-byte chunk type and 13 bytes of data, 17 bytes from offset 12, and is
    // stored high byte first at offset 29.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    damaged.push_back(huge);
    // 16000 x 4000 is within the limits, but a file this short cannot hold its rows: refused
    // before 190 MB are allocated for it.
    std::vector<uint8_t> tall = huge;
    // The upper two bytes of both sizes are already 0 from the copy. 16000 is 0x3E80 and 4000 is
    // 0x0FA0, which at 3 bytes per pixel makes 192000000 bytes of rows.
    tall[18] = 16000 >> 8;
    tall[19] = 16000 & 0xFF;
    tall[22] = 4000 >> 8;
    tall[23] = 4000 & 0xFF;
    // The size changed again, so the CRC must be computed anew; otherwise the file would be
    // refused for its checksum and the row check would go untested.
    const uLong tallCrc = crc32(0, tall.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        tall[29 + i] = static_cast<uint8_t>(tallCrc >> (24 - 8 * i));
    damaged.push_back(tall);
    for (const auto& bytes : damaged) {
        MaskedPicture picture;
        // Picture and mask are filled beforehand, so finding both gone afterwards proves that a
        // failed load clears what was there.
        ASSERT_TRUE(picture.create(2, 2, 24));
        ASSERT_TRUE(picture.mask().create(2, 2, 8));
        try {
            decodeBytes(bytes, picture);
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const OCErrorException& e) {
            // Only the start and the final newline are compared, because the text between them
            // depends on the kind of damage.
            EXPECT_EQ(e.message().view().substr(0, owner.size()), owner);
            EXPECT_EQ(e.message().view().back(), '\n');
        }
        EXPECT_TRUE(picture.empty());
        EXPECT_FALSE(picture.hasMask());
    }
}
