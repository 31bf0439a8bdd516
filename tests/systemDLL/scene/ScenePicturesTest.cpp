/*
 * Builds scene records and character slots without a game or a screen, and checks the pictures,
 * their placement and the list of seen names. Tests that need image files write small ones into a
 * scratch folder, fill a PictureRecord or BustupSlot by hand, and pass it with the shared
 * PictureSource to the build function. Placement of a character is asked for after the build,
 * since it depends on the size of the built picture. The source carries the screen size, the
 * switches for variants and softening, and a pointer to the list that loading fills;
 * recordStagedPicturesSeen() fills the same list from names alone.
 */
#include "graphics/ScenePictures.h"

#include "SceneTestSupport.h"
#include "graphics/SeenPictures.h"
#include "resource/ResourceStream.h"
#include "systemDLL/frame/FrameHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace graphics;
using scenetest::maskAt;
using scenetest::rgbAt;
using scenetest::writeSolidPng;

namespace {

// Google Test makes a new fixture for each test, so the seen list starts empty every time. The
// source points at that list, which is declared before it and therefore outlives it; the folder
// comes first and is removed last.
class ScenePictures : public ::testing::Test {
protected:
    ScenePictures() {
        source.screenWidth = 80;
        source.screenHeight = 60;
        source.seen = &seen;
        resource::setMissingFilePrompt(false); // off once a game has started
    }
    frametest::TempGameFolder folder;
    SeenPictures seen;
    PictureSource source;
};


} // namespace

TEST_F(ScenePictures, ColourNamesFillTheScreen) {
    PictureRecord red;
    red.name = "#FF0000";
    buildPictureRecord(red, source, true);
    ASSERT_EQ(red.picture.width(), 80);
    ASSERT_EQ(red.picture.height(), 60);
    EXPECT_EQ(rgbAt(red.picture, 0, 0), 0xFF0000u);
    EXPECT_EQ(rgbAt(red.picture, 79, 59), 0xFF0000u);
    // Without a mask the colour is opaque everywhere.
    EXPECT_FALSE(red.picture.hasMask());

    PictureRecord mixed;
    // Hex digits of either case are accepted, in the order red, green, blue.
    mixed.name = "#12aBc0";
    buildPictureRecord(mixed, source, false);
    EXPECT_EQ(rgbAt(mixed.picture, 5, 5), 0x12ABC0u);
    EXPECT_EQ(seen.size(), 0u); // colours are not pictures
}

TEST_F(ScenePictures, TheBackgroundFallsBackToBlackALayerToNothing) {
    // An empty name and a name without a file must end the same way: a black picture of screen
    // size for the background, no picture at all for a layer.
    for (std::string_view name : {"", "missing"}) {
        PictureRecord bg, layer;
        bg.name = layer.name = name;
        buildPictureRecord(bg, source, true);
        buildPictureRecord(layer, source, false);
        ASSERT_EQ(bg.picture.width(), 80) << name;
        EXPECT_EQ(rgbAt(bg.picture, 40, 30), 0u);
        EXPECT_TRUE(layer.picture.empty()) << name;
    }
}

TEST_F(ScenePictures, ExtraCgPrefersTheVariantWhenAsked) {
    writeSolidPng("cg\\bg01.png", 4, 4, 0x0000FF);
    writeSolidPng("cg\\bg02.png", 4, 4, 0x0000FF);
    writeSolidPng("cg\\bg02_a.png", 4, 4, 0x00FF00);
    struct Case {
        const char* name;
        bool extraCg;
        uint32_t expected;
    };
    // bg01 has no _a file, so asking for the variant still gives the plain picture. bg02 has one,
    // and the switch alone decides which of the two is loaded.
    for (const Case& c : {Case{"bg01", true, 0x0000FF}, Case{"bg02", true, 0x00FF00}, Case{"bg02", false, 0x0000FF}}) {
        source.extraCg = c.extraCg;
        PictureRecord r;
    r.name = c.name;
        buildPictureRecord(r, source, true);
        EXPECT_EQ(rgbAt(r.picture, 1, 1), c.expected) << c.name << " " << c.extraCg;
    }
    // Seen under the name the script gave, once.
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"bg01", "bg02"}));
}

