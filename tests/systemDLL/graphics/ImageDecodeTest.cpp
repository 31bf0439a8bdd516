// BMP, JPEG and TIM2 decoding, the signature order, the picture plug-in, the loaders'
// answers and the writers.
#include "ImageFixtures.h"

#include "base/OCException.h"
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "platform/Module.h"
#include "resource/ArchiveWriter.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace graphics;
using fixtures::pattern;
using resource::ResourceStream;
using resource::image::PictureFormat;

namespace {

// Decodes from memory through the same entry as the game. The name given to the stream has no
// extension, so the format has to come from the bytes alone.
void decodeBytes(const std::vector<uint8_t>& bytes, MaskedPicture& picture, bool mirror = false) {
    ResourceStream stream;
    stream.openMemory(bytes, "picture");
    resource::image::decodePicture(stream, picture, mirror);
}

// A picture with content and a mask, to see what a decoder leaves behind.
void occupy(MaskedPicture& picture) {
    // 3 x 3 is a size that no decoded test picture has, so a width of 3 afterwards means the
    // picture was left untouched. A failed ASSERT leaves just this helper, and the calling test
    // goes on.
    ASSERT_TRUE(picture.create(3, 3, 24));
    picture.fill(0x00ABCDEF);
    ASSERT_TRUE(picture.mask().create(3, 3, 8));
}

// Pixels lie in memory blue first; the result is put together as 0xRRGGBB so that expected colours
// can be read directly.
uint32_t rgbAt(const Picture& p, int32_t x, int32_t y) {
    const uint8_t* px = p.pixel(x, y);
    return static_cast<uint32_t>(px[2] << 16 | px[1] << 8 | px[0]);
}

// Where the test plug-in lies: nowhere, in the folder modules are loaded from (the program's
// folder in a real run), or in the game's folder, which must never bring code in.
enum class PluginIn { Nowhere, ModuleFolder, GameFolder };

// Works in a fresh folder as if it were the game's, with the test plug-in where it says.
class GameFolder {
public:
    // The old working folder is taken in the initialiser list, before the body changes it.
    explicit GameFolder(PluginIn plugin) : m_previous(std::filesystem::current_path()) {
        // A missing file must simply make the load fail here, without asking anyone.
        resource::setMissingFilePrompt(false);
        std::filesystem::current_path(m_folder.path());
        platform::setModuleFolder(m_modules.path());
        // The copy gets the Linux library name, while the tests and the engine ask for
        // "iftm2.spi"; loadModule() finds the one for the other.
        if (plugin == PluginIn::ModuleFolder)
            std::filesystem::copy_file(VN_PICTURE_PLUGIN, m_modules.file("libiftm2.so"));
        if (plugin == PluginIn::GameFolder)
            std::filesystem::copy_file(VN_PICTURE_PLUGIN, m_folder.file("libiftm2.so"));
    }
    // The members are destroyed after this body, so the process has left the temporary folder by
    // the time it is deleted.
    ~GameFolder() {
        platform::setModuleFolder({});
        std::filesystem::current_path(m_previous);
    }
    const fixtures::TempFolder& folder() const { return m_folder; }

private:
    fixtures::TempFolder m_folder;
    fixtures::TempFolder m_modules;
    std::filesystem::path m_previous;
};

} // namespace

