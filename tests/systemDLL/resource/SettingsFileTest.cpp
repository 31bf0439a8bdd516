/*
 * Checks that a settings file in the game folder goes before one in the data folder, that
 * reopening replaces the old values, and that a failed open leaves the ini empty.
 */
#include "resource/SettingsFile.h"

#include "GameFolder.h"

#include <gtest/gtest.h>

TEST(SettingsFile, SettingsFilesAreLookedForInTheGameFolderThenTheDataFolder) {
    testing_support::GameFolder folder;
    folder.write("data/CHOICE.INI", "[c]\r\nwhere=data\r\n");
    IniFile ini;
    ASSERT_TRUE(resource::openGameSettingsFile(ini, "CHOICE.INI", "data\\"));
    EXPECT_EQ(ini.get("c", "where").str(), "data");
    folder.write("CHOICE.INI", "[c]\r\nwhere=game\r\n");
    ASSERT_TRUE(resource::openGameSettingsFile(ini, "CHOICE.INI", "data\\"));
    EXPECT_EQ(ini.get("c", "where").str(), "game");
    EXPECT_FALSE(resource::openGameSettingsFile(ini, "NONE.INI", "data\\"));
    EXPECT_TRUE(ini.empty());
}
