#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, RoundTripsBothCodePages) {
    struct Case {
        int codePage;
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {936, "中文", "\xD6\xD0\xCE\xC4"},
        {932, "あ", "\x82\xA0"},
        {932, "\\~", "\\~"}, // CP932 keeps ASCII; SHIFT_JIS would give yen and overline
        {936, "０－", "\xA3\xB0\xA3\xAD"},
        {932, "０－", "\x82\x4F\x81\x7C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromUtf8(c.utf8, c.codePage), c.bytes) << c.utf8;
        EXPECT_EQ(toUtf8(c.bytes, c.codePage), c.utf8) << c.utf8;
    }
}

TEST(CodePage, UnconvertibleBytesAreEscapedOrReplaced) {
    // 0xFF is not a character in CP936; a lone lead byte at the end is incomplete.
    EXPECT_EQ(toUtf8("a\xFF" "b", 936, Unconvertible::Escape), "a\\xFFb");
    EXPECT_EQ(toUtf8("a\xD6", 936, Unconvertible::Escape), "a\\xD6");
    EXPECT_EQ(toUtf8("a\xFF", 936), "a\xEF\xBF\xBD");
    // A character with no CP932 form becomes one '?'.
    EXPECT_EQ(fromUtf8("a\xF0\x9F\x98\x80" "b", 932), "a?b");
}

TEST(CodePage, LeadBytesAndCharacterLengths) {
    EXPECT_TRUE(isLeadByte(0x81, 932));
    EXPECT_FALSE(isLeadByte(0xA0, 932)); // half-width katakana are single bytes
    EXPECT_TRUE(isLeadByte(0xA0, 936));
    EXPECT_EQ(charLength("\x82\xA0x", 0, 932), 2u);
    EXPECT_EQ(charLength("x\x82", 1, 932), 1u); // lead byte at the end
    EXPECT_EQ(charCode("\x82\xA0", 0, 932), 0x82A0u);
    EXPECT_EQ(toCodePoint(0x82A0, 932), U'あ');
    EXPECT_EQ(codePageForCharset(128), 932);
    EXPECT_EQ(codePageForCharset(134), 936);
}