TEST(PictureFormats, SignaturesInOrder) {
    const std::vector<uint8_t> png = fixtures::makePng({});
    const std::vector<uint8_t> jfif = fixtures::makeJpeg(8, 8, 3, fixtures::JpegMarker::Jfif);
    const std::vector<uint8_t> exif = fixtures::makeJpeg(8, 8, 3, fixtures::JpegMarker::Exif);
    struct Case {
        std::vector<uint8_t> head;
        PictureFormat format;
    };
    // Bytes 4 and 5 hold the length of the first segment, 16 in a JFIF file. Raising it to 17 is
    // enough to make the signature fail.
    std::vector<uint8_t> jfifLength17 = jfif;
    jfifLength17[5] = 0x11;
    // A signature must be complete and stand at the very start: "BMTIM2" is a bitmap although TIM2
    // follows, and nine bytes of a JFIF head are too few. The empty row matters because its data
    // pointer may be null with a size of 0.
    const Case cases[] = {
        {png, PictureFormat::Png},
        {{png.begin(), png.begin() + 7},
         PictureFormat::Other}, // seven signature bytes are not enough
        {{'B', 'M'}, PictureFormat::Bmp},
        {{'B'}, PictureFormat::Other},
        {jfif, PictureFormat::Jpeg},
        {exif, PictureFormat::Other}, // an Exif segment first is not JFIF
        {jfifLength17, PictureFormat::Other},
        {{jfif.begin(), jfif.begin() + 9}, PictureFormat::Other},
        {{'T', 'I', 'M', '2', 4, 0}, PictureFormat::Tim2},
        {{'B', 'M', 'T', 'I', 'M', '2'}, PictureFormat::Bmp},
        {{}, PictureFormat::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resource::image::identify(c.head.data(), c.head.size()), c.format)
            << c.head.size();
}

TEST(BmpDecode, RowsPaletteAndMirror) {
    struct Case {
        fixtures::BmpOptions options;
        bool mirror;
    };
    // Covers bottom-up rows, top-down rows (negative height) and mirroring, in 24 and 8 bits. A
    // row of 5 pixels at 24 bits is 15 bytes and is padded to 16, so a decoder that ignores the
    // padding would shift the second row.
    const Case cases[] = {
        {{5, 3, 24}, false},   {{5, -3, 24}, false}, {{5, 3, 24}, true},
        {{6, 2, 8, 4}, false}, {{6, 2, 8}, true},
    };
    for (const Case& c : cases) {
        MaskedPicture picture;
        occupy(picture);
        decodeBytes(fixtures::makeBmp(c.options), picture, c.mirror);
        const int32_t h = std::abs(c.options.height);
        ASSERT_EQ(picture.width(), c.options.width);
        ASSERT_EQ(picture.height(), h);
        ASSERT_EQ(picture.bits(), c.options.bits);
        EXPECT_FALSE(picture.hasMask()); // bitmaps carry no transparency
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < c.options.width; ++x) {
                // Mirroring moves source column x to width - 1 - x: with 5 columns, 0 lands on 4
                // and 2 stays.
                const int32_t column = c.mirror ? c.options.width - 1 - x : x;
                if (c.options.bits == 24) {
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(picture.pixel(column, y)[ch], pattern(x, y, ch)) << x << "," << y;
                } else {
                    // Indexed pixels are compared as indices, not as colours. They run from 0 to
                    // 3, so they fit even the palette of four entries.
                    ASSERT_EQ(picture.pixel(column, y)[0], (x + y) % 4);
                }
            }
        }
        // The fixture's entry i is blue 30i, green 255 - 60i and red 60i, cut to a byte: entry 2
        // gives 60, 135, 120, and entry 5 gives 150, 211, 44. When the file declares four colours,
        // entry 5 lies past them and must be zero.
        if (c.options.bits == 8) {
            EXPECT_EQ(picture.palette()[2], (RgbQuad{60, 135, 120, 0}));
            EXPECT_EQ(picture.palette()[5],
                      c.options.clrUsed == 4 ? RgbQuad{}
                                             : (RgbQuad{150, 0xFF & (255 - 300), 0xFF & 300, 0}));
        }
    }
}

TEST(BmpDecode, DamagedHeadersLeaveThePictureEmpty) {
    // Builds a good bitmap and then lets the caller damage single bytes, so every such row differs
    // from a readable file in just the field it names.
    auto spoiled = [](fixtures::BmpOptions options, auto change) {
        std::vector<uint8_t> bytes = fixtures::makeBmp(options);
        change(bytes);
        return bytes;
    };
    // Writes a 32-bit value low byte first, as bitmap headers store it.
    auto set32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    };
    // Offsets changed below: 10 is where the pixels begin, 14 the header size, 18 the width, 22
    // the height, 28 the bits a pixel and 30 the compression. A height of 0x80000000 is the one
    // negative number whose positive counterpart does not fit 32 bits, and a pixel offset of
    // 0xFFFFFFF0 would wrap round if a row length were added in 32 bits.
    const std::vector<uint8_t> cases[] = {
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 10, 4000); }), // pixel offset past the end
        fixtures::makeBmp({5, 3, 24, 0, -1, 80}),                  // rows cut short
        fixtures::makeBmp({5, 3, 24, 0, -1, 30}),                  // headers cut short
        spoiled({5, 3, 24},
                [&](auto& b) {
                    // Both sides are within the limit for a side; it is the roughly 12.9 GB of
                    // rows that must be refused.
                    set32(b, 18, 65535);
                    set32(b, 22, 65535);
                }),
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 18, 0); }),
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 22, 0x80000000u); }),
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 14, 12); }),   // OS/2 header
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 14, 5000); }), // header past the end
        spoiled({5, 3, 8}, [&](auto& b) { set32(b, 30, 1); }),     // run-length data
        spoiled({5, 3, 24}, [&](auto& b) { b[28] = 7; }),          // 7 bits a pixel
        spoiled({5, 3, 24}, [&](auto& b) { set32(b, 10, 0xFFFFFFF0u); }),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        MaskedPicture picture;
        // The picture starts out full, so the checks below prove that a failed decode clears it
        // and its mask instead of leaving the old content.
        occupy(picture);
        decodeBytes(cases[i], picture);
        EXPECT_TRUE(picture.empty()) << "case " << i;
        EXPECT_FALSE(picture.hasMask()) << "case " << i;
    }
    // More colours than a palette holds: the first 256 are kept.
    MaskedPicture picture;
    // The file declares 300 entries, and the pixels must still be found behind all of them
    // although 44 are dropped.
    decodeBytes(fixtures::makeBmp({4, 2, 8, 300}), picture);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.info()->header.clrUsed, 256u);
}

