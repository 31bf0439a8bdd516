// vntool save dump: the three system data files as JSON, a damaged one with its offset.
#include "ToolRun.h"
#include "runtime/SystemData.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace tooltest;

namespace {

void put(GameFolder& game, const std::string& name, const std::vector<uint8_t>& bytes) {
    game.write(name, std::string(bytes.begin(), bytes.end()));
}

TEST(SaveTool, DumpsEachFileWithTheFieldsOfItsLayout) {
    GameFolder game;
    runtime::SaveDat d;
    d.globals = {{"g", "say \"hi\"\r\n"}};
    d.lastSavedSlot = 99;
    d.lastSavedSlotNot99 = 2;
    d.customColours.fill(0xFF);
    d.voiceSwitches = {1, 0};
    put(game, "SAVE/save.dat", runtime::writeSaveDat(d));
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
    bytes.resize(bytes.size() - 1);
    put(game, "sys02.dat", bytes);
    const ToolRun r = vntool({"save", "dump", "sys02.dat"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("\"names\": [\"bg\"], \"damaged at offset\": 14"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("reading failed at offset 14"), std::string::npos) << r.err;
    EXPECT_EQ(vntool({"save", "dump", "save05.dat"}).exit, 2);
}

} // namespace
