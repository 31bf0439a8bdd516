#pragma once
// libfontshim.so: every font the engine creates and every window it shows goes through
// these two exports (the names are those of the system functions whose roles they take).
//
//   CreateFontIndirect  copies the logical font, switches character set 128 (Shift-JIS) to
//                       134 (GB2312, or FONT_charset of font.ini) and creates the font with
//                       the face from font.ini (FONT_name, "宋体" when absent).
//   TrackPopupMenuA     shows a window (the engine's ShowWindow); the first call also plants
//                       the font chooser companion window and installs the message hook.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VN_LF_FACESIZE 32

// Our LOGFONTA: the same fields, widths and order.
typedef struct VnLogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[VN_LF_FACESIZE]; // engine text in the code page; not used by fontshim
} VnLogFont;

// A font made by the platform layer: a platform::Font the caller owns (our HFONT). Release
// it with VnDeleteFont (DeleteObject); C++ callers reach the font with vnPlatformFont.
typedef struct VnFont* VnFontHandle;
// A window: the QWidget* of the window, as the window code hands it out.
typedef void* VnWindowHandle;

__attribute__((visibility("default"))) VnFontHandle CreateFontIndirect(const VnLogFont* logFont);
__attribute__((visibility("default"))) int TrackPopupMenuA(VnWindowHandle window, int showCommand);
// Deletes a font CreateFontIndirect made; null is ignored.
__attribute__((visibility("default"))) void VnDeleteFont(VnFontHandle font);
// Reads font.ini of the folder (null: the current folder) again. The library reads it when
// it loads; a launcher that enters the game folder later (the game chooser) calls this.
__attribute__((visibility("default"))) void VnFontShimReadSettings(const char* folder);

#ifdef __cplusplus
}

namespace platform {
class Font;
}

// The platform font behind a handle (null for a null handle).
inline platform::Font* vnPlatformFont(VnFontHandle font) {
    return reinterpret_cast<platform::Font*>(font);
}
#endif