TEST(JpegDecode, ColourGreyAndMirror) {
    for (int components : {3, 1}) {
        const std::vector<uint8_t> bytes =
            fixtures::makeJpeg(24, 16, components, fixtures::JpegMarker::Jfif);
        MaskedPicture plain, mirrored;
        // Only one of the two is filled beforehand: its old mask has to vanish, and the other
        // shows that an empty target works as well.
        occupy(plain);
        decodeBytes(bytes, plain);
        decodeBytes(bytes, mirrored, true);
        ASSERT_EQ(plain.width(), 24);
        ASSERT_EQ(plain.height(), 16);
        EXPECT_FALSE(plain.hasMask());
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                const uint8_t* p = plain.pixel(x, y);
                // c counts blue, green, red, while the fixture adds 0 to red, 60 to green and 120
                // to blue, hence (2 - c) * 60. The largest value, 23 * 4 + 15 * 2 + 120 = 242,
                // still fits a byte, so no clipping disturbs the comparison.
                for (int c = 0; c < 3; ++c) {
                    // Lossy, but close to the smooth source; grey becomes grey colour.
                    const int source = x * 4 + y * 2 + (components == 3 ? (2 - c) * 60 : 0);
                    ASSERT_NEAR(p[c], source, 12)
                        << components << " at " << x << "," << y << " channel " << c;
                }
                // Exact equality is right here in spite of the lossy format, because both pictures
                // come from the same bytes and differ in column order alone.
                ASSERT_EQ(std::memcmp(p, mirrored.pixel(23 - x, y), 3), 0);
            }
        }
    }
}

TEST(JpegDecode, DamagedFilesFailSilently) {
    const std::vector<uint8_t> good = fixtures::makeJpeg(64, 64, 3, fixtures::JpegMarker::Jfif);
    // Cut in the middle of the scan: the rows decoded so far stay, the rest is filled in.
    MaskedPicture truncated;
    decodeBytes({good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() * 2 / 3)},
                truncated);
    EXPECT_EQ(truncated.width(), 64);
    // The top left pixel belongs to the part that was decoded; its blue is 120 in the source.
    EXPECT_NEAR(truncated.pixel(0, 0)[0], 120, 12);
    // Cut inside the headers, or garbage after the signature: nothing decoded, nothing raised.
    for (size_t cut : {size_t{10}, size_t{30}, size_t{200}}) {
        MaskedPicture picture;
        occupy(picture);
        EXPECT_NO_THROW(
            decodeBytes({good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)}, picture));
        // The mask from occupy() is gone even for ten bytes, so that stub was still taken for a
        // JPEG. Data of no known format would have left picture and mask in place.
        EXPECT_FALSE(picture.hasMask());
    }
    // Twenty bytes are the start marker and the complete JFIF segment, so the file passes the
    // signature test and fails inside the decoder.
    std::vector<uint8_t> garbage(good.begin(), good.begin() + 20);
    garbage.resize(4000, 0x5A);
    MaskedPicture picture;
    EXPECT_NO_THROW(decodeBytes(garbage, picture));
    // A header announcing 20000 x 20000 (beyond our limits, within the library's):
    // refused before anything is allocated.
    std::vector<uint8_t> huge = good;
    // The bound keeps i + 8 inside the buffer, as the last byte patched lies eight past the
    // marker.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // start of frame: height, width at +5
            // Height and width are stored high byte first: 20000 is 0x4E20, so 0x4E goes in front
            // of 0x20. The rows would need 1.2 billion bytes.
            huge[i + 5] = huge[i + 7] = 20000 >> 8;
            huge[i + 6] = huge[i + 8] = 20000 & 0xFF;
            break;
        }
    }
    MaskedPicture refused;
    occupy(refused);
    EXPECT_NO_THROW(decodeBytes(huge, refused));
    EXPECT_TRUE(refused.empty());
}