TEST_F(ScenePictures, MirroredOnLoad) {
    MaskedPicture p;
    ASSERT_TRUE(p.create(2, 1, 24));
    // A pixel is stored as blue, green, red, so index 2 is red and index 0 is blue.
    p.pixel(0, 0)[2] = 255; // red left
    p.pixel(1, 0)[0] = 255; // blue right
    scenetest::writePng(p, "cg\\pair.png");
    PictureRecord r;
    r.name = "pair";
    r.reverse = true;
    buildPictureRecord(r, source, false);
    EXPECT_EQ(rgbAt(r.picture, 0, 0), 0x0000FFu);
    EXPECT_EQ(rgbAt(r.picture, 1, 0), 0xFF0000u);
}

TEST_F(ScenePictures, ZoomSizesAndPlacement) {
    writeSolidPng("cg\\big.png", 80, 60, 0x808080);
    struct Case {
        int32_t zoom;
        bool background;
        int32_t width, height;
        LayerPosition at;
    };
    // The clamped cases come from 80 * 150 / 100 = 120 columns and 45 * 2 = 90 rows, cut to the
    // screen's 80 x 60.
    const Case cases[] = {
        {150, true, 80, 60, {0, 0}},    // clamped to the screen, kept at (0, 0)
        {50, true, 40, 30, {0, 0}},     // a zoomed background stays at (0, 0)
        {100, true, 80, 60, {7, -3}},   // unzoomed: at (x, y)
        {50, false, 40, 30, {7, -3}},   // a reduced layer at (x, y)
        {150, false, 80, 60, {0, 0}},   // an enlarged layer at (0, 0)
    };
    for (const Case& c : cases) {
        PictureRecord r;
    r.name = "big";
        r.zoom = c.zoom;
        r.x = 7;
        r.y = -3;
        buildPictureRecord(r, source, c.background);
        EXPECT_EQ(r.picture.width(), c.width) << c.zoom;
        EXPECT_EQ(r.picture.height(), c.height) << c.zoom;
        // The last pixel shows that the picture is filled right to its corner, also where the size
        // was clamped.
        EXPECT_EQ(rgbAt(r.picture, c.width - 1, c.height - 1), 0x808080u) << c.zoom;
        EXPECT_EQ(pictureRecordPlacement(r, c.background), c.at) << c.zoom << " " << c.background;
    }
}

TEST_F(ScenePictures, ShadeOnlyWhenSofteningIsOn) {
    MaskedPicture p;
    ASSERT_TRUE(p.create(3, 1, 24));
    p.pixel(2, 0)[0] = 90;
    scenetest::writePng(p, "cg\\edge.png");
    for (bool on : {false, true}) {
        // The record asks for softening in both rounds, so the difference comes from the source's
        // switch alone.
        source.shade = on;
        PictureRecord r;
    r.name = "edge";
        r.shade = 1;
        buildPictureRecord(r, source, false);
        // blurred in place: 0, (0 + 0 + 90) / 3 = 30, (30 + 90) / 2 = 60
        EXPECT_EQ(r.picture.pixel(2, 0)[0], on ? 60 : 90);
    }
}

