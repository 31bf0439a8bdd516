// How a name resolves between plain files and archive members: one table, run with the index
// cache on and off, since both must find the same member every time.
#include "GameFolder.h"

#include "resource/ResourceLookup.h"

#include <gtest/gtest.h>

using namespace resource;
using namespace testing_support;

namespace {

// Writes files and archives into a temporary game folder and checks which of them a name resolves
// to, what the stream reports about it and what it reads. A table drives the main test; listing,
// changed archives and the number of cached indexes have tests of their own. After these, an index
// is read directly and compared with a linear scan by namePrefixMatches, whose rules the last test
// pins down, so a failure there should be settled first. The code page decides which bytes form
// one character, so it is set before names are compared.
struct Archive {
    std::string file; // host name in the game folder
    uint32_t version;
    std::vector<Member> members;
};

// One name to open and the answer expected for it. When opens is false, the fields from resolved
// to content are not looked at.
struct LookupCase {
    const char* title;
    std::vector<std::pair<std::string, std::string>> disk; // host path, content
    std::vector<Archive> archives;
    std::string open; // engine name
    bool opens;
    std::string resolved;
    bool inArchive;
    bool compressed;
    std::string content;
    // Kept last so that rows for the default page can leave it out.
    int codePage = 936;
};

// CP932 double-byte characters with awkward trail bytes: 0x83 0x41 (ア, trail 'A'),
// 0x83 0x61 (ヂ, trail 'a') and 0x95 0x5C (表, trail '\').
const std::string A932 = "\x83\x41";
// Folding single bytes would turn the trail 0x61 into 0x41 and make this equal to A932. The table
// and the index test therefore use both, with this one listed first in the table so that a wrong
// fold would pick it.
const std::string Dji932 = "\x83\x61";
// Followed by a separator, the bytes are 95 5C 5C. Collapsing doubled backslashes byte by byte
// would leave 95 5C, and the wanted name would then match the entry that has no separator.
const std::string Hyo932 = "\x95\x5C";

// The four rows about the order of two archives list them in plain byte order, for example B
// (0x42) before a (0x61), and expect the reverse. Sorting by byte value would fail all four, as
// would taking the files in the order they are written. The rows use the strings above, which must
// stay defined before the table so that they are initialised first.
const LookupCase kCases[] = {
    {"a plain file beats a member of the same name",
     {{"cg/x.png", "disk"}}, {{"a.pak", 1, {{"cg\\x.png", "member"}}}},
     "cg\\x.png", true, "cg\\x.png", false, false, "disk"},
    {"a.pak is tried before B.pak",
     {}, {{"B.pak", 1, {{"cg\\x.png", "from B"}}}, {"a.pak", 1, {{"cg\\x.png", "from a"}}}},
     "cg\\x.png", true, "cg\\x.png", true, false, "from a"},
    {"data_1.pak is tried before data1.pak: '_' sorts before digits",
     {}, {{"data1.pak", 1, {{"x.txt", "from data1"}}}, {"data_1.pak", 1, {{"x.txt", "from data_1"}}}},
     "x.txt", true, "x.txt", true, false, "from data_1"},
    {"data2.pak is tried before data-2.pak: '-' only breaks ties",
     {}, {{"data-2.pak", 1, {{"x.txt", "from data-2"}}}, {"data2.pak", 1, {{"x.txt", "from data2"}}}},
     "x.txt", true, "x.txt", true, false, "from data2"},
    {"ab.pak is tried before a-c.pak: '-' is left out of the first comparison",
     {}, {{"a-c.pak", 1, {{"x.txt", "from a-c"}}}, {"ab.pak", 1, {{"x.txt", "from ab"}}}},
     "x.txt", true, "x.txt", true, false, "from ab"},
    {"a later archive is used when the first has no match",
     {}, {{"a.pak", 1, {{"cg\\y.png", "y"}}}, {"b.pak", 0, {{"cg\\x.png", "x in b"}}}},
     "cg\\x.png", true, "cg\\x.png", true, false, "x in b"},
    {"cg\\bg01.* finds the member by its prefix",
     {}, {{"data.pak", 1, {{"cg\\bg00.png", "0"}, {"cg\\bg01.png", "bg01 picture"}}}},
     "cg\\bg01.*", true, "cg\\bg01.png", true, false, "bg01 picture"},
    {"the first entry in index order that begins with the name wins, whatever its case",
     {}, {{"data.pak", 1, {{"SCRIPT\\A.TXT.bak", "backup"}, {"script\\a.txt", "script"}}}},
     "script\\a.txt", true, "SCRIPT\\A.TXT.bak", true, false, "backup"},
    {"doubled backslashes match the single-backslash entry",
     {}, {{"data.pak", 1, {{"cg\\sub\\x.png", "deep"}}}},
     "cg\\\\sub\\\\x.png", true, "cg\\sub\\x.png", true, false, "deep"},
    {"a compressed member is read whole",
     {}, {{"data.pak", 2, {{"se\\a.ogg", std::string(3000, 'z') + "end", true}}}},
     "se\\a.ogg", true, "se\\a.ogg", true, true, std::string(3000, 'z') + "end"},
    {"version 0 members are found at their absolute offsets",
     {}, {{"old.pak", 0, {{"a.txt", "first"}, {"b.txt", "second"}}}},
     "b.txt", true, "b.txt", true, false, "second"},
    {"bg01.png on disk beats bg01.bmp in an archive",
     {{"cg/bg01.png", "disk png"}}, {{"data.pak", 1, {{"cg\\bg01.bmp", "member bmp"}}}},
     "cg\\bg01.*", true, "cg\\bg01.png", false, false, "disk png"},
    {"the disk is searched case-insensitively, the resolved name keeps the disk's spelling",
     {{"CG/BG01.PNG", "upper"}}, {},
     "cg\\bg01.*", true, "cg\\BG01.PNG", false, false, "upper"},
    {"a wildcard skips folders on disk and falls through to the archives",
     {{"cg/bg01.d/keep", ""}}, {{"data.pak", 1, {{"cg\\bg01.png", "member"}}}},
     "cg\\bg01.*", true, "cg\\bg01.png", true, false, "member"},
    {"a folder of the wanted name is not opened as a file",
     {{"cg/x.png/inner", ""}}, {{"data.pak", 1, {{"cg\\x.png", "member"}}}},
     "cg\\x.png", false, "", false, false, ""},
    {"nothing matches",
     {}, {{"data.pak", 1, {{"cg\\a.png", "a"}}}},
     "cg\\b.png", false, "", false, false, ""},
    {"a shorter entry name does not match a longer wanted name",
     {}, {{"data.pak", 1, {{"cg\\a", "a"}}}},
     "cg\\a.png", false, "", false, false, ""},
    {"double-byte characters compare whole: trail 'A' does not fold to trail 'a'",
     {}, {{"data.pak", 1, {{Dji932 + ".txt", "dji"}, {A932 + ".txt", "a"}}}},
     A932 + ".txt", true, A932 + ".txt", true, false, "a", 932},
    {"ASCII letters after a double-byte character still fold",
     {}, {{"data.pak", 1, {{A932 + "\\BG.PNG", "big"}}}},
     A932 + "\\bg.png", true, A932 + "\\BG.PNG", true, false, "big", 932},
    {"a trail byte 0x5C is not half of a doubled backslash",
     {}, {{"data.pak", 1, {{Hyo932 + "x.txt", "no separator"}, {Hyo932 + "\\x.txt", "separator"}}}},
     Hyo932 + "\\x.txt", true, Hyo932 + "\\x.txt", true, false, "separator", 932},
    {"archives are *.pak only, in any letter case",
     {}, {{"data.PAK", 1, {{"a.txt", "upper ext"}}}, {"data.zip", 1, {{"a.txt", "zip"}}}},
     "a.txt", true, "a.txt", true, false, "upper ext"},
};

class ArchiveLookup : public ::testing::TestWithParam<bool> {};

TEST_P(ArchiveLookup, ResolvesEveryCaseOfTheTable) {
    for (const LookupCase& c : kCases) {
        SCOPED_TRACE(c.title);
        GameFolder game;
        archivecache::setEnabled(GetParam());
        // Set before the first open, because the same bytes pair into different characters under
        // 932 and 936.
        platform::setAnsiCodePage(c.codePage);
        for (const auto& [path, content] : c.disk)
            game.write(path, content);
        for (const Archive& a : c.archives)
            game.write(a.file, makeArchive(a.version, a.members));
        // Twice: the second open is the one served from the cache when it is on.
        for (int round = 0; round < 2; ++round) {
            // A new stream for each round, so that nothing but the cache can carry over from the
            // first open.
            ResourceStream s;
            ASSERT_EQ(s.open(c.open), c.opens);
            if (!c.opens) {
                EXPECT_FALSE(s.isOpen());
                continue;
            }
            // The resolved name has the spelling of the disk or the index, not the one asked for:
            // script\a.txt can come back as SCRIPT\A.TXT.bak.
            EXPECT_EQ(s.resolvedName().str(), c.resolved);
            EXPECT_EQ(s.inArchive(), c.inArchive);
            EXPECT_EQ(s.compressed(), c.compressed);
            // The size is that of the inflated content: the compressed row expects 3000 + 3 = 3003
            // bytes, not the shorter stored length.
            EXPECT_EQ(s.size(), c.content.size());
            EXPECT_EQ(readAll(s), c.content);
        }
    }
}

TEST_P(ArchiveLookup, ListMembersTakesEveryArchiveInOrderAndEveryEntryInIndexOrder) {
    GameFolder game;
    archivecache::setEnabled(GetParam());
    // Written before A.pak but expected after it in the list, so the order has to come from the
    // sorted archive names.
    game.write("b.pak", makeArchive(1, {{"sound\\se_step9.ogg", "9"}, {"sound\\bgm.ogg", "m"}}));
    game.write("A.pak", makeArchive(2, {{"sound\\se_step2.ogg", "2"}, {"sound\\other.ogg", "o"},
                                        {"SOUND\\SE_STEP1.OGG", "1", true}}));
    // An entry already in the list shows that listMembers appends and does not clear it.
    std::vector<ScanString> list{ScanString("kept")};
    ASSERT_TRUE(ResourceStream::listMembers(HostFolder{game.path().string()}, "sound\\se_step", list));
    std::vector<std::string> names;
    for (const ScanString& n : list)
        names.push_back(n.str());
    // SE_STEP1 stays behind se_step2 because that is their order in the index of A.pak; the names
    // are not sorted. The prefix is compared without regard to case, and the entries other.ogg and
    // bgm.ogg fall out.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "sound\\se_step2.ogg", "SOUND\\SE_STEP1.OGG",
                                               "sound\\se_step9.ogg"}));
    std::vector<ScanString> none;
    // Without a match the call returns false and adds nothing.
    EXPECT_FALSE(ResourceStream::listMembers(HostFolder{game.path().string()}, "cg\\", none));
    EXPECT_TRUE(none.empty());
}

