#pragma once
// Fonts and glyphs: what the engine's text code asks of GDI fonts, served by fontconfig and
// FreeType (neither shows up here).
//
// A font is made from a logical-font record (our LOGFONTA). Its face name is looked up
// through fontconfig with the character set choosing the language (128 Japanese, 134
// simplified Chinese); the Windows faces games name ("ＭＳ Ｐゴシック", "宋体", ...) are
// aliased to the installed CJK families of the same design. Glyph codes are characters in
// the code page of the font's character set (a byte, or lead * 256 + trail), as
// GetGlyphOutlineA takes them.
//
// Placing a glyph whose pen is at (x, y), the top of the character cell: its bitmap's
// top-left lands at (x + originX, y + ascent - originY); the pen then moves by cellIncX.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The logical font, field for field the Windows record.
struct LogicalFont {
    int32_t height = 0;      // < 0: character (em) height in pixels; > 0: cell height; 0: 16
    int32_t width = 0;       // average character width; 0 keeps the face's proportions
    int32_t escapement = 0;  // kept; text is always drawn horizontally
    int32_t orientation = 0; // kept
    int32_t weight = 0;      // 0 = 400 normal; 700 bold; 100..900
    uint8_t italic = 0;
    uint8_t underline = 0; // kept; glyph bitmaps never carry it (as with GetGlyphOutline)
    uint8_t strikeOut = 0; // kept, likewise
    uint8_t charSet = 1;   // 128 SHIFTJIS, 134 GB2312, 0 ANSI, 1 DEFAULT ...
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string face; // bytes in the ANSI code page; empty lets the family bits choose
};

// The parts of TEXTMETRIC the text code reads.
struct TextMetrics {
    int32_t height = 0;  // ascent + descent: the cell height
    int32_t ascent = 0;  // cell top to baseline
    int32_t descent = 0; // baseline to cell bottom
    int32_t internalLeading = 0; // height - em size
    int32_t emHeight = 0;        // the character height in pixels
    int32_t averageWidth = 0;
};

struct Extent {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

enum class GlyphFormat : uint8_t {
    Gray17, // one byte per pixel, levels 0..16 (GGO_GRAY4_BITMAP)
    Mono,   // one bit per pixel, most significant bit first (GGO_BITMAP)
};

// GLYPHMETRICS.
struct GlyphMetrics {
    int32_t blackBoxX = 0; // bitmap width; 0 for a glyph with no ink (a space)
    int32_t blackBoxY = 0; // bitmap height
    int32_t originX = 0;   // pen to the bitmap's left edge
    int32_t originY = 0;   // baseline up to the bitmap's top edge
    int32_t cellIncX = 0;  // advance
    int32_t cellIncY = 0;
    friend bool operator==(const GlyphMetrics&, const GlyphMetrics&) = default;
};

// One rasterised glyph, immutable. Rows run top to bottom, each `pitch` bytes long and
// padded to a multiple of 4 bytes, as GetGlyphOutline returns them.
class Glyph {
public:
    Glyph(GlyphFormat format, GlyphMetrics metrics, int32_t pitch, std::vector<uint8_t> bits)
        : m_format(format), m_metrics(metrics), m_pitch(pitch), m_bits(std::move(bits)) {}

    GlyphFormat format() const { return m_format; }
    const GlyphMetrics& metrics() const { return m_metrics; }
    int32_t width() const { return m_metrics.blackBoxX; }
    int32_t height() const { return m_metrics.blackBoxY; }
    int32_t pitch() const { return m_pitch; }
    // The buffer size GetGlyphOutline would answer: 0 when the glyph has no ink.
    size_t size() const { return m_bits.size(); }
    const uint8_t* row(int32_t y) const { return m_bits.data() + static_cast<size_t>(y) * m_pitch; }
    const std::vector<uint8_t>& bits() const { return m_bits; }
    // 0..16 for Gray17, 0 or 1 for Mono; 0 outside the bitmap.
    int value(int32_t x, int32_t y) const;

private:
    GlyphFormat m_format;
    GlyphMetrics m_metrics;
    int32_t m_pitch;
    std::vector<uint8_t> m_bits;
};

using GlyphRef = std::shared_ptr<const Glyph>;

enum class GlyphCaching {
    Use,    // look in the process-wide glyph cache first and keep the result there
    Bypass, // rasterise afresh (the result is byte-identical)
};

class FontImpl;

// A created font (our HFONT). Safe to use from any thread.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const LogicalFont& logical() const;
    const TextMetrics& metrics() const;
    // The code page glyph codes and measured text are decoded in.
    int codePage() const;
    // The installed family the face resolved to (UTF-8), and how it was styled.
    const std::string& family() const;
    bool syntheticBold() const;
    bool syntheticItalic() const;

    // The glyph of one character; null when neither the font nor any fallback face has it
    // (or the code is no character of the code page): such a character is not drawn.
    [[nodiscard]] GlyphRef glyph(uint32_t code, GlyphFormat format,
                                 GlyphCaching caching = GlyphCaching::Use) const;
    // The cell increment of one character, the one its glyph has; a character without a
    // glyph measures as the font's default glyph. Taken from the face's metrics and kept
    // per face and size: measuring never rasterises.
    int32_t advance(uint32_t code) const;
    // GetTextExtentPoint32: the summed advances of the text (code-page bytes) and the cell
    // height. A lead byte at the end counts as one character.
    Extent extent(std::string_view text) const;

private:
    friend std::unique_ptr<Font> createFont(const LogicalFont& logical);
    explicit Font(std::unique_ptr<FontImpl> impl);
    std::unique_ptr<FontImpl> m_impl;
};

// CreateFontIndirect of the platform. Null when no installed face can be loaded.
[[nodiscard]] std::unique_ptr<Font> createFont(const LogicalFont& logical);

// The fontconfig language a character set asks for: "ja", "zh-cn", "zh-tw", "ko"; other
// sets answer the language of the ANSI code page.
std::string languageForCharset(int charset);

// The installed family a face name and character set resolve to (UTF-8 face name), as
// createFont would choose it; empty when nothing matches. Font choosers preset with it.
std::string resolvedFamily(std::string_view faceUtf8, int charset);

// The glyph cache's current use, for tests and benchmarks.
struct GlyphCacheStats {
    size_t entries = 0;
    size_t bytes = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
};
GlyphCacheStats glyphCacheStats();
void clearGlyphCache();
// Forgets the measured advances: fonts made from then on measure afresh.
void clearAdvanceCache();

} // namespace platform
