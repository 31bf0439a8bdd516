/*
 * Draws single characters into a 24-bit picture with an 8-bit mask, and measures text. drawChar
 * takes a glyph from the font, hands it to a blending or a bilevel routine that clips it to the
 * picture, and returns the advance and the changed rectangle. The two ways differ in the mask:
 * blending raises coverage pixel by pixel, while the bilevel way makes the whole character cell
 * opaque.
 */
#include "text/GlyphDraw.h"

#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"

#include <algorithm>

namespace text {

namespace {
// Gives the ideographic space as a character code of the page; in Shift-JIS it is the bytes 81 40,
// code 0x8140.
uint32_t spaceOf(int codePage) {
    const std::string bytes = platform::fromUtf8("\u3000", codePage);
    return platform::charCode(bytes, 0, codePage);
}
} // namespace

uint32_t fullWidthSpace(int codePage) {
    // Every character drawn asks: the two pages games use are looked up once.
    static const uint32_t japanese = spaceOf(platform::CodePageJapanese);
    static const uint32_t chinese = spaceOf(platform::CodePageChinese);
    if (codePage == platform::CodePageJapanese)
        return japanese;
    if (codePage == platform::CodePageChinese)
        return chinese;
    return spaceOf(codePage);
}

platform::Extent measure(const platform::Font* font, std::string_view text) {
    return font ? font->extent(text) : platform::Extent{};
}

namespace {

// The bytes of a character code, for measuring it.
struct CodeBytes {
    char bytes[2];
    size_t length;
    std::string_view view() const { return {bytes, length}; }
};
CodeBytes codeBytes(uint32_t code) {
    // The high byte goes first: 0x8140 becomes 81 40. The length is kept apart because a one-byte
    // code leaves a 0 in the second place.
    if (code > 0xFF)
        return {{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}, 2};
    return {{static_cast<char>(code), 0}, 1};
}

// The clipped span of a bitmap of `size` pixels placed at `at` within `limit`: the first
// bitmap index drawn and one past the last.
struct Span {
    int32_t from;
    int32_t to;
};
// At -3 with size 10, indexes 3 to 9 are drawn; at 95 with limit 100, 0 to 4. For a bitmap wholly
// outside, to is not above from and the loop does not run.
Span clip(int32_t at, int32_t size, int32_t limit) {
    return {std::max(0, -at), std::min(size, limit - at)};
}

void blendGray(graphics::MaskedPicture& picture, const platform::Glyph& glyph, int32_t left,
               int32_t top, uint32_t colour) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)}; // blue, green, red as the pixels hold them
    graphics::Picture& mask = picture.mask();
    const Span xs = clip(left, glyph.width(), picture.width());
    const Span ys = clip(top, glyph.height(), picture.height());
    for (int32_t gy = ys.from; gy < ys.to; ++gy) {
        const uint8_t* levels = glyph.row(gy);
        uint8_t* px = picture.pixel(left + xs.from, top + gy);
        uint8_t* m = mask.pixel(left + xs.from, top + gy);
        for (int32_t gx = xs.from; gx < xs.to; ++gx, px += 3, ++m) {
            const int g = levels[gx];
            if (g == 0)
                continue;
            // Levels run from 0 to 16, so coverage runs from 15 to 255 for any ink at all.
            const int a = 16 * g - 1;
            // Nothing has been drawn here yet, so the colour goes in unmixed and the mask alone
            // carries the soft edge; mixing in the pixel beneath would tint it.
            if (*m == 0) {
                px[0] = c[0];
                px[1] = c[1];
                px[2] = c[2];
                *m = static_cast<uint8_t>(a);
                continue;
            }
            // Where ink already lies, the colour moves towards the new one: 200 towards 100 at
            // level 8 (a = 127) is 200 - 50 = 150. Coverage then adds up, capped at 255.
            for (int ch = 0; ch < 3; ++ch) {
                const int d = px[ch];
                px[ch] = static_cast<uint8_t>(d - ((a * (d - c[ch]) + 255) >> 8));
            }
            *m = static_cast<uint8_t>(std::min(*m + a, 255));
        }
    }
}