namespace {

// Rows follow one another without padding and start with channel 0, red, as the direct-colour TIM2
// types store them. A fourth channel serves as alpha.
std::vector<uint8_t> rgbImage(int32_t w, int32_t h, int channels) {
    std::vector<uint8_t> image;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                image.push_back(pattern(x, y, c));
    return image;
}

// A palette of 256 entries whose red byte is the entry number.
std::vector<uint8_t> numberedPalette(size_t entries = 256) {
    // Green and blue are the constants 7 and 9, and alpha is 255 minus the entry number, so the
    // colour and the mask each tell which entry was used.
    std::vector<uint8_t> palette;
    for (size_t i = 0; i < entries; ++i)
        palette.insert(palette.end(),
                       {static_cast<uint8_t>(i), 7, 9, static_cast<uint8_t>(255 - i)});
    return palette;
}

} // namespace

TEST(Tim2Decode, TwentyFourAndThirtyTwoBitsAndMirror) {
    for (bool mirror : {false, true}) {
        for (int type : {2, 3}) {
            // Type 2 has three bytes a pixel and type 3 four; only the latter may produce a mask.
            const int channels = type == 2 ? 3 : 4;
            fixtures::Tim2Picture p{type, 5, 3, rgbImage(5, 3, channels), {}};
            MaskedPicture picture;
            occupy(picture);
            decodeBytes(fixtures::makeTim2({p}), picture, mirror);
            ASSERT_EQ(picture.width(), 5);
            ASSERT_EQ(picture.hasMask(), type == 3);
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < 5; ++x) {
                    const int32_t column = mirror ? 4 - x : x;
                    // The file has red first and the picture blue first, so channel 0 must come
                    // out in the top byte of rgbAt().
                    EXPECT_EQ(rgbAt(picture, column, y),
                              static_cast<uint32_t>(pattern(x, y, 0) << 16 | pattern(x, y, 1) << 8 |
                                                    pattern(x, y, 2)));
                    if (type == 3) {
                        // The fourth byte has to arrive in the mask unchanged, without scaling,
                        // and mirrored together with the colours.
                        EXPECT_EQ(picture.maskPixel(column, y)[0], pattern(x, y, 3));
                    }
                }
            }
        }
    }
}

TEST(Tim2Decode, IndexExchangeOfEightBitPalettes) {
    // Pairs of stored index and palette entry expected for it. In every block of 32, entries 8-15
    // and 16-23 change places: 9 becomes 17, and 40, which is 32 + 8, becomes 48. Indices 0-7 and
    // 24-31 of a block stay, so 7, 24 and 56 map to themselves.
    const std::pair<uint8_t, uint8_t> exchanges[] = {{9, 17}, {17, 9},  {40, 48}, {56, 56},
                                                     {0, 0},  {7, 7},   {8, 16},  {15, 23},
                                                     {16, 8}, {23, 15}, {24, 24}, {255, 255}};
    std::vector<uint8_t> indices;
    for (auto [index, entry] : exchanges)
        indices.push_back(index);
    // One row with a pixel for each pair, so that column x belongs to exchanges[x].
    fixtures::Tim2Picture p{5, static_cast<int32_t>(indices.size()), 1, indices, numberedPalette()};
    for (bool mirror : {false, true}) {
        MaskedPicture picture;
        decodeBytes(fixtures::makeTim2({p}), picture, mirror);
        ASSERT_TRUE(picture.hasMask());
        const auto w = static_cast<int32_t>(indices.size());
        for (int32_t x = 0; x < w; ++x) {
            const int32_t column = mirror ? w - 1 - x : x;
            const uint8_t entry = exchanges[x].second;
            // The red byte of the palette is the entry number, so it shows directly which entry
            // the index was led to.
            EXPECT_EQ(picture.pixel(column, 0)[2], entry) << "index " << int(exchanges[x].first);
            EXPECT_EQ(picture.pixel(column, 0)[1], 7);
            EXPECT_EQ(picture.pixel(column, 0)[0], 9);
            EXPECT_EQ(picture.maskPixel(column, 0)[0], 255 - entry);
        }
    }
}

