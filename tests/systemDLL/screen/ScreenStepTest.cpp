// The transition step renderers, pixel by pixel on small pictures against values worked out
// from the formulas. (StepKernelsFastTest holds the large pictures and the kernels.)
#include "ScreenTestSupport.h"

#include "graphics/Blend.h"
#include "graphics/GdiPicture.h"
#include "graphics/ScreenSteps.h"
#include "graphics/Tables.h"

#include <algorithm>
#include <random>

using namespace graphics;
using namespace screentest;

namespace {

// These two are the ends of the range, where a rounding error or an overflow in a blend shows up
// most clearly.
constexpr Bgr White{255, 255, 255};
constexpr Bgr Black{0, 0, 0};

// current, previous and back of one size.
struct Pictures {
    Picture current, previous, back;
    // A new picture is black, and the blind test counts on that for the rows that have not been
    // copied yet.
    Pictures(int32_t width, int32_t height) {
        current.create(width, height, 24);
        previous.create(width, height, 24);
        back.create(width, height, 24);
    }
    // The step writes into this object's own back picture, so a test reads the result from p.back
    // and a second render continues from it.
    StepPictures steps() { return {current, previous, back}; }
    // The vector path is the default. Tests that pass a path run the portable one as well, since
    // both must give the same pixels.
    void render(int32_t kind, int32_t level, const Picture* picture = nullptr, int32_t parameter = 0,
                KernelPath path = KernelPath::Simd) {
        renderStep(kind, level, picture, parameter, steps(), path);
    }
};

// Every pixel a different colour: (x, y, 7x + 3y) as B, G, R.
void numbered(Picture& p, uint8_t salt = 0) {
    // The salt is added to all three bytes. With 0 the pixel at (0, 0) is black, while with 1 the
    // blue byte is x + 1 and no pixel of these small pictures is black, so a black result can only
    // mean that nothing was read.
    for (int32_t y = 0; y < p.height(); ++y)
        for (int32_t x = 0; x < p.width(); ++x)
            put(p, x, y,
                Bgr{static_cast<uint8_t>(x + salt), static_cast<uint8_t>(y * 5 + salt),
                    static_cast<uint8_t>(7 * x + 3 * y + salt)});
}

void noise(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 255);
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        // The byte count follows the depth, so the same loop fills 8-bit rule pictures and 24-bit
        // ones: a row of 83 pixels has 83 or 249 bytes.
        for (int32_t i = 0; i < p.width() * p.bits() / 8; ++i)
            row[i] = static_cast<uint8_t>(any(rng));
    }
}

// Only the pixel bytes of each row are compared, three for each pixel, so padding at the row ends
// can't cause a difference. Both pictures must be 24-bit and of the same size, because the size is
// taken from the first.
bool same(const Picture& a, const Picture& b) {
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * 3) != 0)
            return false;
    return true;
}

TEST(FadeStep, BlendsByCAndAccumulatesOnTheBackBuffer) {
    Pictures p(5, 3);
    p.current.fill(colour(Black));
    p.back.fill(colour(White));
    p.render(step::Fade, 128);
    EXPECT_EQ(at(p.back, 2, 1), (Bgr{126, 126, 126})); // (255 * 127) >> 8
    p.render(step::Fade, 128);
    EXPECT_EQ(at(p.back, 2, 1), (Bgr{62, 62, 62})); // (126 * 127) >> 8: back keeps the step
    // Level 256 leaves the back buffer alone just as 0 does. Had it copied the black current
    // picture, the 62 would be 0.
    p.render(step::Fade, 256);
    EXPECT_EQ(at(p.back, 2, 1), (Bgr{62, 62, 62}));
    p.render(step::Fade, 0);
    EXPECT_EQ(at(p.back, 2, 1), (Bgr{62, 62, 62}));
    numbered(p.current);
    // Level 255 is the one that completes the fade: the result equals the current picture exactly,
    // whatever the back buffer held.
    p.render(step::Fade, 255);
    EXPECT_TRUE(same(p.back, p.current));
}

// The threshold t is 4 * level - value. Up to 0 the pixel is kept, from 1 to 254 it is blended by
// D at t, and from 255 on it is copied. The t field is read only for blended cases, so the row
// with value 41 holds 0 although its threshold is -1.
struct RuleCase {
    int32_t level;
    uint8_t value; // of the rule picture
    const char* expect;
    int32_t t; // the D level when blended
};

