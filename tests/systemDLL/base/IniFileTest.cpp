/*
 * Checks the INI dialect that IniFile reads, its handling of double-byte text, and its search
 * order. A lookup takes a section and a key and gives the value, or an empty string when nothing
 * is found. Each successful lookup moves a cursor to the section it used, and the next one starts
 * there, so with repeated sections the result can depend on earlier calls. The double-byte test
 * changes the process-wide code page and sets it to 936 at its end.
 */
#include "base/IniFile.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// Texts are written with \n for CR LF unless a case spells the bytes out.
std::string crlf(std::string_view s) {
    // A CR is put before every '\n' without looking at what precedes it, so a text that already
    // has CR LF would get a second CR. Cases with mixed or bare line ends therefore skip this
    // helper.
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST(IniFile, Dialect) {
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        const char* value;
    };
    // A tab both separates and ends: it may stand between key and value, but inside a value it
    // cuts off the rest. A space is ordinary text, so in "key =value" the key is "key " and asking
    // for "key" finds nothing.
    const Case cases[] = {
        {"tab-separated", crlf("[a]\nkey\t=\tvalue\n"), "a", "key", "value"},
        {"equals only", crlf("[a]\nkey=value\n"), "a", "key", "value"},
        {"run of tabs, spaces and =", crlf("[a]\nkey\t \t= =\tvalue\n"), "a", "key", "value"},
        {"leading tabs skipped", crlf("[a]\n\t\tkey=value\n"), "a", "key", "value"},
        {"a space before = belongs to the key", crlf("[a]\nkey =value\n"), "a", "key", ""},
        {"a tab ends the value", crlf("[a]\nkey=value\tcomment\n"), "a", "key", "value"},
        {"spaces stay in the value", crlf("[a]\nkey=two words \n"), "a", "key", "two words "},
        {"escaped tab ends the value", crlf("[a]\nkey=one\\ttwo\n"), "a", "key", "one"},
        {"escaped line feed", crlf("[a]\nkey=one\\ntwo\n"), "a", "key", "one\ntwo"},
        {"key case-insensitive", crlf("[a]\nWIDTH=800\n"), "a", "width", "800"},
        {"section case-insensitive", crlf("[System]\nkey=v\n"), "SYSTEM", "key", "v"},
        {"apostrophe comments", crlf("[a]\n'key=no\nkey=yes\n"), "a", "key", "yes"},
        {"empty value counts as missing", crlf("[a]\nkey=\nkey=second\n"), "a", "key", "second"},
        {"other sections are skipped", crlf("[a]\nkey=a\n[b]\nkey=b\n"), "b", "key", "b"},
        {"lines before any header belong to every section", crlf("key=top\n[a]\nother=1\n"), "a", "key", "top"},
        {"header without ]", crlf("[a\nkey=v\n"), "a", "key", "v"},
        {"missing key", crlf("[a]\nkey=v\n"), "a", "nokey", ""},
        {"missing section", crlf("[a]\nkey=v\n"), "b", "key", ""},
        {"bare LF line ends", "[a]\nkey=v\n", "a", "key", "v"},
        {"bare LF, a later section", "[a]\nkey=a\n[b]\nx=1\nkey=b\n", "b", "key", "b"},
        {"bare LF, lines before any header", "key=top\n[a]\nother=1\n", "a", "key", "top"},
        {"bare LF, no final line end", "[a]\nkey=v", "a", "key", "v"},
        {"CR LF and LF mixed", "[a]\r\nx=1\nkey=v\r\n", "a", "key", "v"},
        {"bare LF, empty lines and comments", "[a]\n\n'key=no\n\nkey=yes\n", "a", "key", "yes"},
        {"a lone CR does not end a line", "[a]\r\nkey=v\rw\r\n", "a", "key", "v\rw"},
        {"no final CR LF", "[a]\r\nkey=v", "a", "key", "v"},
        {"a skipped section's value holding [ is read as a header",
         crlf("[a]\nx=1[b]\nkey=found\n"), "b", "key", "found"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no cursor is carried over from an earlier lookup.
        IniFile ini(c.text);
        EXPECT_EQ(ini.get(c.section, c.key).str(), c.value) << c.what;
    }
}

TEST(IniFile, DoubleByteTextIsNeverSplit) {
    // 表 is 0x95 0x5C in CP932: its trail byte is a backslash, yet "表n" is no "\n".
    const std::string hyou = platform::fromUtf8("表", 932);
    // Checked before the code page is changed: a failure here returns at once and leaves the page
    // as it was.
    ASSERT_EQ(hyou, "\x95\x5C");
    platform::setAnsiCodePage(932);
    // Read byte by byte, the trail byte and the following n would look like the escape for a line
    // feed and split the value.
    IniFile ini(crlf("[a]\nkey=" + hyou + "n\n"));
    EXPECT_EQ(ini.get("a", "key").str(), hyou + "n");
    // Sections named in the code page match byte for byte.
    IniFile named(crlf("[" + platform::fromUtf8("設定", 932) + "]\nname=x\n"));
    // The section is asked for in UTF-8 here, while the file holds it in CP932 bytes.
    EXPECT_EQ(named.getUtf8("設定", "name").str(), "x");
    // The page is shared by the whole process; left at 932 it would change how later tests read
    // their bytes.
    platform::setAnsiCodePage(936);
}

TEST(IniFile, SearchResumesWhereTheLastOneStoppedAndWrapsOnce) {
    IniFile ini(crlf("[a]\nk1=a1\n[b]\nk1=b1\nk2=b2\n[a]\nk2=a2\n"));
    EXPECT_EQ(ini.get("b", "k2").str(), "b2");
    const size_t atB = ini.cursor();
    // The cursor rests on the header of the section that held the key, not on the key's own line.
    EXPECT_EQ(ini.text().view().substr(atB, 3), "[b]");
    // The next search starts at [b]: its own key comes first, then the second [a] ...
    EXPECT_EQ(ini.get("a", "k2").str(), "a2");
    // ... and a key only in the first [a] is found by wrapping around.
    EXPECT_EQ(ini.get("a", "k1").str(), "a1");
    // The first [a] opens the text, so its header is at offset 0.
    EXPECT_EQ(ini.cursor(), 0u);
    // A failed search leaves the cursor where it was.
    ini.get("b", "k1");
    const size_t before = ini.cursor();
    EXPECT_TRUE(ini.get("c", "none").empty());
    EXPECT_EQ(ini.cursor(), before);
}

TEST(IniFile, NumbersUseNumberFromText) {
    IniFile ini(crlf(platform::fromUtf8("[a]\nw=８００\nn=1-0\nx=abc\n")));
    EXPECT_EQ(ini.getNumber("a", "w"), 800);
    // Digits are gathered across the minus sign, and the sign applies wherever it stands: 1, then
    // 0, makes 10, negated to -10.
    EXPECT_EQ(ini.getNumber("a", "n"), -10);
    EXPECT_EQ(ini.getNumber("a", "x"), 0);
    // A missing key gives the same 0 as a value without digits, so the number alone cannot tell
    // the two apart.
    EXPECT_EQ(ini.getNumber("a", "missing"), 0);
}