TEST_P(ArchiveLookup, AChangedArchiveIsSeenAtTheNextOpen) {
    GameFolder game;
    archivecache::setEnabled(GetParam());
    game.write("data.pak", makeArchive(1, {{"a.txt", "old"}}));
    ResourceStream s;
    ASSERT_TRUE(s.open("a.txt"));
    EXPECT_EQ(readAll(s), "old");
    s.close();
    // The same size and usually the same inode: only the modification time tells them apart
    // (set apart explicitly, as two writes within one clock tick of the file system share it).
    auto before = std::filesystem::last_write_time(game.path() / "data.pak");
    // "old" and "new" have the same length, so the size of the archive cannot give the change
    // away.
    game.write("data.pak", makeArchive(1, {{"a.txt", "new"}}));
    std::filesystem::last_write_time(game.path() / "data.pak", before + std::chrono::seconds(2));
    ASSERT_TRUE(s.open("a.txt"));
    EXPECT_EQ(readAll(s), "new");
    s.close();
    // A different size is seen at once, whatever the time says.
    game.write("data.pak", makeArchive(1, {{"b.txt", "b"}, {"a.txt", "newest"}}));
    // The same time as the second version had, so this time the size alone tells them apart. The
    // new first entry also moves a.txt, and an outdated index would look for it in the wrong
    // place.
    std::filesystem::last_write_time(game.path() / "data.pak", before + std::chrono::seconds(2));
    ASSERT_TRUE(s.open("a.txt"));
    EXPECT_EQ(readAll(s), "newest");
    s.close();
    std::filesystem::remove(game.path() / "data.pak");
    // With the file gone the open has to fail, even when its index was cached by the opens before.
    EXPECT_FALSE(s.open("a.txt"));
}

