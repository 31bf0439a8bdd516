/*
 * Checks the text rules for numbers and names, and ScanString, a byte string with a scan position.
 * Searches and comparisons must respect double-byte characters, whose trail byte can look like an
 * ASCII letter or a backslash. Which bytes pair up depends on the process-wide code page, so tests
 * that need 932 select it first and set 936 again at the end.
 */
#include "base/ScanString.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(NumberFromText, DigitsAndMinusSigns) {
    struct Case {
        int codePage;
        const char* utf8;
        int32_t value;
        bool isNumber;
    };
    // The value skips what is not a digit, so "1a2" gives 12, but isNumberText still refuses it.
    // Full-width digits and minus signs count like the ASCII ones. 4294967297 is 2^32 + 1 and
    // wraps to 1.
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
    // The arguments are a start and an end, the end not included: "bc" goes. Two bytes vanish
    // before the position, so it moves from 4 to 2 and stays at 'e'.
    s.erase(1, 3);
    EXPECT_EQ(s, "adef");
    EXPECT_EQ(s.pos(), 2u);
    s.insertAtPos("XY");
    EXPECT_EQ(s, "adXYef");
    // Inserting does not step over the new text: the position is now at 'X'.
    EXPECT_EQ(s.pos(), 2u);
    EXPECT_EQ(s.substring(2, 4), "XY");
    // An end beyond the text is cut to its length.
    EXPECT_EQ(s.substring(5, 100), "f");
}

TEST(ScanString, ReplaceAllDoesNotRescanTheReplacement) {
    ScanString s("aaa");
    // Returns the number of matches in the original text. Searching the inserted "aa" again would
    // never finish.
    EXPECT_EQ(s.replaceAll("a", "aa"), 3u);
    EXPECT_EQ(s, "aaaaaa");
}

TEST(ScanString, SearchesAndWholeCharacters) {
    platform::setAnsiCodePage(932);
    // 0x83 0x5C is one character whose trail byte is '\'.
    ScanString s("\x83\x5C\\A");
    EXPECT_EQ(s.findAnyOf("\\"), 2u);
    EXPECT_EQ(s.findNoCase("a"), 3u);
    EXPECT_EQ(s.find("a"), ScanString::npos);
    // A double-byte character is returned as one number with the lead byte high, and nextChar()
    // then steps over both bytes.
    EXPECT_EQ(s.charAtPos(), 0x835Cu);
    s.nextChar();
    EXPECT_EQ(s.pos(), 2u);
    platform::setAnsiCodePage(936);
    EXPECT_EQ(ScanString::format("%s=%d", "x", 5), "x=5");
}

TEST(ScanString, MatchesBeginOnWholeCharactersOnly) {
    struct Case {
        int codePage;
        const char* text; // bytes
        const char* needle;
        size_t exact;
        size_t noCase;
    };
    // The expected numbers are byte offsets, not character counts: a match after one double-byte
    // character is at 2. An empty needle matches at 0.
    const Case cases[] = {
        // 83 41 is "ア": its trail byte is no 'A'.
        {932, "\x83\x41" "A", "A", 2, 2},
        {932, "\x83\x61" "xa", "a", 3, 3},
        {932, "\x83\x41", "a", ScanString::npos, ScanString::npos},
        // In GBK "\xB0\x41" is one character too; 0x41 alone is 'A'.
        {936, "\xB0\x41\x41", "A", 2, 2},
        {936, "a\xB0\x41", "A", ScanString::npos, 0},
        {936, "abc", "", 0, 0},
    };
    for (const Case& c : cases) {
        platform::setAnsiCodePage(c.codePage);
        ScanString s(c.text);
        EXPECT_EQ(s.find(c.needle), c.exact) << c.text;
        EXPECT_EQ(s.findNoCase(c.needle), c.noCase) << c.text;
    }
    platform::setAnsiCodePage(936);
}

TEST(ScanString, NamesCompareWithoutCaseByWholeCharacters) {
    platform::setAnsiCodePage(932);
    EXPECT_TRUE(textrules::equalsNoCase("Flag", "fLAG"));
    // "ア" (83 41) and "ャ" (83 61) differ only in a trail byte shaped like A and a.
    EXPECT_FALSE(textrules::equalsNoCase("\x83\x41", "\x83\x61"));
    EXPECT_FALSE(textrules::namesEqual("\x83\x41", "\x83\x61"));
    // Full-width letters are folded as well, though each is a two-byte character.
    EXPECT_TRUE(textrules::namesEqual(platform::fromUtf8("ＡＢｃ", 932), platform::fromUtf8("ａｂＣ", 932)));
    EXPECT_LT(textrules::compareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(textrules::compareNoCase("ABC", "abc"), 0);
    platform::setAnsiCodePage(936);
    EXPECT_TRUE(textrules::namesEqual(platform::fromUtf8("Ｚ", 936), platform::fromUtf8("ｚ", 936)));
}

TEST(ScanString, GrowsInWholeStepsAndReplacesLeftToRight) {
    ScanString s;
    for (int i = 0; i < 1000; ++i)
        s.append('x');
    // The capacity stays a multiple of 64 even though the text grew one byte at a time.
    EXPECT_EQ(s.str().capacity() % 64, 0u);
    ScanString r("a.b.c");
    EXPECT_EQ(r.replaceAll(".", "::"), 2u);
    EXPECT_EQ(r, "a::b::c");
    // An empty needle replaces nothing here, although find() reports it at 0; treating that as a
    // match would give no way forward through the text.
    EXPECT_EQ(r.replaceAll("", "x"), 0u);
    EXPECT_TRUE(r.startsWith("a::"));
}