TEST(Tim2Decode, OtherTypesCountsAndSeveralPictures) {
    // Type 4 and the types above 5 give a black picture of the right size and no mask.
    for (int type : {4, 6}) {
        MaskedPicture picture;
        occupy(picture);
        decodeBytes(
            fixtures::makeTim2({{type, 4, 2, std::vector<uint8_t>(8, 0x77), numberedPalette(16)}}),
            picture);
        // The size must be that of the file, not the 3 x 3 from occupy(), which shows the old
        // picture was replaced and not just blackened.
        ASSERT_EQ(picture.width(), 4);
        EXPECT_EQ(rgbAt(picture, 3, 1), 0u);
        EXPECT_FALSE(picture.hasMask());
    }
    // Types 0 and 1, and a count of 0, leave everything as it was.
    for (const auto& bytes : {fixtures::makeTim2({{1, 2, 2, std::vector<uint8_t>(8, 1), {}}}),
                              fixtures::makeTim2({})}) {
        // Unlike damaged files, which empty the picture, these are left alone, so the filled
        // picture must come through with its mask.
        MaskedPicture picture;
        occupy(picture);
        decodeBytes(bytes, picture);
        EXPECT_EQ(picture.width(), 3);
        EXPECT_EQ(rgbAt(picture, 0, 0), 0xEFCDABu); // occupy() filled it with red EF, blue AB
        EXPECT_TRUE(picture.hasMask());
    }
    // Several pictures: the last one remains.
    MaskedPicture picture;
    // The first picture has alpha and the second has not, so the mask made for the first must be
    // dropped again.
    decodeBytes(
        fixtures::makeTim2({{3, 2, 2, rgbImage(2, 2, 4), {}}, {2, 6, 1, rgbImage(6, 1, 3), {}}}),
        picture);
    EXPECT_EQ(picture.width(), 6);
    EXPECT_FALSE(picture.hasMask());
}

TEST(Tim2Decode, SizesThatDisagreeLeaveThePictureEmpty) {
    const std::vector<uint8_t> good = fixtures::makeTim2({{2, 4, 4, rgbImage(4, 4, 3), {}}});
    std::vector<uint8_t> huge = good;
    // The file header takes 16 bytes and the picture header follows. Its width is at offset 20 and
    // its height at 22, two bytes each.
    huge[16 + 20] = huge[16 + 21] = huge[16 + 22] = huge[16 + 23] = 0xFF; // 65535 x 65535
    std::vector<uint8_t> shortHeader = good;
    // The header's own size is at offset 12. With 20 it would end just before the width, so the
    // sizes could not belong to it.
    shortHeader[16 + 12] = 20;
    // The first rows break one size against another: 4 x 3 pixels give 36 bytes where 4 x 4 need
    // 48. The index case uses the exchange of 8-bit palettes, where 40 turns into 48 and misses a
    // palette of 16. The cut at 40 bytes falls right after the width and height, so the sizes are
    // readable but nothing follows them as it should.
    const std::vector<uint8_t> cases[] = {
        fixtures::makeTim2({{2, 4, 4, rgbImage(4, 4, 3), {}}}, 1),   // one picture too many
        fixtures::makeTim2({{2, 4, 4, rgbImage(4, 3, 3), {}}}),      // image smaller than its size
        fixtures::makeTim2({{2, 4, 4, rgbImage(4, 4, 3), {}, -10}}), // total below the parts
        fixtures::makeTim2(
            {{2, 4, 4, rgbImage(4, 4, 3), {}, 0, 1000000}}),           // image size past the end
        fixtures::makeTim2({{5, 2, 1, {1, 40}, numberedPalette(16)}}), // index 40 (48) beyond 16
        fixtures::makeTim2({{5, 2, 1, {0}, numberedPalette()}}),       // rows cut short
        {good.begin(), good.end() - 5},
        {good.begin(), good.begin() + 40},
        huge,
        shortHeader,
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        MaskedPicture picture;
        occupy(picture);
        EXPECT_NO_THROW(decodeBytes(cases[i], picture)) << i;
        EXPECT_TRUE(picture.empty()) << "case " << i;
        EXPECT_FALSE(picture.hasMask()) << "case " << i;
    }
    // No palette at all is fine for the direct-colour types.
    MaskedPicture picture;
    // The undamaged file decodes, so the refusals above come from the changes and not from the
    // fixture.
    decodeBytes(good, picture);
    EXPECT_EQ(picture.width(), 4);
}