// Writes colour only; drawChar sets the mask for the whole cell afterwards.
void drawMono(graphics::MaskedPicture& picture, const platform::Glyph& glyph, int32_t left,
              int32_t top, uint32_t colour) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)};
    const Span xs = clip(left, glyph.width(), picture.width());
    const Span ys = clip(top, glyph.height(), picture.height());
    for (int32_t gy = ys.from; gy < ys.to; ++gy) {
        const uint8_t* bits = glyph.row(gy);
        for (int32_t gx = xs.from; gx < xs.to; ++gx) {
            // Eight pixels to a byte, the leftmost in the highest bit: pixel 10 is bit 5 of byte
            // 1.
            if (!((bits[gx >> 3] >> (7 - (gx & 7))) & 1))
                continue;
            uint8_t* px = picture.pixel(left + gx, top + gy);
            px[0] = c[0];
            px[1] = c[1];
            px[2] = c[2];
        }
    }
}

} // namespace

DrawnChar drawChar(graphics::MaskedPicture& picture, const platform::Font& font, int32_t x,
                   int32_t y, uint32_t code, uint32_t colour, Antialias antialias,
                   platform::GlyphCaching caching) {
    DrawnChar out;
    const CodeBytes bytes = codeBytes(code);
    // Tested before the picture is, so a space advances even where nothing can be drawn.
    if (code == 0x20 || code == fullWidthSpace(font.codePage())) {
        out.advance = font.extent(bytes.view()).cx;
        return out;
    }
    if (picture.empty() || !picture.hasMask() || picture.bits() != 24)
        return out;
    const platform::TextMetrics& tm = font.metrics();

    if (antialias == Antialias::On) {
        const platform::GlyphRef glyph = font.glyph(code, platform::GlyphFormat::Gray17, caching);
        if (!glyph) {
            out.advance = font.advance(code);
            return out; // no glyph: the character is skipped
        }
        if (glyph->size() != 0) {
            const platform::GlyphMetrics& gm = glyph->metrics();
            const int32_t left = x + gm.originX;
            // The baseline lies at y plus the ascent, and originY counts upwards from it: y 10,
            // ascent 18 and originY 15 put the top at 13.
            const int32_t top = y + tm.ascent - gm.originY;
            blendGray(picture, *glyph, left, top, colour);
            out.advance = gm.cellIncX;
            // Reaches down a full line height, or to the glyph's bottom edge if that hangs lower.
            out.dirty = platform::Rect{left, y, left + glyph->width(),
                                       y + std::max(tm.height, top - y + glyph->height())}
                            .intersected(picture.bounds());
            return out;
        }
        // A glyph without ink takes the bilevel path, as with antialiasing off.
    }

    // The advance is set before the glyph is fetched, so a missing glyph still takes up its width.
    const int32_t width = font.extent(bytes.view()).cx;
    out.advance = width;
    const platform::GlyphRef glyph = font.glyph(code, platform::GlyphFormat::Mono, caching);
    if (!glyph)
        return out;
    platform::Rect inked;
    if (glyph->size() != 0) {
        const platform::GlyphMetrics& gm = glyph->metrics();
        const int32_t left = x + gm.originX;
        const int32_t top = y + tm.ascent - gm.originY;
        drawMono(picture, *glyph, left, top, colour);
        inked = {left, top, left + glyph->width(), top + glyph->height()};
    }
    // The whole cell is made opaque, not just the ink, so the picture's own pixels show around the
    // character.
    const platform::Rect cell =
        platform::Rect{x, y, x + width, y + tm.height}.intersected(picture.bounds());
    if (!cell.empty()) {
        graphics::Picture& mask = picture.mask();
        for (int32_t row = cell.top; row < cell.bottom; ++row)
            std::fill_n(mask.pixel(cell.left, row), cell.width(), uint8_t{255});
    }
    // Ink may reach beyond the cell, so both rectangles are joined.
    out.dirty = cell.united(inked).intersected(picture.bounds());
    return out;
}

} // namespace text