TEST(RuleStep, ThresholdIsFourTimesTheLevelLessTheRuleValue) {
    // From one colour to the other the first byte rises and the other two fall, so the blend is
    // tested with differences of both signs.
    const Bgr from{10, 100, 250}, to{240, 50, 0};
    const RuleCase cases[] = {
        {10, 40, "keep", 0},     // t = 0
        {10, 41, "keep", 0},     // t < 0
        {10, 39, "blend", 1},    // t = 1
        {70, 26, "blend", 254},  // t = 254
        {70, 25, "copy", 255},   // t = 255
        {255, 0, "copy", 1020},  // far past
        {0, 0, "keep", 0},       // level 0 starts nothing, even at value 0
        {127, 255, "blend", 253}, // value 255 is complete only from level 128
    };
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Simd}) {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << " value " << int(c.value));
            // 20 pixels a row: one vector block and a tail.
            Pictures p(20, 2);
            // Both pictures are filled afresh for each case, since a blend left by the case before
            // would become the starting colour of the next.
            p.current.fill(colour(to));
            p.back.fill(colour(from));
            Picture rule;
            rule.create(20, 2, 8);
            rule.fill(c.value);
            p.render(step::Rule, c.level, &rule, 0, path);
            Bgr expected = from;
            if (std::string(c.expect) == "copy")
                expected = to;
            else if (std::string(c.expect) == "blend")
                for (int i = 0; i < 3; ++i)
                    expected[i] = blendD(from[i], to[i], c.t);
            // At t = 1 the colour {10, 100, 250} becomes {10, 99, 249}: the shift rounds down, so
            // falling bytes move at once while the rising one does not. Column 3 lies in the
            // vector block and column 19 in the tail.
            EXPECT_EQ(at(p.back, 3, 1), expected);
            EXPECT_EQ(at(p.back, 19, 0), expected);
        }
    }
}

TEST(RuleStep, EmptyOrSmallerRulePicturesAndGreyColourRules) {
    Pictures p(8, 4);
    p.current.fill(colour(White));
    p.back.fill(colour(Black));
    Picture empty;
    // An empty rule picture and a null one both mean that there is nothing to reveal, even at a
    // level that would copy every pixel.
    p.render(step::Rule, 255, &empty);
    p.render(step::Rule, 255, nullptr);
    EXPECT_EQ(at(p.back, 0, 0), Black);

    // A rule of 4 x 2 reveals only its own part of the screen.
    Picture small;
    small.create(4, 2, 8);
    small.fill(0);
    // With value 0 the threshold is 4 * 100 = 400, so each pixel the rule covers is copied.
    p.render(step::Rule, 100, &small);
    EXPECT_EQ(at(p.back, 3, 1), White);
    EXPECT_EQ(at(p.back, 4, 1), Black);
    EXPECT_EQ(at(p.back, 3, 2), Black);

    // A grey rule decoded to 24 bits is read by its blue channel.
    Picture grey;
    grey.create(8, 4, 24);
    // Only the blue byte is set. If another channel were read, its 0 would give t = 200 at level
    // 50 and the pixel would no longer be black.
    grey.fill(colour(Bgr{200, 0, 0}));
    p.back.fill(colour(Black));
    p.render(step::Rule, 50, &grey); // t = 0
    EXPECT_EQ(at(p.back, 6, 3), Black);
    p.render(step::Rule, 114, &grey); // t = 256
    EXPECT_EQ(at(p.back, 6, 3), White);
}

// The rotate-and-zoom formula, one division per coordinate.
Bgr rotatedReference(const Picture& current, int32_t b, int32_t x, int32_t y) {
    // The cosine is the sine a quarter turn further on, and the index wraps to stay within 360: an
    // angle of 300 reads entry 30. Dividing by 4 drops the remainder, which the renderer has to
    // reproduce.
    const int32_t c = sineTable[b + 90 > 360 ? b - 270 : b + 90] / 4;
    const int32_t s = sineTable[b] / 4;
    // The caller must leave out the angles where this is 0, because both coordinates are divided
    // by it.
    const int64_t e = int64_t{c} * (c - s);
    int64_t u = ((int64_t{x} * c + int64_t{y} * s) * 256) / e;
    int64_t v = ((int64_t{y} * c - int64_t{x} * s) * 256) / e;
    // The remainder keeps the sign of a negative coordinate, so the picture size is added
    // afterwards to tile it: with a height of 6, -7 gives -1 and then 5.
    u %= current.width();
    v %= current.height();
    if (u < 0)
        u += current.width();
    if (v < 0)
        v += current.height();
    return at(current, static_cast<int32_t>(u), static_cast<int32_t>(v));
}