TEST(PicturePlugin, ExifJpegGoesToThePluginWhenItIsThere) {
    const std::vector<uint8_t> exif = fixtures::makeJpeg(16, 8, 3, fixtures::JpegMarker::Exif);
    const std::vector<uint8_t> greyExif = fixtures::makeJpeg(16, 8, 1, fixtures::JpegMarker::Exif);
    const std::vector<uint8_t> jfif = fixtures::makeJpeg(16, 8, 3, fixtures::JpegMarker::Jfif);
    // No plug-in, or one only in the game's folder (never loaded from there): unchanged, yet
    // the file opened.
    for (const PluginIn where : {PluginIn::Nowhere, PluginIn::GameFolder}) {
        // Lives for one round of the loop: the working and module folders are restored before the
        // next one is set up.
        GameFolder game(where);
        game.folder().write("exif.jpg", exif);
        MaskedPicture picture;
        occupy(picture);
        // True means that the file could be opened, not that a picture was decoded. Callers that
        // need to know must look at the picture itself.
        EXPECT_TRUE(resource::image::loadPicture(false, picture, "exif.jpg", false));
        EXPECT_EQ(picture.width(), 3) << static_cast<int>(where);
        EXPECT_TRUE(picture.hasMask());
    }
    // Declared before the module handle below, so the handle is released first and the folder with
    // the library goes last.
    GameFolder game(PluginIn::ModuleFolder);
    game.folder().write("exif.jpg", exif);
    game.folder().write("grey.jpg", greyExif);
    game.folder().write("jfif.jpg", jfif);
    // Hold the plug-in loaded so its call counter lives on between loads.
    std::unique_ptr<platform::Module> plugin = platform::loadModule("iftm2.spi");
    ASSERT_NE(plugin, nullptr);
    // The pointer leads into the plug-in's own data and is valid just as long as the handle above
    // is held.
    int* calls = static_cast<int*>(plugin->symbol("vnTestPluginPictures"));
    ASSERT_NE(calls, nullptr);

    MaskedPicture picture;
    occupy(picture);
    // The file was written in lower case; names are found whatever their case.
    EXPECT_TRUE(resource::image::loadPicture(false, picture, "EXIF.JPG", false));
    EXPECT_EQ(*calls, 1);
    ASSERT_EQ(picture.width(), 16);
    EXPECT_EQ(picture.bits(), 24);
    // The plug-in's answer replaces the old mask as well as the pixels.
    EXPECT_FALSE(picture.hasMask());
    MaskedPicture fromJpegDecoder;
    // The engine does not decode the Exif form itself, so the JFIF form of the same image serves
    // as the reference. Two steps of difference are allowed between the two decoders.
    decodeBytes(fixtures::makeJpeg(16, 8, 3, fixtures::JpegMarker::Jfif), fromJpegDecoder);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_NEAR(picture.pixel(x, 5)[1], fromJpegDecoder.pixel(x, 5)[1], 2);

    // The plug-in's 8-bit answer keeps its palette.
    EXPECT_TRUE(resource::image::loadPicture(false, picture, "grey.jpg", false));
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(picture.bits(), 8);
    // The grey palette is a ramp in which entry 200 has the colour 200, 200, 200.
    EXPECT_EQ(picture.palette()[200], (RgbQuad{200, 200, 200, 0}));

    // A JFIF file is the engine's own: the plug-in is not asked.
    EXPECT_TRUE(resource::image::loadPicture(false, picture, "jfif.jpg", false));
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(picture.bits(), 24);

    // A file the plug-in declines, and a short one, change nothing.
    game.folder().write("other.bin", {1, 2, 3});
    EXPECT_TRUE(resource::image::loadPicture(false, picture, "other.bin", false));
    EXPECT_EQ(*calls, 2);
    // Still the 16 columns of the JFIF picture loaded just before.
    EXPECT_EQ(picture.width(), 16);
}

TEST(PictureLoaders, AnswersAndThePlainLoadersFormats) {
    GameFolder game(PluginIn::Nowhere);
    game.folder().write("a.tm2", fixtures::makeTim2({{2, 2, 2, rgbImage(2, 2, 3), {}}}));
    game.folder().write("b.bmp", fixtures::makeBmp({4, 2, 24}));
    MaskedPicture masked;
    // False is kept for a file that cannot be opened.
    EXPECT_FALSE(resource::image::loadPicture(false, masked, "missing.png", false));
    EXPECT_TRUE(resource::image::loadPicture(true, masked, "A.TM2", true));
    EXPECT_EQ(masked.width(), 2);
    // The picture remembers that it was loaded mirrored, besides having its columns turned round.
    EXPECT_TRUE(masked.mirror());
    // The plain loader takes PNG, BMP and JPEG only.
    Picture plain;
    EXPECT_FALSE(plain.load("missing.bmp", false, false));
    // The file opens, so the answer is true, but the format is not one of the plain loader's and
    // the picture stays empty.
    EXPECT_TRUE(plain.load("a.tm2", false, false));
    EXPECT_TRUE(plain.empty());
    EXPECT_TRUE(plain.load("b.bmp", true, false));
    EXPECT_TRUE(plain.mirror());
    EXPECT_EQ(plain.width(), 4);
    // The picture is 4 wide and mirrored, so source column 0 is found in column 3.
    EXPECT_EQ(plain.pixel(3, 0)[0], pattern(0, 0, 0));
}

