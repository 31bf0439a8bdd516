#pragma once
// The tag table: every tag the script language knows, its 16-bit code and its effect on the
// tokenizer's text mode, and the preprocessor's directive table.
#include <cstdint>
#include <span>
#include <string_view>

namespace script {

// Tag codes. Groups: 0x0001-0x001F pictures and scene effects, 0x1000 waits, 0x2000
// branching, 0x3000 message window and inline formatting, 0x4000 variables and system
// control, 0x5000 sound and movie.
namespace tag {
inline constexpr uint16_t Unknown = 0x0000;
inline constexpr uint16_t Background = 0x0001;
inline constexpr uint16_t Bustup = 0x0002;
inline constexpr uint16_t Glass = 0x0003;
inline constexpr uint16_t Layer = 0x0004;
inline constexpr uint16_t Wipe = 0x0005;
inline constexpr uint16_t Anim = 0x0006;
inline constexpr uint16_t Scroll = 0x0007;
inline constexpr uint16_t Clear = 0x0008;
inline constexpr uint16_t Quake = 0x0009;
inline constexpr uint16_t Face = 0x000A;
inline constexpr uint16_t Flash = 0x000B;
inline constexpr uint16_t Asynchronous = 0x001F;
inline constexpr uint16_t K = 0x1000;
inline constexpr uint16_t Wait = 0x1001;
inline constexpr uint16_t A = 0x2000;
inline constexpr uint16_t Choice = 0x2001;
inline constexpr uint16_t Marker = 0x2002;
inline constexpr uint16_t Select = 0x2003;
inline constexpr uint16_t Box = 0x3000;
inline constexpr uint16_t Font = 0x3001;
inline constexpr uint16_t FontEnd = 0x3002;
inline constexpr uint16_t Bold = 0x3003;
inline constexpr uint16_t BoldEnd = 0x3004;
inline constexpr uint16_t Italic = 0x3005;
inline constexpr uint16_t ItalicEnd = 0x3006;
inline constexpr uint16_t Ruby = 0x3007;
inline constexpr uint16_t RubyEnd = 0x3008;
inline constexpr uint16_t Term = 0x3009;
inline constexpr uint16_t TermEnd = 0x300A;
inline constexpr uint16_t Page = 0x3FFF;
inline constexpr uint16_t Calc = 0x4000;
inline constexpr uint16_t End = 0x4001;
inline constexpr uint16_t System = 0x4002;
inline constexpr uint16_t NameEntry = 0x4003;
inline constexpr uint16_t Save = 0x4004;
inline constexpr uint16_t Load = 0x4005;
inline constexpr uint16_t Disc = 0x4006;
inline constexpr uint16_t Sound = 0x5000;
inline constexpr uint16_t Bgm = 0x5001;
inline constexpr uint16_t Se = 0x5002;
inline constexpr uint16_t Voice = 0x5003;
inline constexpr uint16_t Movie = 0x5004;
inline constexpr uint16_t Img = 0xF000;
// Message text: a text run, a line break "\r" or a paragraph break "\r\r".
inline constexpr uint16_t Text = 0xFFFF;
} // namespace tag

// What a tag does to the tokenizer's text-mode flag.
enum class TextMode : uint16_t { Keep = 0, Set = 1, Clear = 2 };

struct TagInfo {
    std::string_view name;
    uint16_t code;
    TextMode effect;
    // The row as one 32-bit word: the effect in the upper 16 bits.
    constexpr uint32_t packed() const { return uint32_t(effect) << 16 | code; }
};

// All rows in table order.
std::span<const TagInfo> tagTable();

// Looks a tag name up without regard to case; nullptr when it is not a tag.
const TagInfo* lookupTag(std::string_view name);
// The same, restricted to the tags that change the text mode: the tags the message window
// recognises inside stored message text.
const TagInfo* lookupTextTag(std::string_view name);

// Preprocessor directives, in the order in which they are applied. Names match with case.
namespace directive {
inline constexpr uint16_t Include = 1;
inline constexpr uint16_t Define = 2;
inline constexpr uint16_t Macro = 3;
inline constexpr uint16_t Comment = 0xF000;
} // namespace directive

struct DirectiveInfo {
    std::string_view name;
    uint16_t code;
};

std::span<const DirectiveInfo> directiveTable();

} // namespace script
