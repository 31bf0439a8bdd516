// Engine names on the Linux file system: case-insensitive components, wildcards and the
// enumeration order.
#include "platform/CodePage.h"
#include "platform/FileLookup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder as its current directory, since the engine names in the tests
// are mostly relative. The current directory and the code page belong to the whole process, so
// both are put back afterwards.
class FileLookup : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "vn-lookup-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name after
        // the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::current_path(m_root);
        setAnsiCodePage(936);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, so the process is not left in a directory that no
        // longer exists.
        fs::current_path(m_previous);
        fs::remove_all(m_root);
        setAnsiCodePage(936);
    }
    // Creates the file with exactly this spelling, along with any parent folders; rel is in UTF-8,
    // not in the engine's code page.
    void touch(const std::string& rel) {
        fs::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel) << rel;
    }
    // Keeps the order findFiles returns and marks directories with a slash, so one comparison
    // checks order, names and kinds.
    std::vector<std::string> names(std::string_view pattern) {
        std::vector<std::string> out;
        for (const FoundFile& f : findFiles(pattern))
            out.push_back(f.name + (f.isDirectory ? "/" : ""));
        return out;
    }

    fs::path m_previous;
    fs::path m_root;
};

TEST_F(FileLookup, ResolvesEveryComponentWithoutRegardToCase) {
    touch("CG/Bg01.PNG");
    touch("Save/a.dat");
    touch("Save/A.dat"); // two spellings: the exact one wins, else the first in order
    EXPECT_EQ(hostPath("cg\\bg01.png"), "CG/Bg01.PNG");
    EXPECT_EQ(hostPath("CG\\BG01.png"), "CG/Bg01.PNG");
    EXPECT_EQ(hostPath("save\\a.dat"), "Save/a.dat");
    EXPECT_EQ(hostPath("save\\A.dat"), "Save/A.dat");
    // Matches neither spelling exactly, so the first in order is taken: 'A' (0x41) comes before
    // 'a' (0x61).
    EXPECT_EQ(hostPath("SAVE\\a.DAT"), "Save/A.dat");
    EXPECT_EQ(hostPath("cg\\new\\x.png"), "CG/new/x.png") << "missing parts stay as written";
    EXPECT_EQ(hostPath(m_root.string() + "\\cg\\BG01.png"), m_root.string() + "/CG/Bg01.PNG");
    EXPECT_TRUE(isRegularFile("cg\\BG01.PNG"));
    EXPECT_TRUE(isDirectory("save"));
    EXPECT_FALSE(fileExists(""));
    // The existing Save is reused for the first component; a second folder called save would make
    // the next check fail.
    EXPECT_TRUE(createDirectories("save\\x\\y"));
    EXPECT_TRUE(fs::is_directory(m_root / "Save/x/y"));
}

