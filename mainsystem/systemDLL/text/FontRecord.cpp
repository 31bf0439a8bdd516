#include "text/FontRecord.h"

#include "platform/CodePage.h"

#include <cstring>

namespace text {

FontRecord::FontRecord() {
    logical.height = 21;
    logical.weight = 400;
    logical.charSet = 128;
    logical.outPrecision = 2;
    logical.clipPrecision = 1;
    logical.quality = 3;
    logical.pitchAndFamily = 0x34;
    setFace(platform::fromUtf8("ＭＳ Ｐゴシック"));
}

FontRecord::~FontRecord() { VnDeleteFont(m_handle); }

void FontRecord::setFace(std::string_view face) {
    // Room for the terminator; a double-byte character is never cut in half.
    size_t length = 0;
    while (length < face.size()) {
        const size_t n = platform::charLength(face, length);
        if (length + n > VN_LF_FACESIZE - 1)
            break;
        length += n;
    }
    std::memset(logical.faceName, 0, sizeof logical.faceName);
    std::memcpy(logical.faceName, face.data(), length);
}

std::string_view FontRecord::face() const {
    return std::string_view(logical.faceName, strnlen(logical.faceName, VN_LF_FACESIZE));
}

const platform::Font* FontRecord::font() const { return vnPlatformFont(m_handle); }

void createFont(FontRecord& record) {
    VnDeleteFont(record.m_handle);
    record.m_handle = CreateFontIndirect(&record.logical);
}

} // namespace text
