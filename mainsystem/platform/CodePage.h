#pragma once
// Engine text is bytes in the game's code page (the "ANSI code page"). 936 (GBK) is the
// default; 932 (Shift-JIS as Windows defines it) is chosen by the launcher for Japanese data.
// Conversions go through glibc iconv ("CP932", "CP936"); see PLATFORM-NOTES for why not SHIFT_JIS.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int CodePageJapanese = 932;
inline constexpr int CodePageChinese = 936;

// The process-wide code page of engine text. Set once by the launcher before the game starts.
int ansiCodePage();
void setAnsiCodePage(int codePage);
bool isSupportedCodePage(int codePage);

// The code page that renders the given font character set (128 SHIFTJIS, 134 GB2312);
// any other set answers the ANSI code page.
int codePageForCharset(int charset);

// True when c starts a two-byte character in the code page.
bool isLeadByte(uint8_t c, int codePage);
inline bool isLeadByte(uint8_t c) { return isLeadByte(c, ansiCodePage()); }

// Length in bytes (1 or 2) of the character at text[pos]. A lead byte at the very end
// counts as one byte, so that scanning never reads past the text.
size_t charLength(std::string_view text, size_t pos, int codePage);
inline size_t charLength(std::string_view text, size_t pos) {
    return charLength(text, pos, ansiCodePage());
}

enum class Unconvertible {
    Replace, // U+FFFD into UTF-8, '?' into a code page
    Escape,  // "\xNN" for every byte that does not convert (UTF-8 output only)
};

// Code-page bytes to UTF-8.
std::string toUtf8(std::string_view bytes, int codePage, Unconvertible mode = Unconvertible::Replace);
inline std::string toUtf8(std::string_view bytes) { return toUtf8(bytes, ansiCodePage()); }

// UTF-8 to code-page bytes. Literal engine texts are written in UTF-8 in the sources and
// pass through here once, where they become byte text.
std::string fromUtf8(std::string_view utf8, int codePage);
inline std::string fromUtf8(std::string_view utf8) { return fromUtf8(utf8, ansiCodePage()); }

// The code of one character as a 16-bit value: a single byte as is, a double-byte
// character as lead * 256 + trail (the form glyph lookups take).
uint32_t charCode(std::string_view text, size_t pos, int codePage);

// Unicode scalar of one code-page character (0xFFFD when it does not convert).
char32_t toCodePoint(uint32_t charCode, int codePage);

} // namespace platform