TEST_F(FileLookup, EnumeratesInCaseInsensitiveNameOrder) {
    for (const char* f : {"cg/b.png", "cg/B.PNG", "cg/a.bmp", "cg/_x.png", "cg/A.png", "cg/a10.png", "cg/a2.png"})
        touch(f);
    fs::create_directory(m_root / "cg/a.dir");
    // Letters fold before comparing, so '_' (0x5F) sorts before every letter; equal names
    // fall back to byte order.
    EXPECT_EQ(names("CG\\*"), (std::vector<std::string>{"_x.png", "a.bmp", "a.dir/", "A.png", "a10.png", "a2.png",
                                                         "B.PNG", "b.png"}));
    EXPECT_EQ(names("cg\\a*.png"), (std::vector<std::string>{"A.png", "a10.png", "a2.png"}));
    // A '?' stands for exactly one character: a2.png fits, a10.png has one too many and A.png one
    // too few.
    EXPECT_EQ(names("cg\\a?.png"), (std::vector<std::string>{"a2.png"}));
    EXPECT_EQ(names("cg\\B.png"), (std::vector<std::string>{"B.PNG", "b.png"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(names("nowhere\\*").empty());
}

TEST_F(FileLookup, FindsWhatTheEngineAsksFor) {
    touch("cg/bg01.png");
    touch("script/start");
    EXPECT_EQ(names("CG\\BG01.*"), (std::vector<std::string>{"bg01.png"}));
    EXPECT_EQ(findFiles("CG\\BG01.*").at(0).hostPath, "cg/bg01.png");
    EXPECT_EQ(names("script\\start.*"), (std::vector<std::string>{"start"})) << "name.* also finds a bare name";
    // A pattern without a folder searches the current directory alone, so the file inside cg is
    // not found.
    EXPECT_EQ(names("bg01.*"), (std::vector<std::string>{}));
}

TEST_F(FileLookup, NamesOutsideAsciiTravelInTheCodePage) {
    touch("cg/背景.png");
    // The disk holds UTF-8 names while the engine sees code page bytes: found names come back as
    // GBK, and hostPath turns GBK back into UTF-8.
    const std::string gbk = fromUtf8("背景", 936);
    EXPECT_EQ(names("cg\\*.png"), (std::vector<std::string>{gbk + ".png"}));
    EXPECT_EQ(hostPath("CG\\" + gbk + ".PNG"), "cg/背景.png");
    setAnsiCodePage(932);
    touch("表/a.txt"); // 表 is 0x95 0x5C in CP932: its trail byte is no separator
    const std::string sjis = fromUtf8("表", 932);
    // The pattern's bytes are 95 5C 5C 2A. The first 5C belongs to the character and the second is
    // the separator; splitting at the first would look for the wrong folder.
    EXPECT_EQ(names(sjis + "\\*"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(findFiles(sjis + "\\*").at(0).hostPath, "表/a.txt");
}

TEST(Wildcard, MatchesWholeCharacters) {
    struct Case {
        const char* pattern;
        const char* name;
        int codePage;
        bool matches;
    };
    // A final ".*" also accepts a name with no dot, so "x.*" matches "x" but not "xy". In the code
    // page 932 rows a lead byte and its trail byte count as one character, and case folding leaves
    // the trail byte alone.
    const Case cases[] = {
        {"*.png", "BG01.PNG", 936, true},
        {"bg??.png", "bg01.png", 936, true},
        {"bg?.png", "bg01.png", 936, false},
        {"*a*b*", "xxaxxbxx", 936, true},
        {"*a*b", "xxaxxbxxc", 936, false},
        {"*", "", 936, true},
        {"?", "\x83\x41", 932, true},        // one double-byte character
        {"\x83\x61", "\x83\x41", 932, false}, // trail 'a' is not trail 'A'
        {"\x83\x41*", "\x83\x41.txt", 932, true},
        {"a?c", "a\xB1\xC1" "c", 936, true},
        {"*.*", "noext", 936, true},
        {"x.*", "x", 936, true},
        {"x.*", "xy", 936, false},
    };
    for (const Case& c : cases) {
        setAnsiCodePage(c.codePage);
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
    // The code page is global, so it is set back for the tests that follow.
    setAnsiCodePage(936);
}

TEST(LocaleNameOrder, SortsAsTheLocaleCompares) {
    struct Case {
        const char* title;
        int codePage;
        std::vector<std::string> expected; // ascending
    };
    // Names are first compared with '-' and the apostrophe left out; these count when the rest is
    // equal. So "a-c" is read as "ac" and sorts after "ab", while "data-2" ties with "data2" and
    // then comes second. Digits have no numeric value: "data10" precedes "data2" because '1' is
    // below '2'.
    const Case cases[] = {
        {"'_' before digits, '-' ignored until a tie", 936, {"data_1.pak", "data1.pak", "data2.pak", "data-2.pak"}},
        {"letters fold; names equal without case keep byte order", 936, {"A.pak", "a.pak", "B.pak", "b.pak"}},
        {"symbols in the locale's order, then digits", 936,
         {"data .pak", "data!.pak", "data.pak", "data~.pak", "data+.pak", "data0.pak", "dataA.pak"}},
        {"digits compare one by one", 936, {"data10.pak", "data2.pak", "data9.pak", "dataa.pak"}},
        {"a '-' does not take part in the first pass", 936, {"a_c.pak", "ab.pak", "a-c.pak"}},
        {"ties of ignored characters: fewer, earlier, apostrophe first", 936,
         {"coop.pak", "co'op.pak", "co-op.pak", "co--op.pak", "coo-p.pak"}},
        {"bytes above ASCII after every ASCII character", 936, {"~.pak", "z.pak", "\xB1\xB3.pak"}},
        {"double-byte characters by their bytes, trail letters not folded", 932,
         {"z.pak", "\x83\x41" "b.pak", "\x83\x61" "a.pak", "\xB1.pak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setAnsiCodePage(c.codePage);
        // Every pair, both ways: the order is strict and total over the list.
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // A name must also compare equal to itself, so the tie-breaking passes may not report
            // a difference where there is none.
            EXPECT_EQ(localeNameCompare(c.expected[i], c.expected[i]), 0) << c.expected[i];
            for (size_t j = i + 1; j < c.expected.size(); ++j) {
                EXPECT_LT(localeNameCompare(c.expected[i], c.expected[j]), 0) << c.expected[i] << " < " << c.expected[j];
                EXPECT_GT(localeNameCompare(c.expected[j], c.expected[i]), 0) << c.expected[j] << " > " << c.expected[i];
            }
        }
    }
    setAnsiCodePage(936);
}

TEST(Separators, TrailBytesAreNotSeparators) {
    // Both kinds of slash count, and the later one wins: the backslash is at index 1, the slash at
    // 3.
    EXPECT_EQ(lastSeparator("a\\b/c"), 3u);
    EXPECT_EQ(lastSeparator("abc"), std::string::npos);
    setAnsiCodePage(932);
    // The bytes are 61 5C 95 5C. The 5C at index 3 is the trail byte of 95, so the answer is the
    // real separator at index 1.
    EXPECT_EQ(lastSeparator("a\\\x95\x5C"), 1u);
    setAnsiCodePage(936);
}

} // namespace
