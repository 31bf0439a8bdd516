/*
 * Checks how text becomes the bytes that are hashed: textMessage() converts it from its source
 * charset to a code page and ends lines with CR LF, and textDigest() hashes the result. The tests
 * look at the message bytes first, where a wrong line end or replacement is readable, and compare
 * digests for a few inputs. Expected digests are fixed strings or come from TMd5Digest run over
 * hand-written bytes. Both helpers report how many characters had to be replaced.
 */
#include "core/TextDigest.h"

#include "core/Md5Digest.h"

#include <gtest/gtest.h>

namespace {

const TextCodePage kUtf8{0, "UTF-8"};

// A missing page is recorded as a failure, and the UTF-8 fallback lets the calling test run on
// instead of reading an empty optional.
TextCodePage gbk() {
    const std::optional<TextCodePage> page = windowsCodePage(936);
    EXPECT_TRUE(page.has_value());
    return page.value_or(kUtf8);
}

} // namespace

TEST(TextDigest, EveryLineEndsWithCrLf) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"abc", "abc\r\n"},
        {"abc\n", "abc\r\n"}, // a final line end starts no further line
        {"abc\r\n", "abc\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"\n", "\r\n"},
        {"", ""},
        {"a\rb", "a\rb\r\n"}, // a lone CR is no line end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textMessage(c.text, "UTF-8", kUtf8).bytes, c.message) << c.text;
    }
    // The first value is the digest of "abc\r\n", not of the bare letters. The second is MD5 of
    // zero bytes, so empty text gets no line end.
    EXPECT_EQ(textDigest("abc", "UTF-8", kUtf8).digest, "c13b6afecf97ea6b38d21a8f5167fa1e");
    EXPECT_EQ(textDigest("", "UTF-8", kUtf8).digest, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TextDigest, CodePage936DigestsTheGbkBytes) {
    const TextDigest chinese = textDigest("中文", "UTF-8", gbk());
    EXPECT_EQ(chinese.digest, TMd5Digest().digestText("\xD6\xD0\xCE\xC4\r\n"));
    EXPECT_EQ(chinese.replaced, 0u);
    EXPECT_NE(chinese.digest, textDigest("中文", "UTF-8", kUtf8).digest);
    // Text from a GBK locale (the command line there) digests the same under 936.
    EXPECT_EQ(textDigest("\xD6\xD0\xCE\xC4", "CP936", gbk()).digest, chinese.digest);
}

TEST(TextDigest, CharactersWithoutAFormBecomeQuestionMarks) {
    struct Case {
        const char* text;
        const char* fromCharset;
        const char* message;
        std::size_t replaced;
    };
    // The first literal is split before "b" because b is a hex digit and would otherwise be read
    // as part of \x80.
    const Case cases[] = {
        {"a\xF0\x9F\x98\x80" "b", "UTF-8", "a?b\r\n", 1},        // an emoji has no GBK form
        {"\xE4\xB8" "x", "UTF-8", "?x\r\n", 1},                 // a cut UTF-8 character
        {"\xFF\xD6\xD0", "CP936", "?\xD6\xD0\r\n", 1},          // not a GBK byte
    };
    for (const Case& c : cases) {
        const ConvertedText message = textMessage(c.text, c.fromCharset, gbk());
        EXPECT_EQ(message.bytes, c.message) << c.text;
        EXPECT_EQ(message.replaced, c.replaced) << c.text;
    }
}

TEST(TextDigest, OnlyAsciiCompatibleCodePagesAreOffered) {
    EXPECT_EQ(windowsCodePage(936)->charset, "CP936");
    EXPECT_EQ(windowsCodePage(932)->charset, "CP932");
    EXPECT_EQ(windowsCodePage(65001)->charset, "UTF-8");
    EXPECT_FALSE(windowsCodePage(37).has_value()); // EBCDIC
    EXPECT_FALSE(windowsCodePage(1200).has_value());
    EXPECT_FALSE(windowsCodePage(0).has_value());
    EXPECT_FALSE(windowsCodePage(99999).has_value());
}
