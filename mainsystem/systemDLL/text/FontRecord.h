#pragma once
// A font record: the logical font a text area asks for and the handle made from it through
// fontshim's CreateFontIndirect (which may replace the face and the character set). The
// record owns its handle; rebuilding or destroying the record deletes it.
#include "fontshim/FontShim.h"

#include <cstdint>
#include <string_view>

namespace platform {
class Font;
}

namespace text {

// The engine's own face: every font record starts with it, and a font that cannot be made
// falls back to it.
inline constexpr std::string_view DefaultFaceUtf8 = "ＭＳ Ｐゴシック";

// How a record's handle is made: fontshim's CreateFontIndirect (tests put in others).
using FontCreator = VnFontHandle (*)(const VnLogFont*);

class FontRecord {
public:
    // The defaults of every engine font: height 21, weight 400, Shift-JIS, output precision
    // 2, clip precision 1, quality 3, pitch and family 0x34, face "ＭＳ Ｐゴシック".
    FontRecord();
    ~FontRecord();
    FontRecord(const FontRecord&) = delete;
    FontRecord& operator=(const FontRecord&) = delete;

    VnLogFont logical{};

    // The face in the code page, cut to what the record holds (whole characters).
    void setFace(std::string_view face);
    std::string_view face() const;

    // The font made by the last createFont; null before, or when no font could be made.
    const platform::Font* font() const;
    VnFontHandle handle() const { return m_handle; }

    // Deletes any old handle and makes a new one from the logical font. When no font can
    // be made from it, the handle is the default font: the same height, weight and slant in
    // the engine's face and the code page's character set, made by the platform directly
    // (what fontshim substitutes is what failed), so that text never goes blank with zero
    // advances. A null handle is left only when no face at all can be loaded.
    friend void createFont(FontRecord& record, FontCreator create);

private:
    VnFontHandle m_handle = nullptr;
};

void createFont(FontRecord& record, FontCreator create = &CreateFontIndirect);

} // namespace text
