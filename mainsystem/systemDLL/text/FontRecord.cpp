#include "text/FontRecord.h"

#include "fontshim/LogicalFont.h"
#include "platform/CodePage.h"
#include "platform/Font.h"

#include <cstring>
#include <memory>
#include <string>

namespace text {

FontRecord::FontRecord() {
    logical.height = 21;
    logical.weight = 400;
    logical.charSet = 128;
    logical.outPrecision = 2;
    logical.clipPrecision = 1;
    logical.quality = 3;
    logical.pitchAndFamily = 0x34;
    setFace(platform::fromUtf8(DefaultFaceUtf8));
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

namespace {

// DEFAULT_CHARSET: the character set of the ANSI code page, the one engine text is in.
constexpr uint8_t DefaultCharset = 1;

// The default font for a record whose own font could not be made: the engine's face, then
// whatever face the family bits name.
VnFontHandle defaultFontFor(const VnLogFont& record) {
    platform::LogicalFont font = fontshim::logicalFontOf(record);
    font.charSet = DefaultCharset;
    for (const std::string& face : {platform::fromUtf8(DefaultFaceUtf8), std::string()}) {
        font.face = face;
        if (std::unique_ptr<platform::Font> made = platform::createFont(font))
            return reinterpret_cast<VnFontHandle>(made.release());
    }
    return nullptr;
}

} // namespace

void createFont(FontRecord& record, FontCreator create) {
    VnDeleteFont(record.m_handle);
    record.m_handle = create(&record.logical);
    if (!vnPlatformFont(record.m_handle)) {
        VnDeleteFont(record.m_handle);
        record.m_handle = defaultFontFor(record.logical);
    }
}

} // namespace text