// Runs the parameterised tests once with the cache off and once with it on, against the same
// expectations.
INSTANTIATE_TEST_SUITE_P(CacheOnAndOff, ArchiveLookup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "Uncached"; });

// The counts hold only if the cache is on and empty when the test starts; the test sets neither
// itself.
TEST(ArchiveLookupCache, HoldsOneIndexPerArchive) {
    GameFolder game;
    game.write("a.pak", makeArchive(1, {{"a.txt", "a"}}));
    game.write("b.pak", makeArchive(1, {{"b.txt", "b"}}));
    ResourceStream s;
    ASSERT_TRUE(s.open("b.txt"));
    EXPECT_EQ(archivecache::size(), 2u); // a.pak was read on the way to b.pak
    ASSERT_TRUE(s.open("a.txt"));
    // a.txt is answered by the index that the first open left behind, so a second open adds no
    // duplicate.
    EXPECT_EQ(archivecache::size(), 2u);
}

// The index lookup against the linear rule it replaces, over names built to collide:
// prefixes of each other, case variants, double-byte characters and empty names.
TEST(ArchiveIndexLookup, AgreesWithTheLinearScanForEveryPrefix) {
    GameFolder game;
    platform::setAnsiCodePage(932);
    // The position in this list is the entry number the index must report. A932 and "b" are joined
    // at run time because b is a hex digit: written in one literal, it would become part of the
    // escape before it.
    const std::vector<std::string> names = {"cg\\bg1.png", "CG\\BG1.PNG.bak", "cg\\bg10.png", "cg\\bg1",
                                            "",            A932 + "b",         Dji932 + "b",  "cg\\Bg1.bmp",
                                            A932,          "\x83",             "cg\\bg2.png", "cg"};
    std::vector<Member> members;
    for (const std::string& n : names)
        members.push_back({n, "x"});
    game.write("t.pak", makeArchive(1, members));
    // Opened by its bare name, so the test relies on the game folder being the current directory.
    FILE* f = std::fopen("t.pak", "rb");
    ASSERT_NE(f, nullptr);
    auto index = ArchiveIndex::read(f, std::filesystem::file_size("t.pak"), 932);
    // Closed before the first lookup, so the index has to answer from what it has read.
    std::fclose(f);
    ASSERT_EQ(index->count(), names.size());
    std::vector<std::string> wanted = {"", "c", "C", "cg\\", "cg\\bg1", "CG\\bg1.", "cg\\bg1.png", "cg\\bg3",
                                       "\x83", A932, Dji932, A932 + "B", "cg\\bg1.png.bak.more", "zzz"};
    // Adding every name as a wanted one covers exact matches as well as prefixes, the empty name
    // included.
    for (const std::string& n : names)
        wanted.push_back(n);
    for (const std::string& w : wanted) {
        SCOPED_TRACE(w);
        std::vector<size_t> linear;
        for (size_t i = 0; i < names.size(); ++i) {
            if (namePrefixMatches(names[i], w, 932))
                linear.push_back(i);
        }
        std::vector<size_t> all;
        index->findAll(w, all);
        // Matches must come in entry order. "CG\bg1." matches entries 0, 1 and 7; sorted by folded
        // name, number 7 (.bmp) would come before 0 (.png), yet the list has to be 0, 1, 7 and
        // findFirst has to return 0.
        EXPECT_EQ(all, linear);
        EXPECT_EQ(index->findFirst(w), linear.empty() ? ArchiveIndex::npos : linear.front());
    }
}