TEST(RotateStep, ZeroCopiesAndAnglesFollowTheSineTable) {
    Pictures p(8, 6);
    numbered(p.current);
    p.render(step::RotateZoom, 0);
    EXPECT_TRUE(same(p.back, p.current));

    // 30 degrees: c = 886 / 4 = 221, s = 512 / 4 = 128, e = 221 * 93 = 20553.
    p.back.fill(colour(Black));
    p.render(step::RotateZoom, 30);
    // (3, 2): u = 919 * 256 / 20553 = 11 -> 3; v = 58 * 256 / 20553 = 0.
    EXPECT_EQ(at(p.back, 3, 2), at(p.current, 3, 0));
    // (5, 0): u = 1105 * 256 / 20553 = 13 -> 5; v = -640 * 256 / 20553 = -7 -> 5.
    EXPECT_EQ(at(p.back, 5, 0), at(p.current, 5, 5));

    // 45 degrees: c = s = 181, so e = 0 and nothing is drawn.
    p.back.fill(colour(Black));
    // The back buffer was filled with black just before, so a pixel that is still black shows that
    // the division by zero was avoided by drawing nothing.
    p.render(step::RotateZoom, 45);
    EXPECT_EQ(at(p.back, 3, 3), Black);
}

TEST(RotateStep, EveryAngleMatchesTheFormula) {
    // An odd size, and a surface-backed picture whose rows have no padding (no byte after
    // the last pixel may be read).
    for (bool surface : {false, true}) {
        for (KernelPath path : {KernelPath::Scalar, KernelPath::Simd}) {
            // A row of 20 pixels takes 60 bytes, a multiple of four, so it ends exactly at its
            // last pixel. A row of 13 takes 39 bytes and leaves a gap.
            const int32_t w = surface ? 20 : 13, h = surface ? 5 : 7;
            Pictures p(w, h);
            GdiPicture wide;
            wide.create(w, h, 24);
            Picture& source = surface ? static_cast<Picture&>(wide) : p.current;
            numbered(source);
            for (int32_t b = 1; b <= 360; ++b) {
                const int32_t c = sineTable[b + 90 > 360 ? b - 270 : b + 90] / 4;
                const int32_t s = sineTable[b] / 4;
                // The step draws nothing at such an angle, as at 45 degrees above, and the
                // reference would divide by zero.
                if (c * (c - s) == 0)
                    continue;
                p.back.fill(colour(Black));
                // The source may be the surface-backed picture instead of p.current, so the step
                // is called directly with its own set of pictures.
                renderStep(step::RotateZoom, b, nullptr, 0, StepPictures{source, p.previous, p.back},
                           path);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(at(p.back, x, y), rotatedReference(source, b, x, y))
                            << "angle " << b << " at " << x << "," << y;
            }
        }
    }
}

TEST(SolidStep, MovesTowardThePaletteColourAndReachesItAt256) {
    for (KernelPath path : {KernelPath::Scalar, KernelPath::Simd}) {
        // The width of 21 leaves a tail after the vector blocks, and column 20 is its last pixel.
        Pictures p(21, 2);
        p.back.fill(colour(Black));
        Picture white;
        white.create(21, 2, 8);
        // The value 255 is a palette index, not a grey level; the step moves toward the colour
        // stored at that index.
        white.fill(255);
        p.render(step::Solid, 0, &white, 0, path);
        EXPECT_EQ(at(p.back, 20, 1), Black);
        // 0 - ((128 * -255 + 255) >> 8) = 0 - (-32385 >> 8) = 127
        p.render(step::Solid, 128, &white, 0, path);
        EXPECT_EQ(at(p.back, 20, 1), (Bgr{127, 127, 127}));
        // 127 - ((2 * -128 + 255) >> 8) = 127 - (-1 >> 8) = 128
        p.render(step::Solid, 2, &white, 0, path);
        EXPECT_EQ(at(p.back, 0, 0), (Bgr{128, 128, 128}));
        p.render(step::Solid, 255, &white, 0, path); // 128 + 126: one short of white
        EXPECT_EQ(at(p.back, 5, 0), (Bgr{254, 254, 254}));
        // The last unit is closed by the rounding: 254 - ((256 * -1 + 255) >> 8) = 254 - (-1) =
        // 255.
        p.render(step::Solid, 256, &white, 0, path);
        EXPECT_EQ(at(p.back, 5, 0), White);

        Picture black;
        black.create(21, 2, 8); // index 0 is black
        // 255 - ((100 * 255 + 255) >> 8) = 255 - 100
        p.render(step::Solid, 100, &black, 0, path);
        EXPECT_EQ(at(p.back, 7, 1), (Bgr{155, 155, 155}));
    }
}

