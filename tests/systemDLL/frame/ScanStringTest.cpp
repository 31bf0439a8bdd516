/*
 * Checks the conversion of text to numbers and the editing, replacing and searching done by
 * ScanString. Literals for the number cases start as UTF-8 and become code page bytes before the
 * call. The last test changes the ANSI code page that later code reads, so it sets 936 before it
 * ends.
 */
#include "frame/ScanString.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(NumberFromText, DigitsAndMinusSigns) {
    struct Case {
        int codePage;
        const char* utf8;
        int32_t value;
        bool isNumber;
    };
    const Case cases[] = {
        {936, "1a2", 12, false},  {936, "3-", -3, true},      {936, "", 0, false},
        {936, "１２", 12, true},   {932, "１２", 12, true},     {936, "-５", -5, true},
        {932, "５－", -5, true},   {936, "4294967297", 1, true}, // 32-bit wrap-around
    };
    for (const Case& c : cases) {
        std::string bytes = platform::fromUtf8(c.utf8, c.codePage);
        EXPECT_EQ(textrules::numberFromText(bytes, c.codePage), c.value) << c.utf8;
        EXPECT_EQ(textrules::isNumberText(bytes, c.codePage), c.isNumber) << c.utf8;
    }
}

TEST(ScanString, EditingKeepsTheScanPositionOnItsText) {
    ScanString s("abcdef");
    s.setPos(4); // at 'e'
    // The end index is exclusive: "bc" goes, and the position drops by two, from 4 to 2, still at
    // 'e'.
    s.erase(1, 3);
    EXPECT_EQ(s, "adef");
    EXPECT_EQ(s.pos(), 2u);
    s.insertAtPos("XY");
    EXPECT_EQ(s, "adXYef");
    EXPECT_EQ(s.pos(), 2u);
    EXPECT_EQ(s.substring(2, 4), "XY");
    // An end past the text is cut to its length.
    EXPECT_EQ(s.substring(5, 100), "f");
}

TEST(ScanString, ReplaceAllDoesNotRescanTheReplacement) {
    ScanString s("aaa");
    EXPECT_EQ(s.replaceAll("a", "aa"), 3u);
    EXPECT_EQ(s, "aaaaaa");
}

TEST(ScanString, SearchesAndWholeCharacters) {
    platform::setAnsiCodePage(932);
    // 0x83 0x5C is one character whose trail byte is '\'.
    ScanString s("\x83\x5C\\A");
    // Index 1 holds the same byte as a trail byte, so a bytewise search would wrongly answer 1.
    EXPECT_EQ(s.findAnyOf("\\"), 2u);
    EXPECT_EQ(s.findNoCase("a"), 3u);
    EXPECT_EQ(s.find("a"), ScanString::npos);
    EXPECT_EQ(s.charAtPos(), 0x835Cu);
    s.nextChar();
    EXPECT_EQ(s.pos(), 2u);
    platform::setAnsiCodePage(936);
    EXPECT_EQ(ScanString::format("%s=%d", "x", 5), "x=5");
}
