/*
 * Checks how player settings and the window position are loaded, defaulted, saved and forgotten.
 * Tests that load or save first put an in-memory store in place, and the settings functions then
 * work on a named key in it. Defaults depend on a machine class, which is either given directly or
 * derived from processor information. Some tests also open the key themselves, to plant raw values
 * or to see what was written.
 */
#include "frame/Settings.h"

#include "FrameHarness.h"

#include <gtest/gtest.h>

namespace {

// The three defaults that change with the CPU speed; expectFixedDefaults covers those that do not.
struct Expected {
    uint32_t skipEffect;
    uint16_t movieMode;
    uint16_t messageSpeed;
};

// Leaves out MMXUsed, which follows the machine's MMX flag and is checked by the caller.
void expectFixedDefaults(const PlayerSettings& s) {
    EXPECT_EQ(s.FullScreen, 0u);
    EXPECT_EQ(s.SkipHold, 0u);
    EXPECT_EQ(s.SkipMessage, 0u);
    EXPECT_EQ(s.SkipMode, 0u);
    EXPECT_EQ(s.shading, 1u);
    EXPECT_EQ(s.EditComment, 1u);
    EXPECT_EQ(s.MovieSkip, 0u);
    EXPECT_EQ(s.Antialiasing, 1u);
    EXPECT_EQ(s.BackgroundTrans, 1u);
    EXPECT_EQ(s.MessageEffect, 0u);
    EXPECT_EQ(s.AutoHitret, 1u);
    EXPECT_EQ(s.HitretWait, 0u);
    EXPECT_EQ(s.VoiceSync, 1u);
    EXPECT_EQ(s.TimeOut, 20);
    EXPECT_EQ(s.SkipStop, 0u);
    EXPECT_EQ(s.LogWheel, 1u);
    EXPECT_EQ(s.ExtraCG, 0u);
}

} // namespace

// Neighbouring speeds bracket each threshold. MovieMode is 2 at 199 MHz and 1 from 200;
// MessageSpeed is 0 up to 220 and 3 from 221; SkipEffect is 1 up to 250 and 0 from 251. So 221 MHz
// expects 1, 1, 3.
TEST(Settings, DefaultsFollowTheCpuSpeed) {
    struct Case {
        std::optional<uint32_t> mhz;
        Expected expected;
    };
    // 0 MHz is an x86 without a time-stamp counter: the slow-machine values. No speed at
    // all (not an x86) is a fast machine.
    const Case cases[] = {
        {0, {1, 2, 0}},   {199, {1, 2, 0}},  {200, {1, 1, 0}},
        {220, {1, 1, 0}}, {221, {1, 1, 3}},  {250, {1, 1, 3}},
        {251, {0, 1, 3}}, {3000, {0, 1, 3}}, {std::nullopt, {0, 1, 3}},
    };
    // Has to exist before the first load. It stays empty throughout, so the cases can share it and
    // each one gets pure defaults.
    frametest::ScopedMemorySettings store;
    for (const Case& c : cases) {
        PlayerSettings s;
        loadSettings(s, "game", MachineClass{true, c.mhz});
        const std::string what = c.mhz ? std::to_string(*c.mhz) + " MHz" : "no speed known";
        EXPECT_EQ(s.SkipEffect, c.expected.skipEffect) << what;
        EXPECT_EQ(s.MovieMode, c.expected.movieMode) << what;
        EXPECT_EQ(s.MessageSpeed, c.expected.messageSpeed) << what;
        EXPECT_EQ(s.MMXUsed, 1u);
        expectFixedDefaults(s);
    }
    // A fast machine without MMX: the flag must come from the MMX field, not from the speed.
    PlayerSettings noMmx;
    loadSettings(noMmx, "game", MachineClass{false, 3000});
    EXPECT_EQ(noMmx.MMXUsed, 0u);
}

TEST(Settings, OnlyAnIdentifiedProcessorGivesASpeed) {
    struct Case {
        const char* what;
        frame::ProcessorInfo processor;
        // Zero and no value must stay distinct, because loadSettings gives the slow defaults for 0
        // and the fast ones for no value.
        std::optional<uint32_t> mhz;
    };
    const Case cases[] = {
        {"not an x86", {"", 0, false, false}, std::nullopt},
        {"x86 without a time-stamp counter", {"GenuineIntel Family 5 Model 1 Stepping 1", 0, true, true}, 0u},
        {"x86 at 2000 MHz", {"GenuineIntel Family 6 Model 10 Stepping 3 2000MHz", 2000, true, true}, 2000u},
    };
    for (const Case& c : cases) {
        const MachineClass m = machineClassOf(c.processor);
        EXPECT_EQ(m.cpuMHz, c.mhz) << c.what;
        EXPECT_EQ(m.mmx, c.processor.mmx) << c.what;
    }
}