TEST_F(ScenePictures, PalettePicturesAreZoomedAndSoftenedAsTheirColours) {
    // 8 x 4 bitmaps of 8 and 4 bits: the left half index 1, the right half index 2, whose
    // palette colours are far from the indices' own values; and the same colours as a
    // 24-bit bitmap, which every zoom and shade must treat alike.
    const RgbQuad left{0x20, 0x30, 0xC0, 0}, right{0xE0, 0x40, 0x20, 0};
    MaskedPicture colours;
    ASSERT_TRUE(colours.create(8, 4, 24));
    for (int bits : {8, 4}) {
        Picture p;
        ASSERT_TRUE(p.create(8, 4, bits));
        p.palette()[1] = left;
        p.palette()[2] = right;
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const uint8_t index = x < 4 ? 1 : 2;
                // At 4 bits two pixels share a byte, the even x in the high half: a pair of index
                // 1 gives 0x11, a pair of index 2 gives 0x22. The |= relies on create() having
                // left the rows zeroed.
                if (bits == 8)
                    p.pixel(x, y)[0] = index;
                else
                    p.row(y)[x / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
                const RgbQuad& c = x < 4 ? left : right;
                colours.pixel(x, y)[0] = c.blue;
                colours.pixel(x, y)[1] = c.green;
                colours.pixel(x, y)[2] = c.red;
            }
        }
        ASSERT_TRUE(resource::image::writePicture(p, "cg\\pal" + std::to_string(bits) + ".bmp",
                                                  resource::image::WriteFormat::Bmp));
    }
    scenetest::writePng(colours, "cg\\rgb.png");
    source.shade = true;
    struct Case {
        int32_t zoom, zoomType, shade;
    };
    for (const char* name : {"pal8", "pal4"}) {
        // The cases take in each zoom method and softening with and without a zoom. Blending index
        // values instead of colours would show up at the border between the halves.
        for (const Case& c : {Case{200, -1, 0}, Case{200, 0, 0}, Case{50, 2, 0}, Case{100, 0, 1},
                              Case{150, 1, 2}}) {
            SCOPED_TRACE(testing::Message() << name << ", zoom " << c.zoom << " type " << c.zoomType
                                            << " shade " << c.shade);
            PictureRecord r, expected;
            r.name = name;
            expected.name = "rgb";
            for (PictureRecord* record : {&r, &expected}) {
                record->zoom = c.zoom;
                record->zoomType = c.zoomType;
                record->shade = c.shade;
                buildPictureRecord(*record, source, false);
            }
            ASSERT_EQ(expected.picture.width(), 8 * c.zoom / 100);
            // The result has 24 bits although the file had 8 or 4, since blended colours need not
            // be in the palette.
            ASSERT_EQ(r.picture.bits(), 24);
            ASSERT_EQ(r.picture.width(), expected.picture.width());
            ASSERT_EQ(r.picture.height(), expected.picture.height());
            // The sizes were asserted equal first, so both buffers hold the number of bytes
            // compared here.
            EXPECT_EQ(std::memcmp(r.picture.pixels(), expected.picture.pixels(),
                                  expected.picture.imageBytes()),
                      0);
            // Equality alone would also hold if both pictures were wrong in the same way, so one
            // known colour is checked. The corner is far enough from the border between the halves
            // to stay unmixed by the blur.
            EXPECT_EQ(rgbAt(r.picture, 0, 0), 0xC03020u);
        }
    }
}

TEST_F(ScenePictures, ComposedCharacterBodyFaceAndFront) {
    // body: grey 10 x 8, opaque; face: red 4 x 2, half transparent; front: blue 2 x 8 with a mask of 255
    writeSolidPng("cg\\hero\\body.png", 10, 8, 0x404040, 255);
    writeSolidPng("cg\\hero\\smile.png", 4, 2, 0xFF0000, 128);
    // Even a mask of 255 does not give the pure colour: blue over grey 64 becomes ((255 - 64) *
    // 254 + 256 * 64) >> 8 = 253, the 0xFD expected below.
    writeSolidPng("cg\\hero\\arm.png", 2, 8, 0x0000FF, 255);
    BustupSlot s;
    s.name = "hero";
    s.body = "body";
    s.face = "smile";
    s.front = "arm";
    s.composed = true;
    s.x = 40;
    s.y = 5;
    buildBustup(s, source);
    ASSERT_EQ(s.picture.width(), 10);
    ASSERT_EQ(s.picture.height(), 8);
    // the front over everything: its mask of 255 draws by D at (255 * 255) >> 8 = 254
    EXPECT_EQ(rgbAt(s.picture, 1, 5), 0x0000FDu);
    // the face through its mask: D at (128 * 255) >> 8 = 127 of red over grey
    const uint32_t red = ((255 - 64) * 127 + 256 * 64) >> 8;
    // Red comes to (191 * 127 + 16384) >> 8 = 158. Green and blue drop from 64 to (-64 * 127 +
    // 16384) >> 8 = 32, which is 0x20.
    EXPECT_EQ(rgbAt(s.picture, 3, 1), red << 16 | 0x2020u);
    EXPECT_EQ(rgbAt(s.picture, 5, 5), 0x404040u); // the body alone
    EXPECT_EQ(maskAt(s.picture, 5, 5), 255);
    // x is the middle of the figure, 40 - 10 / 2 = 35, while y is used as it stands for a composed
    // character.
    EXPECT_EQ(bustupPlacement(s, 60), (LayerPosition{35, 5}));
    // Each part is recorded under its folder, in the order body, face, front.
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"hero\\body", "hero\\smile", "hero\\arm"}));
}

