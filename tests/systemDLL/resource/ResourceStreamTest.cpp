// The stream in each of its modes: seek and size rules, writing, counted strings and the
// missing-file prompt.
#include "GameFolder.h"

#include "base/OCException.h"

#include <gtest/gtest.h>

using namespace resource;
using namespace testing_support;

namespace {

// No character occurs twice, so the text read shows the offset it came from: "8" is at 8 and "g"
// at 16. A new text has to keep this and the length of 20, on which the numbers in the tables
// below rest.
const std::string kText = "0123456789abcdefghij"; // 20 bytes

// Opens kText as the stream of the named mode.
void openIn(const std::string& mode, GameFolder& game, ResourceStream& s) {
    // The function returns void because ASSERT macros need that. A failed one leaves this helper
    // only; the calling test goes on.
    if (mode == "plain") {
        game.write("t.bin", kText);
        ASSERT_TRUE(s.open("t.bin"));
        ASSERT_FALSE(s.inArchive());
    } else {
        // The member sits between two others, so reading past it would show their bytes.
        game.write("d.pak", makeArchive(1, {{"before", "BEFORE"}, {"t.bin", kText, mode == "memory"},
                                            {"after", "AFTER"}}));
        ASSERT_TRUE(s.open("t.bin"));
        ASSERT_TRUE(s.inArchive());
        ASSERT_EQ(s.memoryMode(), mode == "memory");
    }
}

// One seek and its outcome in the three modes. An empty next text means that the read after the
// seek returned 0 bytes.
struct SeekCase {
    SeekOrigin origin;
    int64_t offset;
    // Position after reading 5 bytes and seeking, per mode; then the next 3 bytes read.
    int64_t plainPosition, memberPosition, memoryPosition;
    const char *plainNext, *memberNext, *memoryNext;
};

// Each round reads 5 bytes first, so the seek starts at position 5. For End with offset 4, the
// plain file goes to 20 + 4 = 24 and reads nothing, the member goes to 20 - 4 = 16 and reads
// "ghi", and memory mode ignores the seek, stays at 5 and reads "567". With offset -4 the plain
// file and the member change places. A position past the end is accepted; only the read comes back
// empty.
TEST(ResourceStream, SeekFollowsTheRulesOfEachMode) {
    // Memory mode moves only from the start; a member seeks within itself, from the end
    // "size - offset"; a plain file seeks as the C runtime does (from the end: size + offset).
    const SeekCase cases[] = {
        {SeekOrigin::Start, 2, 2, 2, 2, "234", "234", "234"},
        {SeekOrigin::Current, 3, 8, 8, 5, "89a", "89a", "567"},
        {SeekOrigin::End, 4, 24, 16, 5, "", "ghi", "567"},
        {SeekOrigin::End, -4, 16, 24, 5, "ghi", "", "567"},
    };
    for (const SeekCase& c : cases) {
        for (const std::string mode : {"plain", "member", "memory"}) {
            SCOPED_TRACE(mode + " origin " + std::to_string(static_cast<int>(c.origin)) + " offset " +
                         std::to_string(c.offset));
            GameFolder game;
            ResourceStream s;
            openIn(mode, game, s);
            EXPECT_EQ(s.size(), kText.size());
            char five[5];
            ASSERT_EQ(s.read(five, 5), 5u);
            s.seek(c.offset, c.origin);
            int64_t expected = mode == "plain" ? c.plainPosition : mode == "member" ? c.memberPosition : c.memoryPosition;
            EXPECT_EQ(s.position(), expected);
            char three[3];
            size_t n = s.read(three, 3);
            EXPECT_EQ(std::string(three, n), mode == "plain" ? c.plainNext : mode == "member" ? c.memberNext : c.memoryNext);
            EXPECT_EQ(s.size(), kText.size()) << "size never changes with the position";
        }
    }
}

TEST(ResourceStream, ReadsStopAtTheEndOfTheMemberInEveryMode) {
    for (const std::string mode : {"plain", "member", "memory"}) {
        SCOPED_TRACE(mode);
        GameFolder game;
        ResourceStream s;
        openIn(mode, game, s);
        char buffer[64];
        // The buffer of 64 bytes is larger than the 20 of the member, so a read that ran on would
        // return bytes of the neighbouring member or of the archive.
        EXPECT_EQ(s.read(buffer, sizeof buffer), kText.size());
        EXPECT_EQ(s.read(buffer, sizeof buffer), 0u);
        s.seek(15, SeekOrigin::Start);
        EXPECT_EQ(s.readAllAsText().str(), "fghij") << "read-all reads from the position";
        s.seek(-3, SeekOrigin::Start);
        EXPECT_EQ(s.read(buffer, sizeof buffer), 0u) << "a seek before the start reads nothing";
    }
}

TEST(ResourceStream, WriteModeCreatesTheFolderChainAndTruncates) {
    GameFolder game;
    game.write("SAVE/old.dat", "old content that is long");
    ResourceStream s;
    // The lower-case "save" has to match the existing SAVE folder, while "new" and "deeper" are
    // missing and are created by the open.
    ASSERT_TRUE(s.open("save\\new\\deeper\\a.dat", OpenWrite));
    EXPECT_TRUE(std::filesystem::is_directory(game.path() / "SAVE/new/deeper")) << "the existing SAVE is reused";
    s.writeU32(0x01020304);
    s.writeCountedString("text");
    s.writeCountedString("");
    s.close();
    // The length 16 is given because the text holds NUL bytes, at which a plain literal would be
    // cut. It is made up of 4 bytes for the number, low byte first, 4 for the length of "text", 4
    // for its characters and 4 for the zero length of the empty string.
    EXPECT_EQ(game.read("SAVE/new/deeper/a.dat"), std::string("\x04\x03\x02\x01\x04\0\0\0text\0\0\0\0", 16));

    // Opening for writing is enough to empty the file; nothing is written before the close.
    ASSERT_TRUE(s.open("save\\old.dat", OpenWrite));
    s.close();
    EXPECT_EQ(game.read("SAVE/old.dat"), "");

    ASSERT_TRUE(s.open("save\\old.dat", OpenAppend));
    s.write("ab", 2);
    s.close();
    // The second append opens the file anew, so "cd" must land behind the "ab" that is already on
    // disk.
    ASSERT_TRUE(s.open("save\\old.dat", OpenAppend));
    s.write("cd", 2);
    s.close();
    EXPECT_EQ(game.read("SAVE/old.dat"), "abcd");

    ASSERT_TRUE(s.open("save\\new\\deeper\\a.dat"));
    EXPECT_EQ(s.readU32(), 0x01020304u);
    EXPECT_EQ(s.readCountedString().str(), "text");
    EXPECT_EQ(s.readCountedString().str(), "");
}

TEST(ResourceStream, ACountedStringNeverClaimsMoreThanTheStreamHolds) {
    GameFolder game;
    // A length of 0x7FFFFFFF, low byte first, followed by only 3 bytes of text. The literal is
    // split because a, b and c are hex digits and would otherwise be taken into the \x7F escape.
    // The string read is limited to the 3 bytes that are left.
    game.write("c.bin", std::string("\xFF\xFF\xFF\x7F" "abc", 7));
    ResourceStream s;
    ASSERT_TRUE(s.open("c.bin"));
    EXPECT_EQ(s.readCountedString().str(), "abc");
}

TEST(ResourceStream, AShortWriteRaises) {
    GameFolder game;
    game.write("d.pak", makeArchive(1, {{"a.txt", "abc"}}));
    ResourceStream s;
    ASSERT_TRUE(s.open("a.txt")); // a member: the archive is open for reading only
    try {
        s.write("x", 1);
        FAIL() << "no exception";
    } catch (const OCErrorException& e) {
        EXPECT_EQ(e.message().str(), platform::fromUtf8("文件读取失败。"));
    }
}

TEST(ResourceStream, MemoryModeOverGivenBytes) {
    ResourceStream s;
    s.openMemory(bytesOf("hello"), "mem");
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.resolvedName().str(), "mem");
    s.seek(3, SeekOrigin::Start);
    EXPECT_EQ(readAll(s), "lo");
    // The seek to a negative position is accepted and the write is what raises. The last read of
    // this test shows that the buffer was left as it was.
    s.seek(-2, SeekOrigin::Start);
    EXPECT_THROW(s.write("x", 1), OCErrorException) << "nothing is written before the buffer";
    // Writing at 7 into 5 bytes grows the buffer to 8: the gap at 5 and 6 is filled with zeros and
    // "!" goes to 7.
    s.seek(7, SeekOrigin::Start);
    s.write("!", 1);
    s.seek(0, SeekOrigin::Start);
    EXPECT_EQ(readAll(s), std::string("hello\0\0!", 8));
}

