#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

using scripttest::tokensOf;

TEST(Tokenizer, CutsTextAndTagsAsTheTextModeSays) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        // A line break after an inline text tag is message text; after WIPE it is layout.
        {"<K>\rtext", "1000:<K>|ffff:\\r|ffff:text"},
        {"<WIPE>\rtext", "0005:<WIPE>|ffff:text"},
        // Single CRs belong to a run; a paragraph break ends it and clears text mode.
        {"line1\rline2\r\rmore", "ffff:line1\\rline2\\r\\r|ffff:more"},
        {"line1\r\r\rmore", "ffff:line1\\r\\r|ffff:more"},
        // Tabs after a line break in text mode are indentation.
        {"<K>\r\t\t<K>", "1000:<K>|ffff:\\r|1000:<K>"},
        {"<K>\r\t\r<P>x", "1000:<K>|ffff:\\r\\r|3fff:<P>|ffff:x"},
        {"<K>\r\r\rx", "1000:<K>|ffff:\\r\\r|ffff:x"},
        // Line breaks while text mode is clear are skipped; so are tabs and stray '>'.
        {"\r\r\t<BGM file=\"a\">\r<SE>", "5001:<BGM file=\"a\">|5002:<SE>"},
        {"<K>><P>", "1000:<K>|3fff:<P>"},
        // A space between two tags is a text token of its own.
        {"<K> <P>", "1000:<K>|ffff: |3fff:<P>"},
        // A '>' in quotes does not end a tag; a CR in quotes does, and the rest up to the
        // next '>' is lost.
        {"<SE file=\"a>b\">x", "5002:<SE file=\"a>b\">|ffff:x"},
        {"<SE file=\"a\rb\">c>d", "5002:<SE file=\"a\\r|ffff:c>d"},
        // A CR outside quotes is part of the tag; the name ends at the first space.
        {"<BGM file=\"a\"\rvol=\"5\">", "5001:<BGM file=\"a\"\\rvol=\"5\">"},
        {"<BGM\rfile=\"a\">x", "ffff:x"},
        {"<\rK>x", "ffff:x"},
        // Unknown and empty tags are dropped; names match without case.
        {"<UNKNOWN a=\"1\">x<>y", "ffff:x|ffff:y"},
        {"<wipe><Marker name=\"a\">", "0005:<wipe>|2002:<Marker name=\"a\">"},
        {"<IMG src=\"x\"><SOUND>", "f000:<IMG src=\"x\">|5000:<SOUND>"},
        // Cut-off tags at the end of the text still count.
        {"text<K", "ffff:text|1000:<K"},
        {"<BGM file=\"abc", "5001:<BGM file=\"abc"},
        {"x<", "ffff:x"},
        {"", ""},
        {"abc\r", "ffff:abc\\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, KeepsDoubleByteCharactersWhole) {
    platform::setAnsiCodePage(932);
    // "ア" is 83 41 and "ソ" is 83 5C: trail bytes that look like 'A' and '\'.
    std::string text = platform::fromUtf8("アソ<K>ソ\r\rア", 932);
    std::string expected = "ffff:" + platform::fromUtf8("アソ", 932) + "|1000:<K>|ffff:" +
                           platform::fromUtf8("ソ", 932) + "\\r\\r|ffff:" + platform::fromUtf8("ア", 932);
    EXPECT_EQ(tokensOf(text), expected);
    // A lone lead byte at the end is the last character of its run.
    EXPECT_EQ(tokensOf("ab\x82"), "ffff:ab\x82");
    platform::setAnsiCodePage(936);
}

TEST(TagTable, EveryRowIsFoundAndTheTextTagLookupSeesOnlyTextModeTags) {
    size_t textTags = 0;
    for (const script::TagInfo& row : script::tagTable()) {
        std::string lower;
        for (char c : row.name)
            lower += textrules::asciiLower(c);
        const script::TagInfo* found = script::lookupTag(lower);
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->code, row.code);
        bool isTextTag = row.effect != script::TextMode::Keep;
        EXPECT_EQ(script::lookupTextTag(row.name) != nullptr, isTextTag) << row.name;
        textTags += isTextTag;
    }
    EXPECT_EQ(script::tagTable().size(), 43u);
    // K, FONT../T (10), P set it; WIPE, CHOICE, MARKER clear it.
    EXPECT_EQ(textTags, 15u);
    EXPECT_EQ(script::lookupTag("WIPE")->packed(), 0x20005u);
    EXPECT_EQ(script::lookupTag("K")->packed(), 0x11000u);
    EXPECT_EQ(script::lookupTag("BGMX"), nullptr);
    EXPECT_EQ(script::lookupTag(""), nullptr);
}
