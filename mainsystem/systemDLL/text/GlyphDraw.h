#pragma once
// Drawing one character into a text picture: a 24-bit picture with an 8-bit coverage mask
// that starts black with an all-zero mask and is shown with the top-left colour key, so
// untouched black never shows.
//
// Antialiased, the glyph's 17 grey levels g become coverage a = 16g - 1: where the mask is
// still 0 the pixel takes the colour and the mask a; elsewhere each channel d moves toward
// the colour c by d - ((a * (d - c) + 255) >> 8) and the mask becomes min(mask + a, 255),
// so overlapping glyphs (the shadow under the text) blend and saturate. Without
// antialiasing the bilevel glyph is drawn in the colour and the whole character cell
// becomes opaque in the mask; its black pixels still vanish through the colour key.
#include "platform/Font.h"
#include "platform/Surface.h"

#include <cstdint>
#include <string_view>

namespace graphics {
class MaskedPicture;
}

namespace text {

enum class Antialias { On, Off };

struct DrawnChar {
    int32_t advance = 0;
    platform::Rect dirty; // picture coordinates; empty when nothing was drawn
};

// The code of the full-width space in a code page (U+3000: A1A1 under 936, 8140 under 932).
uint32_t fullWidthSpace(int codePage);

// Draws the character (a byte, or lead * 256 + trail in the font's code page) with its
// cell's top-left corner at (x, y). The ASCII and full-width spaces are only measured.
// A character without a glyph is skipped.
DrawnChar drawChar(graphics::MaskedPicture& picture, const platform::Font& font, int32_t x,
                   int32_t y, uint32_t code, uint32_t colour, Antialias antialias,
                   platform::GlyphCaching caching = platform::GlyphCaching::Use);

// The extent of code-page text in the font (GetTextExtentPoint32); zero without a font.
platform::Extent measure(const platform::Font* font, std::string_view text);

} // namespace text