TEST(PictureWriters, PngAndBmpRoundTrips) {
    GameFolder game(PluginIn::Nowhere);
    MaskedPicture source;
    // A width of 7 gives rows of 21 bytes and so forces padding. The comparisons below take 21
    // bytes, or 7 for the mask, and leave the padding out.
    ASSERT_TRUE(source.create(7, 5, 24));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                source.pixel(x, y)[c] = pattern(x, y, c);
    // Without a mask RGB, with one RGBA (the mask is the alpha).
    for (bool withMask : {false, true}) {
        // The mask is added in the second round and stays on the source from then on, which the
        // bitmap check further down relies on.
        if (withMask) {
            ASSERT_TRUE(source.mask().create(7, 5, 8));
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < 7; ++x)
                    source.mask().pixel(x, y)[0] = pattern(x, y, 4);
        }
        const std::vector<uint8_t> png = resource::image::encodePng(source);
        ASSERT_FALSE(png.empty());
        // The signature takes 8 bytes, the chunk's length and type 8, width and height 8 and the
        // bit depth 1, so the colour type is byte 25: 2 for RGB, 6 for RGBA.
        EXPECT_EQ(png[25], withMask ? 6 : 2); // the header's colour type
        MaskedPicture back;
        decodeBytes(png, back);
        ASSERT_EQ(back.hasMask(), withMask);
        for (int32_t y = 0; y < 5; ++y) {
            EXPECT_EQ(std::memcmp(back.row(y), source.row(y), 21), 0);
            if (withMask) {
                EXPECT_EQ(std::memcmp(back.mask().row(y), source.mask().row(y), 7), 0);
            }
        }
    }
    EXPECT_TRUE(resource::image::writePicture(source, "save\\thumb.bmp",
                                              resource::image::WriteFormat::Bmp));
    // Written with a backslash and read back in capitals, so writer and loader must resolve names
    // alike. The source still has its mask here, and the bitmap must come back without one.
    MaskedPicture bmp;
    EXPECT_TRUE(resource::image::loadPicture(false, bmp, "SAVE\\THUMB.BMP", false));
    ASSERT_EQ(bmp.width(), 7);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(bmp.row(y), source.row(y), 21), 0);
    EXPECT_FALSE(bmp.hasMask());

    // A 24-bit bitmap that declares palette entries keeps them when written again.
    const std::vector<uint8_t> declared = fixtures::makeBmp({3, 2, 24, 2});
    MaskedPicture withPalette;
    decodeBytes(declared, withPalette);
    // Compared byte for byte with the file that was read, headers and palette included.
    EXPECT_EQ(graphics::encodeBmp(withPalette), declared);

    // An 8-bit picture is written through its palette.
    Picture indexed;
    // Pixel 0 is never set and must come out black, so create() has to leave the indices and the
    // palette at zero.
    ASSERT_TRUE(indexed.create(2, 1, 8));
    indexed.palette()[4] = RgbQuad{1, 2, 3, 0};
    indexed.row(0)[1] = 4;
    MaskedPicture colours;
    decodeBytes(resource::image::encodePng(indexed), colours);
    EXPECT_EQ(rgbAt(colours, 0, 0), 0u);
    EXPECT_EQ(rgbAt(colours, 1, 0), 0x030201u);
    EXPECT_TRUE(resource::image::writePicture(indexed, "i.png", resource::image::WriteFormat::Png));
    // 0x89 is the first byte of the PNG signature, so the file holds a PNG.
    EXPECT_EQ(fixtures::readFile(game.folder().file("i.png"))[0], 0x89);

    Picture empty;
    EXPECT_TRUE(resource::image::encodePng(empty).empty());
    // A failed encoding has to be noticed before the file is made, otherwise an empty e.png would
    // be left behind.
    EXPECT_FALSE(resource::image::writePicture(empty, "e.png", resource::image::WriteFormat::Png));
    EXPECT_FALSE(std::filesystem::exists(game.folder().file("e.png")));
}