TEST_F(ScenePictures, PrecomposedCharacterStandsOnTheBottom) {
    // A precomposed character is one file named after the character and the face, not a folder of
    // parts.
    writeSolidPng("cg\\hero_smile.png", 9, 20, 0x00FF00, 255);
    BustupSlot s;
    s.name = "hero";
    s.face = "smile";
    s.composed = false;
    s.x = 40;
    s.y = 4;
    buildBustup(s, source);
    ASSERT_EQ(s.picture.width(), 9);
    EXPECT_EQ(bustupPlacement(s, 60), (LayerPosition{36, 60 - 20 + 4})); // 9 / 2 = 4
    s.zoom = 50;
    // The same slot is built again with another zoom; the new picture replaces the first, and its
    // name is not listed twice.
    buildBustup(s, source);
    ASSERT_EQ(s.picture.width(), 4);
    ASSERT_EQ(s.picture.height(), 10);
    // The width is 9 * 50 / 100 = 4, so the left edge is 40 - 2 = 38; the top is 60 - 10 - 4 = 46.
    // The sign of y turns around with the zoom: unzoomed, a positive y moved the figure down.
    EXPECT_EQ(bustupPlacement(s, 60), (LayerPosition{38, 60 - 10 - 4})); // zoomed: - y
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"hero_smile"}));
}

TEST_F(ScenePictures, ZoomedComposedCharacterWithNegativeYIsCroppedFromTheTop) {
    MaskedPicture p;
    ASSERT_TRUE(p.create(2, 100, 24));
    for (int32_t y = 0; y < 100; ++y) {
        // Green holds the number of the row, so a pixel read back tells which source row it came
        // from.
        p.pixel(0, y)[1] = static_cast<uint8_t>(y);
        p.pixel(1, y)[1] = static_cast<uint8_t>(y);
    }
    scenetest::writePng(p, "cg\\tall\\body.png");
    BustupSlot s;
    s.name = "tall";
    // composed keeps its default, under which the body is looked up in the character's folder.
    s.body = "body";
    s.zoom = 200;
    // The nearest method copies rows unmixed, which keeps those row numbers exact.
    s.zoomType = -1;
    s.y = -10;
    buildBustup(s, source);
    // 200 rows zoomed, at most the screen's 60, starting floor(10 * 200 / 100) = 20 rows in
    ASSERT_EQ(s.picture.height(), 60);
    // Zoomed row 20 comes from source row 10, and the last one, 20 + 59 = 79, from row 39.
    EXPECT_EQ(s.picture.pixel(0, 0)[1], 10);
    EXPECT_EQ(s.picture.pixel(0, 59)[1], 39);
    EXPECT_EQ(bustupPlacement(s, 60).top, 0); // max(y, 0) when zoomed
}

TEST_F(ScenePictures, SkippingRecordsEveryStagedNameWithoutLoading) {
    StagedScene scene;
    scene.background.name = "bg09";
    scene.layers[0].name = "#000000";
    scene.layers[2].name = "glass";
    // Layer 5 never reaches the screen, so its name must be missing from the list, as must the
    // colour name of layer 0.
    scene.layers[5].name = "never";
    scene.bustups[0].name = "hero";
    scene.bustups[0].body = "b";
    scene.bustups[0].face = "f";
    // The modes ON and true both count as shown, whatever their spelling.
    scene.bustups[0].mode = "ON";
    scene.bustups[0].present = true;
    scene.bustups[1].name = "girl";
    scene.bustups[1].face = "smile";
    scene.bustups[1].composed = false;
    scene.bustups[1].mode = "true";
    scene.bustups[1].present = true;
    // None of these files exist in the scratch folder, so the names can only come from the staged
    // records.
    recordStagedPicturesSeen(scene, source);
    // The list follows the order background, characters, layers, although the layers were staged
    // before the characters here.
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"bg09", "hero\\b", "hero\\f", "girl_smile", "glass"}));
}
