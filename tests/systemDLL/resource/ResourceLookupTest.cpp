// Composing names, the extra-CG variant, candidate lists and the data folders of optical media.
#include "GameFolder.h"

#include "resource/ResourceLookup.h"

#include <gtest/gtest.h>

using namespace resource;
using namespace testing_support;

namespace {

std::vector<std::string> strings(const std::vector<ScanString>& list) {
    std::vector<std::string> out;
    for (const ScanString& s : list)
        out.push_back(s.str());
    return out;
}

// No GameFolder is used here, because these functions only build strings and need no file.
TEST(ResourceLookup, ComposesNamesAndFolderValues) {
    struct Case {
        std::string got, expected;
    };
    // Has to come before the table, since the functions under test already run in its
    // initializers.
    platform::setAnsiCodePage(932);
    const Case cases[] = {
        {compose("cg\\", "bg01").str(), "cg\\bg01.*"},
        {composeExtra("cg\\", "bg01").str(), "cg\\bg01_a.*"},
        {composeMedia("sound\\", "bgm01").str(), "sound\\bgm01.*"},
        {composeMedia("sound\\", "bgm01.wav").str(), "sound\\bgm01.wav"},
        {composeMedia("sound\\", "v1.0\\line").str(), "sound\\v1.0\\line.*"}, // the dot is not in the last part
        {folderValue("bgm2").str(), "bgm2\\"},
        {folderValue("bgm2\\").str(), "bgm2\\"},
        {folderValue("").str(), ""}, // no key: the game folder itself, never the root
        {folderValue("\x95\x5C").str(), "\x95\x5C\\"}, // 表: its trail byte is no backslash
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // With no GameFolder destructor to do it, the test puts the code page back to 936 itself for
    // the tests that follow.
    platform::setAnsiCodePage(936);
}

// The base picture is a loose file and the variant sits in an archive, so the second row also
// shows that a variant in an archive goes before a base picture on disk.
TEST(ResourceLookup, ExtraCgPrefersTheVariantOnlyWhenOnAndPresent) {
    struct Case {
        bool variantPresent, extraCg;
        const char* shown;
    };
    const Case cases[] = {
        {false, true, "cg\\bg01.png"},
        {true, true, "cg\\bg01_a.png"},
        {true, false, "cg\\bg01.png"},
        {false, false, "cg\\bg01.png"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.write("cg/bg01.png", "base");
        if (c.variantPresent)
            game.write("data.pak", makeArchive(1, {{"cg\\bg01_a.png", "variant"}}));
        ResourceStream s;
        ASSERT_TRUE(openPicture(s, "cg\\", "bg01", c.extraCg));
        EXPECT_EQ(s.resolvedName().str(), c.shown) << c.variantPresent << c.extraCg;
    }
}

// One layout of files and archives with the list it must give. The places are tried in the order
// disk, the game folder's archive, cd1, cd2, and the first one with a match supplies the whole
// result.
struct CandidateCase {
    const char* title;
    std::vector<std::string> disk;  // host files
    std::vector<Member> here;       // members of the game folder's archive
    std::vector<Member> cd1, cd2;   // members of the archives of two data folders
    std::string pattern;
    std::vector<std::string> expected;
};

TEST(ResourceLookup, ListCandidatesTakesTheFirstPlaceThatHasAny) {
    // In the first row the lower-case pattern finds SE_STEP1.wav, so case is ignored in matching,
    // while the name comes back spelled as on disk. The archive's se_step3.ogg is left out because
    // the disk already had matches.
    const CandidateCase cases[] = {
        {"the disk wins and lists every match in name order",
         {"sound/se_step2.ogg", "sound/SE_STEP1.wav", "sound/se_other.ogg"},
         {{"sound\\se_step3.ogg", "m"}}, {}, {},
         "sound\\se_step*", {"sound\\SE_STEP1.wav", "sound\\se_step2.ogg"}},
        {"archives of the game folder in index order, nothing else",
         {"sound/readme.txt"},
         {{"sound\\se_step2.ogg", "2"}, {"sound\\bgm.ogg", "b"}, {"sound\\se_step1.ogg", "1"}}, {{"sound\\se_step9.ogg", "9"}},
         {}, "sound\\se_step*", {"sound\\se_step2.ogg", "sound\\se_step1.ogg"}},
        {"the first data folder that has any, and only that one",
         {}, {{"sound\\bgm.ogg", "b"}}, {{"sound\\se_a.ogg", "a"}}, {{"sound\\se_b.ogg", "b"}},
         "sound\\se_*", {"sound\\se_a.ogg"}},
        {"a later data folder when the earlier has none",
         {}, {}, {{"sound\\bgm.ogg", "b"}}, {{"sound\\se_b.ogg", "b"}},
         "sound\\se_*", {"sound\\se_b.ogg"}},
        {"whatever follows the first star is not compared in archives",
         {}, {{"sound\\se_1.ogg", "1"}, {"sound\\se_2.wav", "2"}}, {}, {},
         "sound\\se_*.ogg", {"sound\\se_1.ogg", "sound\\se_2.wav"}},
        {"no match anywhere", {"sound/bgm.ogg"}, {{"sound\\bgm.ogg", "b"}}, {}, {}, "sound\\se_*", {}},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(c.title);
        GameFolder game;
        for (const std::string& f : c.disk)
            game.write(f, "disk");
        if (!c.here.empty())
            game.write("data.pak", makeArchive(1, c.here));
        if (!c.cd1.empty())
            game.write("cd1/data/x.pak", makeArchive(1, c.cd1));
        if (!c.cd2.empty())
            game.write("cd2/data/x.pak", makeArchive(2, c.cd2));
        // Makes cd1/data exist even when the row gives it no archive, so an empty data folder is
        // covered too. The folder named missing is not created in any row, and it must not stop
        // the search from reaching cd1 and cd2.
        std::filesystem::create_directories(game.path() / "cd1/data");
        addDataFolder((game.path() / "missing\\").string());
        // This folder is given with a trailing backslash and the next one without, and both forms
        // have to work.
        addDataFolder((game.path() / "cd1/data\\").string());
        addDataFolder((game.path() / "cd2/data").string());
        // The list starts with an entry to show that matches are appended and older entries stay.
        // Without a match the call returns false and the list still holds just "first".
        std::vector<ScanString> list{ScanString("first")};
        EXPECT_EQ(listCandidates(c.pattern, list), !c.expected.empty());
        std::vector<std::string> expected{"first"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(strings(list), expected);
    }
}

TEST(ResourceLookup, OpticalMediaBecomeDataFoldersInDescendingOrder) {
    GameFolder game;
    // A mount table with the fields device, mount point and file system type at the start of each
    // line. The iso9660 and udf lines count as optical media, the ext4 and tmpfs lines do not, and
    // the line with a single field is passed over. In such tables \040 is the octal escape for a
    // space, so the third disc is mounted at "my disc".
    game.write("mounts",
               "/dev/sda1 / ext4 rw,relatime 0 0\n"
               "/dev/sr0 " + game.path().string() + "/media/d iso9660 ro 0 0\n"
               "/dev/sr1 " + game.path().string() + "/media/f udf ro 0 0\n"
               "/dev/sr2 " + game.path().string() + "/media/my\\040disc iso9660 ro 0 0\n"
               "tmpfs /run tmpfs rw 0 0\n"
               "broken-line\n");
    const std::string base = game.path().string() + "/media/";
    // The order is by mount path, descending: "my disc", then "f", then "d". The given folder name
    // is added after a backslash; an empty name leaves just that backslash, which means the root
    // of the disc.
    EXPECT_EQ(strings(opticalDataFolders("data", (game.path() / "mounts").string())),
              (std::vector<std::string>{base + "my disc\\data", base + "f\\data", base + "d\\data"}));
    EXPECT_EQ(strings(opticalDataFolders("", (game.path() / "mounts").string())),
              (std::vector<std::string>{base + "my disc\\", base + "f\\", base + "d\\"}));
    EXPECT_TRUE(opticalDataFolders("data", (game.path() / "no-such-table").string()).empty());

    // The disc mounted last in path order is searched first; flag 8 keeps to the game folder.
    game.write("media/d/data/a.pak", makeArchive(1, {{"movie\\op.mpg", "from d"}, {"only_d.txt", "d"}}));
    // Both discs hold movie\op.mpg with different contents, so the text read back tells which was
    // searched first. The folder on "my disc" does not exist, so the search goes on to f.
    game.write("media/f/data/a.pak", makeArchive(1, {{"movie\\op.mpg", "from f"}}));
    addOpticalDataFolders("data", (game.path() / "mounts").string());
    ResourceStream s;
    ASSERT_TRUE(s.open("movie\\op.mpg"));
    EXPECT_EQ(readAll(s), "from f");
    // Only disc d has this member, so it is found after f fails to supply it. The same stream is
    // opened again without a close in between.
    ASSERT_TRUE(s.open("only_d.txt"));
    // GameFolder has switched the missing-file prompt off, so this failed open returns false
    // without a message box.
    EXPECT_FALSE(s.open("only_d.txt", OpenRead | OpenCurrentFolderOnly));
}

TEST(ResourceLookup, ResolveOnDataFoldersFindsProgramsOnTheMedia) {
    GameFolder game;
    game.write("here.exe", "x");
    game.write("cd1/tools/setup.exe", "1");
    game.write("cd2/tools/setup.exe", "2");
    game.write("cd2/tools/other.exe", "o");
    addDataFolder("D:\\tools\\"); // no drive letters here: passed over
    addDataFolder((game.path() / "cd1/tools\\").string());
    addDataFolder((game.path() / "cd2/tools").string());
    // A file in the current directory comes back as the plain name, with no folder in front.
    EXPECT_EQ(resolveOnDataFolders("here.exe").value().str(), "here.exe");
    // Both discs have setup.exe, and cd1 wins because it was added first. The result joins folder
    // and name with a backslash, whether or not the folder was added with one.
    EXPECT_EQ(resolveOnDataFolders("setup.exe").value().str(), (game.path() / "cd1/tools").string() + "\\setup.exe");
    // The file on disk is other.exe: the match ignores case, but the result keeps the spelling
    // that was asked for.
    EXPECT_EQ(resolveOnDataFolders("OTHER.EXE").value().str(), (game.path() / "cd2/tools").string() + "\\OTHER.EXE");
    EXPECT_FALSE(resolveOnDataFolders("absent.exe").has_value());
}

} // namespace
