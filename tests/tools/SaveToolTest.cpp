// vntool save dump: the system data files and a slot's state file as JSON, a damaged one
// with its offset; vntool save list: the slots of the save folder.
#include "ToolRun.h"
#include "runtime/SlotFile.h"
#include "runtime/SystemData.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <utime.h>

using namespace testing_support;
using namespace tooltest;

namespace {

// Builds save files in a temporary game folder, runs vntool on them as a separate process and
// compares its exit status, standard output and standard error. The dump tests get their bytes
// from the runtime's own writers, so writer and dumper must agree on each layout; damage is made
// by cutting such bytes short. Slot tests share one filled slot, written at different versions.
// The list test instead depends on file names, modification times, the current folder and the TZ
// variable, which the child process inherits.
void put(GameFolder& game, const std::string& name, const std::vector<uint8_t>& bytes) {
    game.write(name, std::string(bytes.begin(), bytes.end()));
}

// Covers the three system files. The first dump is searched for selected parts, since most of its
// fields keep their defaults; the two short ones are compared whole, which also fixes field order
// and the closing line feed.
TEST(SaveTool, DumpsEachFileWithTheFieldsOfItsLayout) {
    GameFolder game;
    runtime::SaveDat d;
    d.globals = {{"g", "say \"hi\"\r\n"}};
    // Two separate fields: 99 appears only in the first, while the second holds a different slot,
    // so a dump that mixed them up would fail.
    d.lastSavedSlot = 99;
    d.lastSavedSlotNot99 = 2;
    d.customColours.fill(0xFF);
    d.voiceSwitches = {1, 0};
    put(game, "SAVE/save.dat", runtime::writeSaveDat(d));
    // The name is upper case on disk, yet the dump is expected to report it as sys01.dat. The
    // flags 1, 0, 1 come out as the string "101", not as an array.
    put(game, "SAVE/SYS01.DAT", runtime::writeReadFlagFile({{"script\\a.txt", {1, 0, 1}}}));
    put(game, "SAVE/sys02.dat", runtime::writeSeenPictureFile({"hero\\smile"}));

    const ToolRun saveDat = vntool({"save", "dump", "SAVE/save.dat"});
    ASSERT_EQ(saveDat.exit, 0) << saveDat.err;
    for (const char* part : {"\"file\": \"save.dat\"", "\"version\": 4", "\"last saved slot\": 99",
                             "\"last saved slot other than 99\": 2", "\"global variable count\": 1",
                             "{\"name\": \"g\", \"value\": \"say \\\"hi\\\"\\u000d\\u000a\"}",
                             "\"custom colours\": [255, 255", "\"music volume\": 80",
                             "\"voice switch count\": 2", "\"voice switches\": [1, 0]"})
        EXPECT_NE(saveDat.out.find(part), std::string::npos) << part << "\n" << saveDat.out;

    const ToolRun sys01 = vntool({"save", "dump", "SAVE/SYS01.DAT"});
    ASSERT_EQ(sys01.exit, 0) << sys01.err;
    EXPECT_EQ(sys01.out, "{\"file\": \"sys01.dat\", \"version\": 1, \"entry count\": 1, \"entries\": "
                         "[{\"file name\": \"script\\\\a.txt\", \"flag count\": 3, \"flags\": \"101\"}]}\n");
    const ToolRun sys02 = vntool({"save", "dump", "SAVE/sys02.dat"});
    ASSERT_EQ(sys02.exit, 0) << sys02.err;
    EXPECT_EQ(sys02.out, "{\"file\": \"sys02.dat\", \"version\": 1, \"name count\": 1, \"names\": [\"hero\\\\smile\"]}\n");
}

TEST(SaveTool, ADamagedFileExitsWithOneAndTheOffset) {
    GameFolder game;
    std::vector<uint8_t> bytes = runtime::writeSeenPictureFile({"bg", "ev"});
    // Dropping one byte cuts the last name short. Version (4 bytes), name count (4) and "bg" with
    // its own count (4 + 2) end at 14, so "ev" starts there. The reported offset is the start of
    // the item that failed, not the end of the file.
    bytes.resize(bytes.size() - 1);
    put(game, "sys02.dat", bytes);
    const ToolRun r = vntool({"save", "dump", "sys02.dat"});
    EXPECT_EQ(r.exit, 1);
    // What was read before the break is still printed: "bg" is listed and "ev" is not.
    EXPECT_NE(r.out.find("\"names\": [\"bg\"], \"damaged at offset\": 14"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("reading failed at offset 14"), std::string::npos) << r.err;
    // Names that fit no known save file end with status 2, distinct from the 1 of a damaged file:
    // one digit instead of two, letters for the number, or another extension. None of these files
    // is created.
    for (const char* other : {"save5.dat", "saveAB.dat", "save05.txt", "comm05.txt"})
        EXPECT_EQ(vntool({"save", "dump", other}).exit, 2) << other;
}

// A slot saved at a choice, with Shift-JIS text.
void fillSlot(runtime::SlotFile& s, uint32_t version) {
    // Every field below is set whatever the version; which of them reach the dump depends on this
    // number, and the version cases rely on that.
    s.version = version;
    s.scriptName = "script\\\x82\xa0.txt"; // script\あ.txt
    s.position = 42;
    text::ChoiceRecord c;
    c.href = "b.txt";
    c.text = "\x82\xa2"; // い
    c.disabled = 1;
    // Shows up in the dump as kind 65535.
    c.kind = text::TextChoiceRecordKind;
    c.pushse = "push";
    c.onse = "on";
    s.choices = {c};
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 1
    // would join \x8e. The value is 1 + 2 + 1 + 2 = 6 bytes, which the damage offsets below count
    // on.
    s.workVariables = {{"DATE", "4\x8c\x8e" "1\x93\xfa"}}; // 4月1日
    s.scene.background.name = "bg01";
    s.scene.background.x = 12;
    s.scene.background.y = -3;
    s.scene.background.reverse = true;
    s.scene.bustups[1].name = "hero";
    s.scene.bustups[1].present = true;
    // Index 4 is the last face, as 5 is the last layer, 9 the last box and 3 the last sound
    // effect. The expected texts run over the closing bracket into the next field, so they also
    // pin the array sizes.
    s.scene.faces[4].box = 6;
    s.scene.layers[5].name = "#FF0000";
    s.scene.layers[5].opacity = 30;
    s.messageFont = "font";
    s.messageWindow.current = 2;
    s.messageWindow.boxes[2].pageText = "line\r\nnext";
    s.messageWindow.boxes[2].linksShown = 1;
    s.messageWindow.boxes[9].frameLayer = 149;
    // Expected in the dump of version 9 and absent from that of version 17.
    s.messageWindow.boxes[0].oldTexts = {"old"};
    s.messageWindow.history = {"h1", "h2"};
    s.sound.music = {"theme", true, 0x100, "2", 1};
    s.sound.effects[3] = {"rain", 1, "3", 2, 70, 0};
    s.menuMask = 5;
    s.discName = "DISC1";
    s.autoAdvance = 1;
}

// Runs the same slot through two layouts. Version 17 must show the newer fields and no old texts;
// version 9 must show the old texts and none of the fields listed as absent.
TEST(SaveTool, DumpsASlotFileWithTheFieldsOfItsVersion) {
    struct Case {
        uint32_t version;
        // Substrings of the dump. For version 17 the first begins at the opening brace and the
        // last ends with the line feed, so nothing may precede or follow the object.
        std::vector<std::string> present, absent;
    } cases[] = {
        {17,
         {"{\"file\": \"save03.dat\", \"version\": 17, \"script file name\": \"script\\\\\u3042.txt\", "
          "\"position\": 42, \"pending choice count\": 1, \"choice records\": [{\"href\": \"b.txt\", "
          "\"text\": \"\u3044\", \"disabled\": true, \"kind\": 65535, \"pushse\": \"push\", \"onse\": \"on\"}], "
          "\"work variable count\": 1, \"work variables\": [{\"name\": \"DATE\", \"value\": \"4\u67081\u65e5\"}], "
          "\"background layer record\": {\"name\": \"bg01\", \"position\": [12, -3], \"zoom\": 100, "
          "\"zoomtype\": 0, \"shade\": 0, \"opacity\": 100, \"reverse\": true}, \"character slot records\": [{",
          "{\"name\": \"hero\", \"body\": \"\", \"face\": \"\", \"front\": \"\", \"mode\": \"\", "
          "\"position name\": \"\", \"composed\": true, \"present\": true, \"position\": [0, 0]",
          "\"message box number\": 6, \"position\": [0, 0], \"shade\": 0, \"reverse\": false}], \"overlay records\"",
          "{\"name\": \"#FF0000\", \"position\": [0, 0], \"zoom\": 100, \"zoomtype\": 0, \"shade\": 0, "
          "\"opacity\": 30, \"reverse\": false}], \"message font name\": \"font\", \"message window state\": "
          "{\"current box\": 2, \"boxes\": [{\"page text\": \"\"",
          "{\"page text\": \"line\\u000d\\u000anext\", \"text area\": [0, 0, 0, 0], \"links shown\": true, "
          "\"links enabled\": false, \"new page pending\": false, \"frame picture name\": \"\", "
          "\"box rectangle\": [0, 0, 0, 0], \"margins\": [0, 0, 0, 0], \"frametop\": 0, \"frameleft\": 0, "
          "\"text layer id\": 0, \"frame layer id\": 0}",
          "\"frame layer id\": 149}], \"history count\": 2, \"history\": [\"h1\", \"h2\"]}, \"sound state\": "
          "{\"music\": {\"name\": \"theme\", \"loop\": true, \"effect flags\": 256, \"repeat counts\": \"2\", "
          "\"start segment\": 1}, \"effect slots\": [{\"name\": \"\"",
          "{\"name\": \"rain\", \"play flags\": 1, \"repeat counts\": \"3\", \"start segment\": 2, \"level\": 70, "
          "\"voice class\": 0}]}, \"menu mask\": 5, \"current disc name\": \"DISC1\", \"reserved\": 0, "
          "\"automatic text advance\": true, \"reserved words\": [0, 0, 0]}\n"},
         {"old text", "damaged"}},
        {9,
         {"\"version\": 9,", "\"shade\": 0, \"opacity\": 100}, \"character slot records\"",
          "\"old text count\": 1, \"old texts\": [\"old\"]",
          "\"music\": {\"name\": \"theme\", \"loop\": true, \"effect flags\": 256}",
          "{\"name\": \"rain\", \"play flags\": 1}]}, \"current disc name\": \"DISC1\""},
         {"reverse", "message box number", "links shown", "menu mask", "repeat counts", "level", "voice class"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        GameFolder game;
        runtime::SlotFile slot;
        fillSlot(slot, c.version);
        put(game, "SAVE/Save03.DAT", runtime::writeSlotFile(slot));
        // The code page must be given: the slot's text is Shift-JIS, the default is 936, and the
        // expected output is UTF-8.
        const ToolRun r = vntool({"--codepage", "932", "save", "dump", "SAVE/Save03.DAT"});
        ASSERT_EQ(r.exit, 0) << r.err;
        for (const std::string& part : c.present)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
        for (const std::string& part : c.absent)
            EXPECT_EQ(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

TEST(SaveTool, ADamagedSlotFileShowsWhatReadAndWhereItBroke) {
    GameFolder game;
    runtime::SlotFile slot;
    fillSlot(slot, 17);
    const std::vector<uint8_t> full = runtime::writeSlotFile(slot);
    runtime::SlotFile header;
    // Reading the intact file's header gives the offset where the scene begins, so the cuts below
    // follow the header's length instead of fixed numbers.
    const size_t headerEnd = runtime::readSlotHeader(full, header).offset;
    struct Case {
        // Bytes kept from the start of the intact file.
        size_t keep;
        size_t offset;
        // Whether the header was read whole, so that its work variable appears in the dump. A cut
        // at headerEnd - 1 loses one byte of the value, and the offset points 4 + 6 = 10 bytes
        // before the header's end, at the value's count.
        bool header;
    } cases[] = {
        {full.size() - 2, full.size() - 4, true}, // the last reserved word
        {headerEnd + 2, headerEnd, true},         // the background's name
        {headerEnd - 1, headerEnd - 10, false},   // the work variable's value (6 bytes)
        {6, 4, false},                            // the script name's count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        put(game, "save99.dat", std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(c.keep)));
        // No code page is given here, so the text is read as 936; the checks below look only at
        // ASCII parts.
        const ToolRun r = vntool({"save", "dump", "save99.dat"});
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.out.find("\"damaged at offset\": " + std::to_string(c.offset) + "}"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("reading failed at offset " + std::to_string(c.offset)), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("\"work variables\": [{\"name\": \"DATE\"") != std::string::npos, c.header) << r.out;
        // Holds for all the cuts, even the one in the last reserved word: past the header, a slot
        // file that breaks anywhere shows none of its scene.
        EXPECT_EQ(r.out.find("background layer record"), std::string::npos) << r.out;
    }
    // Version 8 is refused right after the 4-byte version field, hence offset 4, although the file
    // itself is complete. Version 9 is accepted above.
    fillSlot(slot, 8);
    put(game, "save00.dat", runtime::writeSlotFile(slot));
    const ToolRun old = vntool({"save", "dump", "save00.dat"});
    EXPECT_EQ(old.exit, 1);
    EXPECT_EQ(old.out, "{\"file\": \"save00.dat\", \"version\": 8, \"damaged at offset\": 4}\n");
}

// Sets a file's modification time to the given UTC time.
void touch(const std::filesystem::path& file, int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const utimbuf times{::timegm(&t), ::timegm(&t)};
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(::utime(file.c_str(), &times), 0) << file;
}

TEST(SaveTool, ListsTheSlotsWhoseThumbnailExists) {
    // The times below are shown in local time.
    const char* zone = std::getenv("TZ");
    // Copied because the setenv call below may invalidate the pointer. Afterwards zone serves only
    // to tell an unset variable from an empty one.
    const std::string previousZone = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    GameFolder top;
    const std::filesystem::path dir = top.path() / "game";
    top.write("game/game.ini", "[\x90\xdd\x92\xe8]\nname=test\n"); // [設定] in Shift-JIS
    runtime::SlotFile slot;
    fillSlot(slot, 17);
    const std::string save = "game/save/"; // the folder in another letter case is the engine's too
    // The listing needs the thumbnail only to exist; these three letters are no picture.
    top.write(save + "save00", "png");
    top.write(save + "comm00.txt", "\x83\x52\x83\x81\x83\x93\x83\x67\r\nline"); // コメント
    top.write(save + "save00.dat", runtime::writeSlotFile(slot));
    // Listed in spite of its upper-case name, with the comment and date columns left empty.
    top.write(save + "SAVE05", "png"); // thumbnail only
    slot.workVariables = {{"other", "x"}};
    top.write(save + "save07.dat", runtime::writeSlotFile(slot)); // no thumbnail: no slot
    top.write(save + "comm07.txt", "gone");
    top.write(save + "save60", "png"); // not a slot
    top.write(save + "save99", "png");
    top.write(save + "comm99.txt", "auto");
    top.write(save + "save99.dat", "\x11\x00"); // damaged: no date line
    touch(dir / "save/save00", 2026, 3, 4, 5, 6, 7);
    // The oldest time belongs to the middle slot, so the expected order can only come from slot
    // numbers.
    touch(dir / "save/SAVE05", 1999, 12, 31, 23, 59, 59);
    touch(dir / "save/save99", 2026, 12, 21, 10, 0, 0);
    // Tab-separated columns: slot, the thumbnail's modification time, the comment with its line
    // break escaped, and the DATE work variable from the state file.
    const std::string expected = "00\t2026/03/04 05:06:07\t\u30b3\u30e1\u30f3\u30c8\\r\\nline\t4\u67081\u65e5\n"
                                 "05\t1999/12/31 23:59:59\t\t\n"
                                 "99\t2026/12/21 10:00:00\tauto\t\n";

    const ToolRun withGame = vntool({"--codepage", "932", "--game", "game", "save", "list"});
    // EXPECT rather than ASSERT matters here: an early return would skip restoring TZ at the end.
    EXPECT_EQ(withGame.exit, 0) << withGame.err;
    EXPECT_EQ(withGame.out, expected);
    // The same list must come out when the game folder is the current one and --game is left out.
    std::filesystem::current_path(dir);
    const ToolRun here = vntool({"--codepage", "932", "save", "list"});
    EXPECT_EQ(here.exit, 0) << here.err;
    EXPECT_EQ(here.out, expected);
    std::filesystem::current_path(top.path());
    EXPECT_EQ(vntool({"save", "list"}).out, ""); // no save folder here
    if (zone)
        ::setenv("TZ", previousZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