TEST(Settings, StoredValuesReplaceDefaultsAsRead) {
    frametest::ScopedMemorySettings store;
    {
        auto key = store.store().openKey("game", platform::KeyOpen::Create);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->setDword("MovieMode", 0));       // 0 reads as 2
        ASSERT_TRUE(key->setDword("TimeOut", 0x12345));    // 16 bits in memory: cut
        ASSERT_TRUE(key->setDword("MessageSpeed", 500));   // out of the dialog's range: kept
        ASSERT_TRUE(key->setDword("LogWheel", 0));
        ASSERT_TRUE(key->setDword("SkipEffect", 7));
    }
    PlayerSettings s;
    // At 3000 MHz the defaults would be MovieMode 1, MessageSpeed 3 and SkipEffect 0, so none of
    // the values expected below can be mistaken for a default.
    loadSettings(s, "game", MachineClass{true, 3000});
    EXPECT_EQ(s.MovieMode, 2);
    EXPECT_EQ(s.TimeOut, 0x2345);
    EXPECT_EQ(s.MessageSpeed, 500);
    EXPECT_EQ(s.LogWheel, 0u);
    EXPECT_EQ(s.SkipEffect, 7u);
    EXPECT_EQ(s.VoiceSync, 1u); // not stored: the default
}

TEST(Settings, SaveWritesEveryValueAndDeletingTheKeyRestoresDefaults) {
    frametest::ScopedMemorySettings store;
    PlayerSettings s;
    // This class defaults to MovieMode 2, MessageSpeed 0 and ExtraCG 0. The three values set next
    // differ from these, so reading them back proves that they were stored.
    loadSettings(s, "game", MachineClass{false, 0});
    s.MovieMode = 1;
    s.MessageSpeed = 9;
    s.ExtraCG = 1;
    saveSettings(s, "game");
    // Goes under the same key as the settings. The negative x checks that the sign survives
    // storing.
    saveWindowPosition("game", -5, 40);
    auto key = store.store().openKey("game", platform::KeyOpen::Existing);
    ASSERT_TRUE(key);
    // Most of these still hold their defaults; saving must write them all the same.
    for (const char* name : {"MMXUsed", "FullScreen", "SkipEffect", "SkipHold", "SkipMessage", "SkipMode",
                             "shading", "EditComment", "MovieMode", "MovieSkip", "Antialiasing",
                             "BackgroundTrans", "MessageEffect", "AutoHitret", "HitretWait", "VoiceSync",
                             "MessageSpeed", "TimeOut", "SkipStop", "LogWheel", "ExtraCG", "ScaleQuality"})
        EXPECT_TRUE(key->queryDword(name).has_value()) << name;
    EXPECT_EQ(key->queryDword("MessageSpeed"), 9u);

    PlayerSettings again;
    loadSettings(again, "game", MachineClass{false, 0});
    EXPECT_EQ(again.MovieMode, 1);
    EXPECT_EQ(again.ExtraCG, 1u);
    WindowSettings w = loadWindowSettings("game");
    EXPECT_EQ(w.xPos, -5);
    EXPECT_EQ(w.yPos, 40);

    // Removes the settings and the window position together, as both live under this key.
    ASSERT_TRUE(store.store().deleteKey("game"));
    PlayerSettings fresh;
    loadSettings(fresh, "game", MachineClass{false, 0});
    EXPECT_EQ(fresh.MovieMode, 2);
    EXPECT_EQ(fresh.ExtraCG, 0u);
    w = loadWindowSettings("game");
    EXPECT_FALSE(w.xPos.has_value()); // the window opens centred again
    EXPECT_FALSE(w.yPos.has_value());
}

TEST(Settings, LoadingNeverCreatesTheKey) {
    frametest::ScopedMemorySettings store;
    PlayerSettings s;
    loadSettings(s, "untouched", MachineClass{});
    (void)loadWindowSettings("untouched");
    // Opened as Existing, because Create would itself make the key whose absence is being checked.
    EXPECT_FALSE(store.store().openKey("untouched", platform::KeyOpen::Existing));
}