TEST(BlindStep, RowsUpToALevelSeventhAreCopiedAndFortyTwoCompletes) {
    Pictures p(3, 15);
    numbered(p.current);
    p.render(step::Blind, 0); // rows 0, 7, 14
    // A row is copied when y mod 7 is at most level / 7 in whole numbers. Column 1 is read because
    // its blue byte is 1, so a copied row can't be mistaken for a black one.
    for (int32_t y = 0; y < 15; ++y)
        EXPECT_EQ(at(p.back, 1, y), y % 7 == 0 ? at(p.current, 1, y) : Black) << y;
    p.render(step::Blind, 41); // y mod 7 <= 5: all but rows 6 and 13
    EXPECT_EQ(at(p.back, 1, 5), at(p.current, 1, 5));
    EXPECT_EQ(at(p.back, 1, 6), Black);
    EXPECT_EQ(at(p.back, 1, 13), Black);
    // 42 / 7 is 6, the largest remainder there is, so no row is left out.
    p.render(step::Blind, 42);
    EXPECT_TRUE(same(p.back, p.current));
}

TEST(RasterStep, RowsShiftBySineWavesAndCrossFade) {
    Pictures p(100, 3);
    numbered(p.current, 1);
    // The two salts keep the pictures apart, so a blend that took both sides from one picture
    // would give a different colour.
    numbered(p.previous, 101);
    p.back.fill(colour(White));
    // The parameter is the angle added for each row: row y is shifted by the sine of 6 * y, scaled
    // by the level.
    p.render(step::Raster, 256, nullptr, 6);
    EXPECT_EQ(at(p.back, 50, 1), White); // 256 draws nothing

    p.render(step::Raster, 128, nullptr, 6);
    // The previous composition is the destination and the current one the source. The old content
    // of the back buffer takes no part, which is why the renders below need no fill between them.
    auto d = [](Bgr dst, Bgr src) {
        return Bgr{blendD(dst[0], src[0], 128), blendD(dst[1], src[1], 128),
                   blendD(dst[2], src[2], 128)};
    };
    // Row 0: sine[0] = 0, no shift.
    EXPECT_EQ(at(p.back, 10, 0), d(at(p.previous, 10, 0), at(p.current, 10, 0)));
    // Row 1: sine[6] = 107; both shift left by (128 * 107) >> 10 = 13.
    EXPECT_EQ(at(p.back, 10, 1), d(at(p.previous, 23, 1), at(p.current, 23, 1)));
    EXPECT_EQ(at(p.back, 90, 1), d(Black, Black)); // shifted in from past the edge
    // Row 2: sine[12] = 212: (128 * 212) >> 10 = 26.
    EXPECT_EQ(at(p.back, 0, 2), d(at(p.previous, 26, 2), at(p.current, 26, 2)));

    // Negative sines shift right, rounding down: sine[186] = -108, (128 * -108) >> 10 = -14.
    p.render(step::Raster, 128, nullptr, 186);
    EXPECT_EQ(at(p.back, 20, 1), d(at(p.previous, 6, 1), at(p.current, 6, 1)));
    // The shift of 14 to the right makes column 13 read column -1, which is outside the picture
    // and counts as black.
    EXPECT_EQ(at(p.back, 13, 1), d(Black, Black));

    // Level 0 shows the previous composition unshifted, whatever the current one does.
    p.render(step::Raster, 0, nullptr, 30);
    EXPECT_TRUE(same(p.back, p.previous));
}

Bgr swirlReference(const Picture& current, int32_t a, int32_t x, int32_t y) {
    const int32_t w = current.width(), h = current.height();
    const int32_t dx = x - w / 2, dy = y - h / 2;
    // The turn is strongest near the centre and weakens with distance. The + 1 keeps the divisor
    // above 0 at the centre itself, where dx and dy are 0 and the pixel stays put whatever m is.
    const int32_t m = a / 2 + h * (a / 2) / (std::abs(dx) + std::abs(dy) + 1);
    const int32_t sx = x + dy * m / 100, sy = y - dx * m / 100;
    // Unlike the rotation, the swirl does not tile: a source position outside the picture gives
    // black.
    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
        return Black;
    return at(current, sx, sy);
}

