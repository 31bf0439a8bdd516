// One character into a text picture: coverage, blending, the bilevel path, spaces,
// clipping, and the glyph cache giving the same bytes as drawing without it.
#include "TextTestSupport.h"

#include "text/FontRecord.h"
#include "text/GlyphDraw.h"
#include "text/TextFont.h"

#include <cstring>

using namespace texttest;
using text::Antialias;

namespace {

// Each test draws characters with text::drawChar into a 24-bit picture with an 8-bit mask, then
// compares both planes pixel by pixel with values worked out from the font's own glyphs and
// metrics. SetUp builds the font before anything reads it, because font() dereferences the pointer
// that createFont fills in. The fixture's picture starts blank for each test, and tests that need
// another size or a second copy pass their own picture to fresh().
class GlyphDraw : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        // Negative as in a GDI LOGFONT: the 24 px measure the character, not the whole cell with
        // its leading.
        record.logical.height = -24;
        text::createFont(record);
        ASSERT_NE(record.font(), nullptr);
        fresh(picture);
    }
    // The mask is a separate plane and needs its own create() with the same size, since the tests
    // read both at the same coordinates. ASSERT_TRUE returns from the enclosing function, which
    // must therefore be void, so the picture is an out parameter.
    static void fresh(graphics::MaskedPicture& p, int32_t w = 100, int32_t h = 40) {
        ASSERT_TRUE(p.create(w, h, 24));
        ASSERT_TRUE(p.mask().create(w, h, 8));
    }
    const platform::Font& font() const { return *record.font(); }
    // The text must hold at least one character, since front() of an empty result is undefined.
    uint32_t code(std::string_view utf8) const { return codes(utf8).front(); }
    // Both planes count: an opaque black pixel has colour value 0 and shows up only in the mask.
    static bool untouched(graphics::MaskedPicture& p) {
        for (int32_t y = 0; y < p.height(); ++y)
            for (int32_t x = 0; x < p.width(); ++x)
                if (*p.mask().pixel(x, y) || p.pixelValue(x, y))
                    return false;
        return true;
    }

    text::FontRecord record;
    graphics::MaskedPicture picture;
};

TEST_F(GlyphDraw, SpacesAreOnlyMeasured) {
    // The half-width and the full-width space take the same path: the pen moves on, but no pixel
    // changes and nothing needs presenting.
    for (const char* space : {" ", "　"}) {
        const text::DrawnChar d =
            text::drawChar(picture, font(), 10, 5, code(space), 0xFFFFFF, Antialias::Off);
        EXPECT_EQ(d.advance, font().extent(cp(space)).cx) << space;
        EXPECT_GT(d.advance, 0) << space;
        EXPECT_TRUE(d.dirty.empty()) << space;
        EXPECT_TRUE(untouched(picture)) << space;
    }
    // The full-width space is a different double-byte code in each code page: 936 is simplified
    // Chinese, 932 Japanese.
    EXPECT_EQ(text::fullWidthSpace(936), 0xA1A1u);
    EXPECT_EQ(text::fullWidthSpace(932), 0x8140u);
}

TEST_F(GlyphDraw, AntialiasedCoverageFollowsTheGreyLevels) {
    const uint32_t c = code("永");
    const int32_t x = 10, y = 5;
    // The colour's low byte is red, while pixelValue puts blue in the low byte, so 0x3366CC reads
    // back as 0xCC6633.
    const text::DrawnChar d = text::drawChar(picture, font(), x, y, c, 0x3366CC, Antialias::On);
    const platform::GlyphRef glyph = font().glyph(c, platform::GlyphFormat::Gray17);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(d.advance, glyph->metrics().cellIncX);
    const int32_t left = x + glyph->metrics().originX;
    // y is the top of the cell: adding the ascent gives the baseline, and originY is the glyph's
    // height above it.
    const int32_t top = y + font().metrics().ascent - glyph->metrics().originY;
    int inked = 0;
    for (int32_t py = 0; py < picture.height(); ++py) {
        for (int32_t px = 0; px < picture.width(); ++px) {
            // The loop runs over the whole picture, so this relies on value() giving 0 for
            // coordinates outside the glyph.
            const int g = glyph->value(px - left, py - top);
            const uint8_t m = *picture.mask().pixel(px, py);
            // Levels run from 0 to 16: level 1 gives 15, level 8 gives 127 and level 16 gives 255.
            // Level 0 is kept apart because the formula would give -1.
            ASSERT_EQ(m, g ? 16 * g - 1 : 0) << px << "," << py;
            // Each first touch takes the colour whole; the mask carries the coverage.
            ASSERT_EQ(picture.pixelValue(px, py), g ? 0xCC6633u : 0u) << px << "," << py;
            inked += g > 0;
        }
    }
    // Without this floor, a blank glyph would match a blank picture and the loop would prove
    // nothing.
    EXPECT_GT(inked, 40);
    EXPECT_TRUE(d.dirty.left <= left && d.dirty.right >= left + glyph->width());
}