TEST(MemberNameComparison, FollowsTheMultibyteRules) {
    struct Case {
        const char* name;
        const char* wanted;
        int codePage;
        bool matches;
    };
    // The comparison is one-sided: the name may go on after the wanted text, but a name shorter
    // than the wanted text does not match. Bytes C1 and E1 are two single characters under 932 but
    // trail bytes after B1 under 936, and they differ in both.
    const Case cases[] = {
        {"cg\\BG01.png", "CG\\bg01.", 936, true},
        {"cg\\bg01.png", "cg\\bg01.png", 936, true},
        {"cg\\bg01", "cg\\bg01.png", 936, false},
        {"anything", "", 936, true},
        {"\x83\x61", "\x83\x41", 932, false}, // trail bytes are not letters
        {"\x83\x41", "\x83\x41", 932, true},
        {"\x83\x41", "\x83", 932, true},      // a lone lead byte agrees with any lead byte
        {"\x84\x50", "\x83", 932, true},
        {"a", "\x83", 932, false},
        {"\xA0", "\xA0", 932, true},           // half-width katakana are single bytes
        {"\xC1", "\xE1", 932, false},          // and never case-folded
        {"\xB1\xC1", "\xB1\xE1", 936, false},  // GBK: one double-byte unit
    };
    for (const Case& c : cases)
        EXPECT_EQ(namePrefixMatches(c.name, c.wanted, c.codePage), c.matches) << c.name << " / " << c.wanted;
    // Pairs are replaced from left to right and the result is not scanned again: two backslashes
    // become one, and three become two.
    EXPECT_EQ(normaliseMemberName("a\\\\b\\\\\\c", 936), "a\\b\\\\c");
    // The view is 10 bytes long, 5 + 1 + 4, and the name ends at the null inside it, so the .png
    // behind it is dropped.
    EXPECT_EQ(normaliseMemberName(std::string_view("a.txt\0.png", 10), 936), "a.txt");
    // 95 5C is one character, so the next 5C is a single separator and both stay.
    EXPECT_EQ(normaliseMemberName("\x95\x5C\\x", 932), "\x95\x5C\\x");
}

} // namespace
