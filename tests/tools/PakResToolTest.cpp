// vntool pak and res as users script them: the program is run and its output read.
#include "ToolRun.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace testing_support;
using resource::setU32;
using namespace tooltest;

namespace {

// Splits tab-separated output into rows of fields. Empty fields between tabs are kept, but an
// empty field after the last tab is dropped: "a\t\tb\t" gives "a", "" and "b". An empty line still
// counts as a row.
std::vector<std::vector<std::string>> rows(const std::string& out) {
    std::vector<std::vector<std::string>> table;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        table.push_back(fields);
    }
    return table;
}

// The 43 characters of this text appear as "size\t43" in an expected line below, so text, length
// and digest have to change together.
const std::string kFox = "The quick brown fox jumps over the lazy dog";
// The digests are written out and not computed here, so the tool's hashing is checked against
// independent values.
const std::string kFoxMd5 = "9e107d9d372bb6826bd81d3542a419d6";
const std::string kMillionA(1000000, 'a');
const std::string kMillionAMd5 = "7707d6ae4e027c70eea2a935c2296f21";

// Packs the same three files with different options, then reads the archive back through both list
// and resolve. The files cover a short text, a large one that compresses well and an empty one.
TEST(PakTool, CreatedArchivesListAndResolveInEveryVersion) {
    struct Case {
        std::vector<std::string> options;
        int compressed;
    };
    // The row without options expects 0, so compression happens only on request. The two
    // compressed rows give their options in opposite order, as neither order may matter.
    const Case cases[] = {{{"--version", "0"}, 0}, {{}, 0}, {{"--version", "1", "--compress"}, 1},
                          {{"--version", "2"}, 0}, {{"--compress", "--version", "2"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        GameFolder game;
        game.write("src/cg/bg01.png", kFox);
        game.write("src/Sound/A.ogg", kMillionA);
        game.write("src/empty.txt", "");
        std::vector<std::string> words{"pak", "create"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        // With src as the root, names are stored relative to it: cg\bg01.png and not
        // src\cg\bg01.png.
        words.insert(words.end(), {"out.pak", "--root", "src", "src"});
        ToolRun created = vntool(words);
        ASSERT_EQ(created.exit, 0) << created.err;

        ToolRun listed = vntool({"pak", "list", "out.pak"});
        ASSERT_EQ(listed.exit, 0) << listed.err;
        auto table = rows(listed.out);
        ASSERT_EQ(table.size(), 3u);
        // Folders expand in enumeration order: cg, empty.txt, Sound.
        const std::vector<std::pair<std::string, size_t>> expected = {
            {"cg\\bg01.png", kFox.size()}, {"empty.txt", 0}, {"Sound\\A.ogg", kMillionA.size()}};
        // The fields checked are the index (0), the name (1), the size (3), the compressed flag
        // (4) and the stored size (5).
        for (size_t i = 0; i < table.size(); ++i) {
            ASSERT_EQ(table[i].size(), 6u);
            EXPECT_EQ(table[i][0], std::to_string(i));
            EXPECT_EQ(table[i][1], expected[i].first);
            EXPECT_EQ(table[i][3], std::to_string(expected[i].second));
            EXPECT_EQ(table[i][4], std::to_string(c.compressed));
            // Compression may make small data larger: the empty file still needs a few stored
            // bytes, and the margin allows it up to 15. Without compression the stored size must
            // equal the size.
            if (c.compressed)
                EXPECT_LT(std::stoul(table[i][5]), expected[i].second + 16);
            else
                EXPECT_EQ(table[i][5], table[i][3]);
        }

        // The request differs in case and leaves the extension open; the answer gives the name as
        // stored. On disk the file lies under src, so this name can be served only by the archive.
        ToolRun fox = vntool({"res", "resolve", "CG\\BG01.*"});
        ASSERT_EQ(fox.exit, 0) << fox.err;
        EXPECT_EQ(fox.out, "resolved\tcg\\bg01.png\tarchive\t1\tcompressed\t" + std::to_string(c.compressed) +
                               "\tsize\t43\tmd5\t" + kFoxMd5 + "\tpak\tout.pak\n");
        ToolRun a = vntool({"res", "resolve", "sound\\a.ogg"});
        EXPECT_EQ(a.out, "resolved\tSound\\A.ogg\tarchive\t1\tcompressed\t" + std::to_string(c.compressed) +
                             "\tsize\t1000000\tmd5\t" + kMillionAMd5 + "\tpak\tout.pak\n");
        ToolRun empty = vntool({"res", "resolve", "empty.txt"});
        // Field 9 is the value after "md5": resolved, name, then pairs for archive, compressed,
        // size and md5. The value is the digest of empty input.
        EXPECT_EQ(rows(empty.out).at(0).at(9), "d41d8cd98f00b204e9800998ecf8427e");
    }
}

// Mixes good members with names that climb out of the target folder, start at a root or name a
// drive. One refusal makes the exit status 1, but the good members must still be written.
TEST(PakTool, ExtractRestoresEveryMemberAndRefusesNamesThatLeaveTheFolder) {
    GameFolder game;
    game.write("evil.pak", makeArchive(1, {{"cg\\ok.png", kFox, true},
                                          {"..\\escape.txt", "no"},
                                          {"\\absolute.txt", "no"},
                                          {"C:\\drive.txt", "no"},
                                          {"a\\..\\..\\up.txt", "no"},
                                          {"a/../../slash.txt", "no"},
                                          {"deep\\.\\er\\file.bin", kMillionA},
                                          // 0x81 leads a character in 936, but "/" ends no
                                          // character: the converted name has a ".." of its own.
                                          {"\x81/../hidden.txt", "no"},
                                          {"cg\\ok.png", "second of the name"}}));
    ToolRun r = vntool({"pak", "extract", "evil.pak", "out"});
    EXPECT_EQ(r.exit, 1);
    // The archive holds this name twice. Finding the first content shows that the later member did
    // not overwrite it.
    EXPECT_EQ(game.read("out/cg/ok.png"), kFox);
    EXPECT_EQ(game.read("out/deep/er/file.bin"), kMillionA);
    for (const char* refused : {"..\\escape.txt", "\\absolute.txt", "C:\\drive.txt", "a\\..\\..\\up.txt",
                                "a/../../slash.txt"})
        EXPECT_NE(r.err.find(std::string(refused) + ") would leave out: refused"), std::string::npos) << refused;
    EXPECT_NE(r.err.find("(\\x81/../hidden.txt) would leave out: refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("repeats an earlier name"), std::string::npos);
    // The count covers the whole game folder and not just out, because ..\escape.txt taken
    // literally would land beside out.
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(game.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "evil.pak and the two good members, nothing else anywhere";
}

TEST(PakTool, ExtractWritesAMemberWhoseStreamEndsEarlyAsTheEngineReadsIt) {
    GameFolder game;
    // One compressed member recorded as 8 bytes whose stream gives only "abc".
    const std::vector<uint8_t> stream = resource::deflateBytes(bytesOf("abc"));
    // An index entry is the length of the name, the name and five numbers, the last being the
    // stored length. Here that makes 4 + 5 + 20 = 29 bytes before compression.
    std::vector<uint8_t> index;
    resource::putU32(index, 5);
    index.insert(index.end(), {'s', '.', 'b', 'i', 'n'});
    for (uint32_t v : {0u, 8u, 8u, 1u, static_cast<uint32_t>(stream.size())})
        resource::putU32(index, v);
    const std::vector<uint8_t> storedIndex = resource::deflateBytes(index);
    std::vector<uint8_t> archive;
    // The header is four numbers: version, entry count, index size and stored index size. The
    // compressed index follows it directly and the member data comes after that, so the order of
    // these insertions is the file format.
    for (uint32_t v : {1u, 1u, static_cast<uint32_t>(index.size()), static_cast<uint32_t>(storedIndex.size())})
        resource::putU32(archive, v);
    archive.insert(archive.end(), storedIndex.begin(), storedIndex.end());
    archive.insert(archive.end(), stream.begin(), stream.end());
    game.write("short.pak", archive);
    ToolRun r = vntool({"pak", "extract", "short.pak", "out"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The three bytes from the stream are filled up with zeros to the recorded 8, and the exit
    // status stays 0. The length is given so that the zeros are part of the comparison.
    EXPECT_EQ(game.read("out/s.bin"), std::string("abc\0\0\0\0\0", 8));
}

TEST(PakTool, ExtractSplitsNamesWhereTheCodePageDoes) {
    GameFolder game;
    platform::setAnsiCodePage(932);
    // The second byte of 表 is 0x5C, a backslash only outside a character.
    const std::string table = platform::fromUtf8("背景\\表.png", 932);
    game.write("jp.pak", makeArchive(1, {{table, kFox}, {"\x81\xFF\\x.bin", "odd"}}));
    ToolRun r = vntool({"--codepage", "932", "pak", "extract", "jp.pak", "out"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Splitting at every 0x5C byte would cut 表 in half and create another folder, so the file
    // would not be found under this path.
    EXPECT_EQ(game.read("out/背景/表.png"), kFox);
    EXPECT_EQ(game.read("out/\\x81\\xFF/x.bin"), "odd") << "bytes that do not convert name a folder as \\xNN";
}

TEST(PakTool, DamagedArchivesExitWithOne) {
    GameFolder game;
    std::vector<uint8_t> good = makeArchive(1, {{"a.txt", "a"}, {"b.txt", "b"}});
    // Each copy has one header number changed: the version at offset 0, the entry count at 4 or
    // the index size at 8. The rest stays valid, so each message can be traced to one cause.
    std::vector<uint8_t> v3 = good;
    setU32(v3, 0, 3);
    std::vector<uint8_t> many = good;
    setU32(many, 4, 1000);
    std::vector<uint8_t> badIndex = good;
    setU32(badIndex, 8, 7);
    game.write("v3.pak", v3);
    game.write("many.pak", many);
    game.write("bad.pak", badIndex);
    game.write("past.pak", makeArchive(0, {{"a.txt", std::string(100, 'x')}}));
    // The cut leaves the index readable but not the 100 bytes of the member, so list still prints
    // its row and then fails.
    std::filesystem::resize_file(game.path() / "past.pak", 60);
    std::filesystem::create_directory(game.path() / "dir.pak");
    struct Case {
        const char* archive;
        size_t lines;
        const char* message;
    };
    // The number is how many rows must still be printed. many.pak claims 1000 entries and yields
    // the 2 that exist, although the exit status is 1 as for the others.
    const Case cases[] = {
        {"v3.pak", 0, "is not a package archive"},
        {"many.pak", 2, "the index holds 2 of the 1000 entries"},
        {"bad.pak", 0, "the index does not inflate"},
        {"past.pak", 1, "members past the end of the file: 1"},
        {"dir.pak", 0, "is not a file"},
        {"absent.pak", 0, "cannot open"},
    };
    for (const Case& c : cases) {
        ToolRun r = vntool({"pak", "list", c.archive});
        EXPECT_EQ(r.exit, 1) << c.archive;
        EXPECT_EQ(rows(r.out).size(), c.lines) << c.archive;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.archive << ": " << r.err;
    }
    ToolRun e = vntool({"pak", "extract", "past.pak", "out"});
    EXPECT_EQ(e.exit, 1);
    EXPECT_NE(e.err.find("lies past the end of the archive"), std::string::npos);
}

// Status 1 is for files that cannot be packed, because they lie outside the root or do not exist;
// status 2 is for options that are not accepted, such as compression with version 0.
TEST(PakTool, CreateRefusesWhatItCannotStore) {
    GameFolder game;
    game.write("inside/a.txt", "a");
    game.write("outside.txt", "o");
    EXPECT_EQ(vntool({"pak", "create", "x.pak", "--root", "inside", "outside.txt"}).exit, 1);
    EXPECT_EQ(vntool({"pak", "create", "--version", "0", "--compress", "x.pak", "inside"}).exit, 2);
    EXPECT_EQ(vntool({"pak", "create", "--version", "3", "x.pak", "inside"}).exit, 2);
    EXPECT_EQ(vntool({"pak", "create", "x.pak", "missing"}).exit, 1);
    // Checked after all four refusals, so none of them may leave a file behind. A leftover would
    // also be packed by the next command and spoil its count of two members.
    EXPECT_FALSE(std::filesystem::exists(game.path() / "x.pak"));
    // The archive being written is never a member of itself.
    ASSERT_EQ(vntool({"pak", "create", "self.pak", "."}).exit, 0);
    EXPECT_EQ(rows(vntool({"pak", "list", "self.pak"}).out).size(), 2u);
}

TEST(ResTool, NamesAreShownInUtf8WhateverTheCodePage) {
    GameFolder game;
    platform::setAnsiCodePage(932);
    const std::string name = platform::fromUtf8("背景\\表.png", 932);
    game.write("jp.pak", makeArchive(2, {{name, kFox}, {"\x81\xFF.bin", "bad"}}));
    // The name is typed in UTF-8 and has to be converted to code page 932 before it can match the
    // stored bytes.
    ToolRun r = vntool({"--codepage", "932", "res", "resolve", "背景\\表.*"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(rows(r.out).at(0).at(1), "背景\\表.png");
    ToolRun listed = vntool({"--codepage", "932", "pak", "list", "jp.pak"});
    EXPECT_EQ(rows(listed.out).at(1).at(1), "\\x81\\xFF.bin") << "bytes that do not convert";
    ToolRun other = vntool({"--game", game.path().string(), "--codepage", "936", "res", "resolve", "背景\\表.*"});
    EXPECT_EQ(other.exit, 1) << "the same bytes mean other characters in 936";
}

TEST(ResTool, CandidatesAndDataFoldersFromTheMountTable) {
    GameFolder game;
    // Imitates a line of the system's mount table, with a folder of the game standing in as the
    // mount point of a disc, so no real drive is needed.
    game.write("mounts", "/dev/sr0 " + game.path().string() + "/cd iso9660 ro 0 0\n");
    // se_2 is stored before se_1 so that the expected output shows archive order and not sorted
    // order.
    game.write("cd/data/x.pak", makeArchive(1, {{"sound\\se_2.ogg", "2"}, {"sound\\se_1.ogg", "1"}}));
    game.write("sound/bgm.ogg", "bgm");
    ToolRun none = vntool({"res", "candidates", "sound\\se_*"});
    EXPECT_EQ(none.exit, 1);
    EXPECT_EQ(none.out, "");
    // The data path is looked for below the mount point, which leads to cd/data and the archive in
    // it. The run before, without these options, finds nothing.
    ToolRun found = vntool({"res", "candidates", "--mounts", "mounts", "--data-path", "data", "sound\\se_*"});
    EXPECT_EQ(found.exit, 0) << found.err;
    EXPECT_EQ(found.out, "sound\\se_2.ogg\nsound\\se_1.ogg\n");
    // For a file on disk the folder is given back as it was typed, SOUND, followed by the file's
    // own name.
    ToolRun disk = vntool({"res", "candidates", "SOUND\\*"});
    EXPECT_EQ(disk.out, "SOUND\\bgm.ogg\n");
    // Here the folder is named directly, so neither a mount table nor a data path is needed.
    ToolRun viaFolder = vntool({"res", "resolve", "--data-folder", game.path().string() + "/cd/data", "sound\\se_1.ogg"});
    EXPECT_EQ(rows(viaFolder.out).at(0).at(1), "sound\\se_1.ogg");
    ToolRun missing = vntool({"res", "resolve", "sound\\se_1.ogg"});
    EXPECT_EQ(missing.exit, 1) << "no prompt, no data folders: nothing opens";
    EXPECT_NE(missing.err.find("nothing opens"), std::string::npos);
}

} // namespace

namespace {

TEST(ResTool, ResolveNamesTheArchiveThatServedAMember) {
    GameFolder game;
    // Both archives hold cg\x.png, and b.pak is written first, so order of creation cannot be what
    // makes A.pak win.
    game.write("b.pak", makeArchive(1, {{"cg\\x.png", "from b"}, {"cg\\only_b.png", "b"}}));
    game.write("A.pak", makeArchive(0, {{"cg\\x.png", "from A"}}));
    game.write("cd/data/d.pak", makeArchive(2, {{"se\\far.ogg", "far"}}));
    game.write("cg/plain.png", "plain");
    struct Case {
        std::vector<std::string> words;
        std::string resolved, archive;
    };
    // Archives in the game folder are reported by bare name, one from a data folder by its full
    // path.
    const Case cases[] = {
        {{"cg\\x.png"}, "cg\\x.png", "A.pak"}, // A.pak before b.pak, without regard to case
        {{"cg\\only_b.*"}, "cg\\only_b.png", "b.pak"},
        {{"cg\\plain.*"}, "cg\\plain.png", ""}, // a plain file comes from no archive
        {{"--data-folder", game.path().string() + "/cd/data", "se\\far.ogg"}, "se\\far.ogg",
         (game.path() / "cd/data/d.pak").string()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"res", "resolve"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ToolRun r = vntool(words);
        ASSERT_EQ(r.exit, 0) << c.resolved << r.err;
        const auto row = rows(r.out).at(0);
        // A plain file has nothing after the "pak" label, so its row ends at 11 fields; an archive
        // name makes the twelfth.
        ASSERT_EQ(row.size(), c.archive.empty() ? 11u : 12u) << r.out;
        EXPECT_EQ(row[1], c.resolved);
        EXPECT_EQ(row[10], "pak");
        // Field 11 is read only when an archive is expected, since the row of a plain file has no
        // such element.
        EXPECT_EQ(c.archive.empty() ? std::string() : row[11], c.archive) << c.resolved;
    }
}

} // namespace