TEST(SwirlStep, ZeroCopiesAndPixelsTurnAroundTheCentre) {
    Pictures p(8, 6);
    numbered(p.current, 1); // no black pixel in it
    p.render(step::Swirl, 0);
    EXPECT_TRUE(same(p.back, p.current));

    // Level 100 about (4, 3): m = 50 + 6 * 50 / (|dx| + |dy| + 1).
    p.render(step::Swirl, 100);
    EXPECT_EQ(at(p.back, 0, 0), Black);                // m = 87: (-2, 5) is off the screen
    EXPECT_EQ(at(p.back, 5, 3), at(p.current, 5, 1));  // m = 200: y - 2
    EXPECT_EQ(at(p.back, 4, 4), at(p.current, 6, 4));  // x + 2
    EXPECT_EQ(at(p.back, 3, 3), at(p.current, 3, 5));  // y + 2
    EXPECT_EQ(at(p.back, 4, 3), at(p.current, 4, 3));  // the centre stays
}

TEST(SwirlStep, EveryLevelMatchesTheFormulaOnOddAndEvenSizes) {
    for (auto [w, h] : {std::pair{9, 7}, std::pair{10, 6}, std::pair{37, 12}}) {
        for (KernelPath path : {KernelPath::Scalar, KernelPath::Simd}) {
            Pictures p(w, h);
            numbered(p.current, 1);
            // Steps of 5 from 1 end exactly at 256. At level 1 the half a / 2 is 0, so m is 0 and
            // the picture is unchanged.
            for (int32_t a = 1; a <= 256; a += 5) {
                // The back buffer is not cleared between levels, because the swirl writes each
                // pixel, with black where it has no source.
                p.render(step::Swirl, a, nullptr, 0, path);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(at(p.back, x, y), swirlReference(p.current, a, x, y))
                            << w << "x" << h << " level " << a << " at " << x << "," << y;
            }
        }
    }
}

TEST(Steps, OtherKindsAndMismatchedPicturesDrawNothing) {
    Pictures p(6, 4);
    numbered(p.current);
    p.back.fill(colour(White));
    for (int32_t kind : {-1, 7, 100})
        p.render(kind, 128);
    EXPECT_EQ(at(p.back, 2, 2), White);
    Picture wrong;
    wrong.create(5, 4, 24);
    // The picture one column too narrow is tried first as the target and then as the source; in
    // both calls the sizes disagree and the step must draw nothing.
    renderStep(step::Blind, 42, nullptr, 0, StepPictures{p.current, p.previous, wrong});
    renderStep(step::Blind, 42, nullptr, 0, StepPictures{wrong, p.previous, p.back});
    EXPECT_EQ(at(p.back, 2, 2), White);
}

TEST(Steps, VectorAndPortableFormsGiveTheSameBytes) {
    // The fixed seed gives the same noise in each run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    const int32_t width = 83, height = 9; // rows of several vector blocks and a tail
    Picture rule, solid;
    rule.create(width, height, 8);
    noise(rule, rng);
    solid.create(width, height, 8);
    noise(solid, rng);
    // The three bytes of an entry follow different rules, so mixed-up channels in one of the two
    // forms would show.
    for (int i = 0; i < 256; ++i)
        solid.palette()[i] = RgbQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 77, 0};
    struct Kind {
        int32_t kind;
        const Picture* picture;
        std::vector<int32_t> levels;
    };
    // The rule levels reach all outcomes: 13 gives thresholds up to 52, so many pixels are kept,
    // 100 gives 145 to 400, a mix of blending and copying, and 190 gives at least 505, a plain
    // copy.
    const Kind kinds[] = {{step::Fade, nullptr, {1, 77, 128, 254}},
                          {step::Rule, &rule, {0, 13, 64, 100, 190}},
                          {step::Solid, &solid, {1, 128, 255, 256}},
                          {step::Raster, nullptr, {0, 99, 200, 255}}};
    for (const Kind& k : kinds) {
        for (int32_t level : k.levels) {
            Pictures a(width, height), b(width, height);
            noise(a.current, rng);
            noise(a.previous, rng);
            noise(a.back, rng);
            // Both sets must start from the same bytes, the back buffer included, because several
            // steps blend over what is already there.
            b.current.set(a.current.info(), a.current.pixels());
            b.previous.set(a.previous.info(), a.previous.pixels());
            b.back.set(a.back.info(), a.back.pixels());
            // The parameter 17 matters to the raster step, where the nine rows read the sines of 0
            // to 136 degrees.
            a.render(k.kind, level, k.picture, 17, KernelPath::Scalar);
            b.render(k.kind, level, k.picture, 17, KernelPath::Simd);
            EXPECT_TRUE(same(a.back, b.back)) << "kind " << k.kind << " level " << level;
        }
    }
}

} // namespace