struct PromptCase {
    const char* title;
    bool promptOn;
    uint32_t flags;
    // Each failed attempt takes one answer. Retry, Retry, Ignore therefore makes three boxes: one
    // for the first attempt and one for each retry.
    std::deque<platform::Answer> answers;
    bool createOnRetry; // the file appears before the first retry
    bool opens;
    bool raises;
    size_t boxes;
};

TEST(ResourceStream, TheMissingFilePromptAsksAndActsOnTheAnswer) {
    using platform::Answer;
    const PromptCase cases[] = {
        {"prompt off, reading: silent failure", false, OpenRead, {}, false, false, false, 0},
        {"prompt on, Ignore: failure", true, OpenRead, {Answer::Ignore}, false, false, false, 1},
        {"prompt on, Retry finds the file", true, OpenRead, {Answer::Retry}, true, true, false, 1},
        {"prompt on, Retry twice, then Ignore", true, OpenRead, {Answer::Retry, Answer::Retry, Answer::Ignore}, false,
         false, false, 3},
        {"prompt on, Abort raises", true, OpenRead, {Answer::Abort}, false, false, true, 1},
        {"prompt off, writing a folder name still asks", false, OpenWrite, {Answer::Ignore}, false, false, false, 1},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.title);
        GameFolder game;
        std::filesystem::create_directory(game.path() / "taken"); // a folder cannot be written as a file
        setMissingFilePrompt(c.promptOn);
        std::deque<platform::Answer> answers = c.answers;
        // Once its queue is empty this handler answers Ignore, so a stream that asks too often
        // still comes to an end and the surplus shows in the count of boxes.
        MessageBoxScript boxes(answers);
        if (c.createOnRetry)
            platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
                boxes.asked.push_back(r);
                game.write("missing.txt", "now here");
                return platform::Answer::Retry;
            });
        const std::string name = c.flags == OpenWrite ? "taken" : "missing.txt";
        ResourceStream s;
        bool opened = false;
        bool raised = false;
        try {
            opened = s.open(name, c.flags);
        } catch (const OCErrorException& e) {
            raised = true;
            // After Abort the exception names the file as it was asked for, while the box names
            // the full path. The exception text is in code-page bytes and needs fromUtf8; the box
            // text is compared with UTF-8 directly.
            EXPECT_EQ(e.message().str(), platform::fromUtf8("  文件夹 missing.txt 无法打开。"));
        }
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(raised, c.raises);
        ASSERT_EQ(boxes.asked.size(), c.boxes);
        // The expected path is built from current_path() because the system reports the working
        // directory with symbolic links resolved, which can differ from game.path().
        if (!boxes.asked.empty()) {
            // The box names the full path where the file was looked for.
            EXPECT_EQ(boxes.asked[0].text, "  文件夹 " + (std::filesystem::current_path() / name).string() + " 打开失败。");
            EXPECT_EQ(boxes.asked[0].caption, "文件夹出错");
            EXPECT_EQ(boxes.asked[0].style, platform::mb::AbortRetryIgnore | platform::mb::Topmost);
        }
    }
}

TEST(ResourceStream, ANameIsCutAtItsFirstNulByte) {
    GameFolder game;
    game.write("a.txt", "a");
    ResourceStream s;
    // The name stops after 5 of the 11 bytes. Here a.txt exists but stands behind the NUL, so
    // finding it would mean that the tail was used.
    EXPECT_FALSE(s.open(std::string_view("b.txt\0a.txt", 11)));
    ASSERT_TRUE(s.open(std::string_view("a.txt\0b.txt", 11)));
    EXPECT_EQ(s.resolvedName().str(), "a.txt");
}

} // namespace