TEST_F(GlyphDraw, WithoutAntialiasingTheCellBecomesOpaque) {
    const uint32_t c = code("永");
    const int32_t x = 10, y = 5;
    const text::DrawnChar d = text::drawChar(picture, font(), x, y, c, 0xFFFFFF, Antialias::Off);
    const int32_t w = font().extent(cp("永")).cx;
    const int32_t h = font().metrics().height;
    EXPECT_EQ(d.advance, w);
    const platform::GlyphRef glyph = font().glyph(c, platform::GlyphFormat::Mono);
    ASSERT_TRUE(glyph);
    const int32_t left = x + glyph->metrics().originX;
    const int32_t top = y + font().metrics().ascent - glyph->metrics().originY;
    int white = 0, black = 0;
    for (int32_t py = 0; py < picture.height(); ++py) {
        for (int32_t px = 0; px < picture.width(); ++px) {
            // The cell is half open: column x + w and row y + h belong to the neighbours.
            const bool inCell = px >= x && px < x + w && py >= y && py < y + h;
            ASSERT_EQ(*picture.mask().pixel(px, py), inCell ? 255 : 0) << px << "," << py;
            const bool ink = glyph->value(px - left, py - top) != 0;
            ASSERT_EQ(picture.pixelValue(px, py), ink ? 0xFFFFFFu : 0u) << px << "," << py;
            // Opaque black inside the cell: only the colour key keeps it off the screen.
            if (inCell)
                ++(ink ? white : black);
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_GT(black, 20);
}

// The same character is drawn twice, first as a shadow 2 px right and down, then as text at (10,
// 5). A copy taken between the two draws supplies the old values for the blending formula.
TEST_F(GlyphDraw, TheShadowUnderTheTextBlendsAndTheMaskSaturates) {
    const uint32_t c = code("國");
    const platform::GlyphRef glyph = font().glyph(c, platform::GlyphFormat::Gray17);
    ASSERT_TRUE(glyph);
    // This is the position of the second draw, at (10, 5), not that of the shadow.
    const int32_t left = 10 + glyph->metrics().originX;
    const int32_t top = 5 + font().metrics().ascent - glyph->metrics().originY;
    text::drawChar(picture, font(), 12, 7, c, text::ShadowColour, Antialias::On);
    graphics::MaskedPicture before;
    // The default size matches the fixture's picture, which the two memcpy calls below depend on.
    fresh(before);
    std::memcpy(before.pixels(), picture.pixels(), picture.imageBytes());
    std::memcpy(before.mask().pixels(), picture.mask().pixels(), picture.mask().imageBytes());

    const uint32_t colour = 0x40C0FF;
    text::drawChar(picture, font(), 10, 5, c, colour, Antialias::On);
    int blended = 0, saturated = 0;
    for (int32_t py = 0; py < picture.height(); ++py) {
        for (int32_t px = 0; px < picture.width(); ++px) {
            const int g = glyph->value(px - left, py - top);
            const uint8_t m0 = *before.mask().pixel(px, py);
            // Only pixels with both new coverage and earlier ink blend.
            if (g == 0 || m0 == 0)
                continue;
            const int a = 16 * g - 1;
            // Coverages add up and stop at 255: 143 under 127 would be 270 and becomes 255.
            EXPECT_EQ(*picture.mask().pixel(px, py), std::min(m0 + a, 255));
            saturated += m0 + a >= 255;
            const uint8_t* d0 = before.pixel(px, py);
            const uint8_t* d1 = picture.pixel(px, py);
            // Blue, green, red, the order of the bytes in a pixel, so that index ch fits both.
            const int c3[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
            // The shift rounds down, also for negative differences. At a = 255, a new 0 over 255
            // gives exactly 0, but a new 255 over 0 gives 254; equal values stay as they are.
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(d1[ch], d0[ch] - ((a * (d0[ch] - c3[ch]) + 255) >> 8));
            ++blended;
        }
    }
    EXPECT_GT(blended, 20);
    EXPECT_GT(saturated, 5);
}

TEST_F(GlyphDraw, GlyphsPastTheEdgesAreCut) {
    graphics::MaskedPicture small;
    fresh(small, 30, 20);
    const uint32_t c = code("國");
    // In a 30 x 20 picture these starts cut a 24 px character at the top left, cut it at the
    // bottom right, leave it one pixel, and put it wholly outside on the left and beyond the far
    // corner.
    for (auto [x, y] : {std::pair{-12, -10}, {20, 10}, {29, 19}, {-30, 0}, {40, 40}})
        for (Antialias aa : {Antialias::On, Antialias::Off}) {
            const text::DrawnChar d = text::drawChar(small, font(), x, y, c, 0xFFFFFF, aa);
            // A rectangle equal to its own intersection with the bounds never reaches past the
            // picture.
            EXPECT_EQ(d.dirty, d.dirty.intersected(small.bounds()));
        }
    // Some of it landed inside; nothing outside was written (the sanitizers watch).
    EXPECT_FALSE(untouched(small));
}

TEST_F(GlyphDraw, TheGlyphCacheDrawsTheSameBytes) {
    const std::vector<uint32_t> text = codes("吾輩は猫である。名前はまだ無い。Wa!");
    for (Antialias aa : {Antialias::On, Antialias::Off}) {
        graphics::MaskedPicture cached, fresh1;
        fresh(cached, 400, 40);
        fresh(fresh1, 400, 40);
        // Each picture has its own pen, so a wrong advance from the cache also shifts the
        // characters after it.
        int32_t x1 = 0, x2 = 0;
        for (int pass = 0; pass < 2; ++pass) // the second pass draws from the cache
            for (uint32_t c : text) {
                // The pen wraps at 380 of 400 px, so a character near the end may be cut there.
                // The second pass lies 8 px lower and overlaps the first, which brings blending
                // into the comparison.
                x1 += text::drawChar(cached, font(), x1 % 380, 4 + pass * 8, c, 0xFFFF00, aa,
                                     platform::GlyphCaching::Use)
                          .advance;
                x2 += text::drawChar(fresh1, font(), x2 % 380, 4 + pass * 8, c, 0xFFFF00, aa,
                                     platform::GlyphCaching::Bypass)
                          .advance;
            }
        EXPECT_EQ(x1, x2);
        EXPECT_EQ(std::memcmp(cached.pixels(), fresh1.pixels(), cached.imageBytes()), 0);
        EXPECT_EQ(std::memcmp(cached.mask().pixels(), fresh1.mask().pixels(),
                              cached.mask().imageBytes()),
                  0);
    }
}

// A missing # gives no colour at all, while a # without digits gives 0, which is black; callers
// can tell the two apart.
TEST(Colour, TheHexDigitsAreOneNumberInBlueGreenRedOrder) {
    struct Case {
        const char* text;
        std::optional<uint32_t> colour;
    };
    const Case cases[] = {
        {"#0000FF", 0x0000FF}, // red: the low byte
        {"#FF0000", 0xFF0000}, // blue
        {"#00ff00", 0x00FF00},
        {"#12 34-56", 0x123456}, // other characters are skipped
        {"#", 0},
        {"FFFFFF", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::colourFromText(c.text), c.colour) << c.text;
}

} // namespace
