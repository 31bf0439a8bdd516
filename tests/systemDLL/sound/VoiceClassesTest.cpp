// The voice sections of game.ini: the class table and the test voices.
#include "platform/CodePage.h"
#include "sound/VoiceClasses.h"

#include <gtest/gtest.h>

namespace {

// UTF-8 text with "\n" line ends to the game's bytes with the given line end.
std::string iniBytes(std::string_view utf8, std::string_view lineEnd, int codePage) {
    std::string out;
    for (char c : utf8)
        out += c == '\n' ? std::string(lineEnd) : std::string(1, c);
    return platform::fromUtf8(out, codePage);
}

struct Entry {
    std::string name; // UTF-8
    bool enabled;
};

std::vector<Entry> entries(const sound::VoiceClassTable& table, int codePage) {
    std::vector<Entry> out;
    for (const sound::VoiceClass& c : table.classes)
        out.push_back({platform::toUtf8(c.name.view(), codePage), c.enabled});
    return out;
}

bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.enabled == b.enabled; }

} // namespace

TEST(VoiceClasses, TableAndTestVoicesFromTheirSections) {
    const char* ini = "name=outside any section\n"
                      "[設定]\n"
                      "A=1\n"
                      "[音声]\n"
                      "'春香=1\n"
                      "\n"
                      "春香\t1\n"
                      "千早 = 0\n"
                      "雪歩 1 extra\n"
                      "真\\t1\n"
                      "その他=2\n"
                      "律子\n"
                      "[テスト音声]\n"
                      "test01\tcomment\n"
                      "'test02\n"
                      "test03=x y\n"
                      "[音声2]\n"
                      "亜美=1\n";
    for (std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        platform::setAnsiCodePage(936);
        const sound::VoiceClassTable table = sound::readVoiceClasses("\r\n\n" + iniBytes(ini, lineEnd, 936));
        const std::vector<Entry> expected{{"春香", true}, {"千早", false}, {"雪歩", true},
                                          {"真", true},   {"その他", false}, {"律子", false}};
        EXPECT_EQ(entries(table, 936), expected);
        ASSERT_EQ(table.testVoices.size(), 2u);
        EXPECT_EQ(table.testVoices[0], "test01");
        EXPECT_EQ(table.testVoices[1], "test03=x"); // test lines split at tabs and spaces only
    }
}

TEST(VoiceClasses, EscapesNeverSplitADoubleByteCharacter) {
    // In Shift-JIS "表" is 95 5C: its trail byte is a backslash, and "表n" is no "\n".
    platform::setAnsiCodePage(932);
    const sound::VoiceClassTable table =
        sound::readVoiceClasses(iniBytes("[音声]\n表n\t1\na\\nb=1\nc\\0d=1\n", "\r\n", 932));
    // "\n" becomes a line feed, which is no separator; "\0" goes.
    const std::vector<Entry> expected{{"表n", true}, {"a\nb", true}, {"cd", true}};
    EXPECT_EQ(entries(table, 932), expected);
    platform::setAnsiCodePage(936);
}

TEST(VoiceClasses, PlayableIndexFallsBackToOther) {
    platform::setAnsiCodePage(936);
    const sound::VoiceClassTable withOther = sound::readVoiceClasses(iniBytes("[音声]\nA=1\nB=0\nその他=1\n", "\r\n", 936));
    const sound::VoiceClassTable otherOff = sound::readVoiceClasses(iniBytes("[音声]\nA=1\nその他=0\n", "\r\n", 936));
    const sound::VoiceClassTable none;
    struct Case {
        const sound::VoiceClassTable& table;
        const char* name;
        int32_t index;
    };
    const Case cases[] = {
        {withOther, "A", 0}, {withOther, "B", -1}, {withOther, "Z", 2}, {withOther, "a", 2},
        {otherOff, "A", 0},  {otherOff, "Z", -1},  {none, "A", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table.playableIndex(c.name), c.index) << c.name;
}