TEST(PictureLoaders, EveryStreamModeGivesTheSamePicture) {
    // A plain file, a memory stream, and members of archives stored as they are and deflated.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"cg\\a.png", fixtures::makePng({11, 4, 6, 8})},
        {"cg\\b.jpg", fixtures::makeJpeg(24, 8, 3, fixtures::JpegMarker::Jfif)},
        {"cg\\c.bmp", fixtures::makeBmp({5, 3, 24})},
        {"cg\\d.tm2", fixtures::makeTim2({{3, 4, 2, rgbImage(4, 2, 4), {}}})},
    };
    GameFolder game(PluginIn::Nowhere);
    std::filesystem::create_directories(game.folder().file("plain/cg"));
    // name + 3 skips the "cg\" in front, since the loose files go into a folder named with a
    // forward slash.
    for (const auto& [name, bytes] : files)
        game.folder().write(std::string("plain/cg/") + (name + 3), bytes);
    // Archive version 0 stores its members as they are, and version 2 is written deflated.
    for (uint32_t version : {0u, 2u}) {
        resource::ArchiveWriter writer(version);
        for (const auto& [name, bytes] : files)
            writer.add(name, bytes, version == 2);
        std::filesystem::create_directories(game.folder().file("v" + std::to_string(version)));
        game.folder().write("v" + std::to_string(version) + "/data.pak", writer.finishToBytes());
    }
    for (const auto& [name, bytes] : files) {
        MaskedPicture fromMemory;
        // The decode from memory is the reference, so the three other ways are measured against
        // one picture and not against each other.
        decodeBytes(bytes, fromMemory);
        ASSERT_FALSE(fromMemory.empty()) << name;
        for (const char* folder : {"plain", "v0", "v2"}) {
            // The folder is the one thing that changes: the same name leads to the loose file in
            // one and into data.pak in the others.
            std::filesystem::current_path(game.folder().file(folder));
            resource::ResourceStream probe;
            ASSERT_TRUE(probe.open(name)) << folder << " " << name;
            // Makes sure the bytes come from where this round means them to, as an equal picture
            // alone would not show that.
            EXPECT_EQ(probe.inArchive(), std::string(folder) != "plain");
            probe.close();
            MaskedPicture picture;
            ASSERT_TRUE(resource::image::loadPicture(false, picture, name, false))
                << folder << " " << name;
            // Asserted first, because the comparison below reads this many bytes from both
            // pictures.
            ASSERT_EQ(picture.imageBytes(), fromMemory.imageBytes()) << folder << " " << name;
            EXPECT_EQ(std::memcmp(picture.pixels(), fromMemory.pixels(), picture.imageBytes()), 0)
                << folder << " " << name;
            // Must be equal before the masks are compared, since only then do both exist when one
            // does.
            ASSERT_EQ(picture.hasMask(), fromMemory.hasMask());
            if (picture.hasMask()) {
                EXPECT_EQ(std::memcmp(picture.mask().pixels(), fromMemory.mask().pixels(),
                                      picture.mask().imageBytes()),
                          0);
            }
        }
    }
}

TEST(PictureLoaders, SidesUpTo65535DecodeInEveryFormat) {
    // A credits strip many screens tall, a panorama as wide; what bounds them is the
    // 256 MB of rows, not the length of a side.
    struct Case {
        const char* format;
        std::vector<uint8_t> bytes;
        int32_t width, height;
        int red; // the red byte of the bottom-right pixel; -1 when lossy
        bool plainToo; // the plain loader takes the format
    };
    const int32_t tall = 20000;
    // The channel given to pattern() differs: red is channel 0 in the PNG and TIM2 fixtures and
    // channel 2 in bitmaps, which store blue first. All the pictures are small in bytes; 16 x
    // 20000 in 24 bits takes 960,000.
    const Case cases[] = {
        {"png", fixtures::makePng({3, tall, 2, 8}), 3, tall, pattern(2, tall - 1, 0), true},
        {"png", fixtures::makePng({tall, 2, 2, 8}), tall, 2, pattern(tall - 1, 1, 0), true},
        {"png", fixtures::makePng({1, 65535, 0, 8}), 1, 65535, pattern(0, 65534, 0), true},
        {"bmp", fixtures::makeBmp({3, tall, 24}), 3, tall, pattern(2, tall - 1, 2), true},
        {"jpeg", fixtures::makeJpeg(16, tall, 3, fixtures::JpegMarker::Jfif), 16, tall, -1, true},
        {"tim2", fixtures::makeTim2({{2, 2, tall, rgbImage(2, tall, 3), {}}}), 2, tall,
         pattern(1, tall - 1, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << " x " << c.height);
        MaskedPicture general;
        Picture plain;
        EXPECT_NO_THROW(decodeBytes(c.bytes, general));
        // The plain loader gets a stream of its own, as the first decode has already read through
        // the other one.
        ResourceStream stream;
        stream.openMemory(c.bytes, "picture");
        // Runs for TIM2 too: the plain loader need not produce a picture from it, but it must not
        // throw.
        EXPECT_NO_THROW(resource::image::decodePlainPicture(stream, plain, false));
        std::vector<const Picture*> decoded{&general};
        if (c.plainToo)
            decoded.push_back(&plain);
        for (const Picture* p : decoded) {
            EXPECT_EQ(p->width(), c.width);
            EXPECT_EQ(p->height(), c.height);
            // The sizes are tested again because EXPECT goes on after a failure, and the bottom
            // right pixel of a picture of the wrong size may lie outside its memory.
            if (c.red >= 0 && p->width() == c.width && p->height() == c.height) {
                EXPECT_EQ(p->pixel(c.width - 1, c.height - 1)[2], c.red);
            }
        }
    }
}
