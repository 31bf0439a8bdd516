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

    // Deletes any old handle and makes a new one from the logical font.
    friend void createFont(FontRecord& record);

private:
    VnFontHandle m_handle = nullptr;
};

void createFont(FontRecord& record);

} // namespace text
