// The sound state of saved games and the player sound settings record: what each format
// version holds, damaged values, and the restart of a loaded game's sound.
#include "SoundFixtures.h"

#include "resource/ResourceStream.h"
#include "sound/SoundCommands.h"
#include "sound/SoundSave.h"
#include "sound/SoundSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace play = sound::play;

namespace {

// Binary mode keeps the bytes as they are on disk, with no line-end translation. A file that
// cannot be opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the bytes that the callback writes to a stream. The inner block destroys the stream
// before the file is read back, so nothing is still held in it when fileBytes opens the same file.
template <typename Write>
std::string written(Write&& write) {
    {
        resource::ResourceStream out;
        EXPECT_TRUE(out.open("record.bin", resource::OpenWrite));
        write(out);
    }
    return fileBytes("record.bin");
}

// A stream reading the bytes.
struct Reader {
    explicit Reader(const std::string& bytes) { stream.openMemory(std::vector<uint8_t>(bytes.begin(), bytes.end())); }
    resource::ResourceStream stream;
};

// Writes the low byte first whatever the host's byte order, so 0x800 becomes 00 08 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}
// The length goes first and no terminator follows: "m" becomes 01 00 00 00 6D, and an empty string
// is four zero bytes.
void putString(std::string& out, std::string_view s) {
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

// The values are chosen to differ from what an older version reads as defaults: the music does not
// loop, the levels are 40 to 43 instead of 100, and slot 1 has class 3 instead of -1. A field that
// is lost or read at the wrong version then shows in the comparison.
sound::SavedSound fullRecord() {
    sound::SavedSound s;
    s.music = {"bgm01", false, 0x800, "0;3;0", 2};
    for (int i = 0; i < sound::EffectSlotCount; ++i) {
        sound::EffectSlotRecord& e = s.effects[static_cast<size_t>(i)];
        e.name = "se0" + std::to_string(i);
        e.flags = play::Loop | (i == 1 ? play::Spoken : 0u);
        e.counts = i == 2 ? "1;-1" : "";
        e.startSegment = i;
        e.level = 40 + i;
        e.voiceClass = i == 1 ? 3 : -1;
    }
    return s;
}

class SoundSaveTest : public ::testing::Test {
protected:
    void SetUp() override { resource::setMissingFilePrompt(false); }
    soundtest::GameFolder folder;
};

} // namespace

TEST_F(SoundSaveTest, EachVersionWritesItsFieldsAndReadsThemBack) {
    const sound::SavedSound full = fullRecord();
    // The list has both sides of each version step (3 and 4, 13 to 17) and the two ends. Version
    // 30 must give the same bytes as 17.
    for (uint32_t version : {0u, 3u, 4u, 13u, 14u, 15u, 16u, 17u, 30u}) {
        // The expected bytes, field by field as the versions add them.
        std::string expected;
        putString(expected, "bgm01");
        if (version >= 4) {
            putU32(expected, 0);
            putU32(expected, 0x800);
        }
        if (version >= 14) {
            putString(expected, "0;3;0");
            putU32(expected, 2);
        }
        for (const sound::EffectSlotRecord& e : full.effects) {
            putString(expected, e.name.view());
            putU32(expected, e.flags);
            // The version 16 fields come before the level of version 15, so a newer slot is not an
            // older one with fields added at its end. A reader has to test the versions in this
            // order.
            if (version >= 16) {
                putString(expected, e.counts.view());
                putU32(expected, static_cast<uint32_t>(e.startSegment));
            }
            if (version >= 15)
                putU32(expected, static_cast<uint32_t>(e.level));
            if (version >= 17)
                putU32(expected, static_cast<uint32_t>(e.voiceClass));
        }
        const std::string bytes = written([&](resource::ResourceStream& out) { sound::writeSavedSound(out, full, version); });
        EXPECT_EQ(bytes, expected) << version;

        // What the version lacks reads as the defaults.
        sound::SavedSound want = full;
        if (version < 4) {
            want.music.loop = true;
            want.music.effects = 0;
        }
        if (version < 14) {
            want.music.counts.clear();
            want.music.startSegment = 0;
        }
        for (sound::EffectSlotRecord& e : want.effects) {
            if (version < 16) {
                e.counts.clear();
                e.startSegment = 0;
            }
            if (version < 15)
                e.level = 100;
            if (version < 17)
                e.voiceClass = -1;
        }
        Reader in(bytes);
        EXPECT_EQ(sound::readSavedSound(in.stream, version), want) << version;
        // The reader must stop exactly at the end of the record; one field too many or too few
        // would misplace whatever is read after it.
        EXPECT_EQ(in.stream.position(), static_cast<int64_t>(bytes.size()));
    }
}

// The bytes are laid out by hand as version 17: the five music fields, then slot 0 in full and
// nothing for the other slots.
TEST_F(SoundSaveTest, DamagedRecordsReadIntoRange) {
    std::string bytes;
    putString(bytes, "m");
    putU32(bytes, 7);          // any non-zero loop word loops
    putU32(bytes, 0xFFFFFFFF); // only effect flags
    putString(bytes, "");
    putU32(bytes, 0x80000000); // a negative start segment
    putString(bytes, "e");
    putU32(bytes, 0xFFFFFFFF);
    putString(bytes, "");
    putU32(bytes, 5);
    putU32(bytes, 5000);       // level
    putU32(bytes, 0xFFFFFFF0); // class -16
    // The rest is missing: the record ends early.
    Reader in(bytes);
    const sound::SavedSound s = sound::readSavedSound(in.stream, 17);
    EXPECT_TRUE(s.music.loop);
    EXPECT_EQ(s.music.effects, play::EffectMask);
    EXPECT_EQ(s.music.startSegment, 0);
    // Checks only that no bit outside these survives, not which of the allowed ones do.
    EXPECT_EQ(s.effects[0].flags & ~(play::EffectMask | 0x77u), 0u);
    // 5000 is cut to the top of the range, and the class below -1 becomes -1, while the start
    // segment 5 is valid and stays.
    EXPECT_EQ(s.effects[0].level, 100);
    EXPECT_EQ(s.effects[0].voiceClass, -1);
    EXPECT_EQ(s.effects[0].startSegment, 5);
    for (size_t i = 1; i < s.effects.size(); ++i) {
        EXPECT_TRUE(s.effects[i].name.empty());
        // This differs from the default of 100, which applies only to versions below 15, where the
        // level is not read at all.
        EXPECT_EQ(s.effects[i].level, 0); // a missing number reads as 0
    }

    // A counted string claiming more than there is reads what there is.
    std::string cut;
    putU32(cut, 0x7FFFFFFF);
    cut += "abc";
    Reader shortIn(cut);
    EXPECT_EQ(sound::readSavedSound(shortIn.stream, 17).music.name, "abc");
}

// The record is seven words for six settings: a leading 1, the three switches as 0 or 1, then the
// three volumes.
TEST_F(SoundSaveTest, PlayerSettingsRecord) {
    const sound::PlayerSound settings{true, false, true, 65, 90, 35};
    const std::string bytes = written([&](resource::ResourceStream& out) { sound::writePlayerSoundRecord(out, settings); });
    std::string expected;
    for (uint32_t v : {1u, 1u, 0u, 1u, 65u, 90u, 35u})
        putU32(expected, v);
    EXPECT_EQ(bytes, expected);
    Reader in(bytes);
    EXPECT_EQ(sound::readPlayerSoundRecord(in.stream), settings);

    std::string damaged;
    // The switch 9 reads as true and 250 is cut to 100. 0xFFFFFFFF counts as -1 and so becomes 0,
    // not 100.
    for (uint32_t v : {1u, 9u, 0u, 0u, 250u, 0xFFFFFFFFu, 100u})
        putU32(damaged, v);
    Reader bad(damaged);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(sound::readPlayerSoundRecord(bad.stream), (sound::PlayerSound{true, false, false, 100, 0, 100}));
}

TEST_F(SoundSaveTest, LoadingRestartsTheMusicAndTheLoopingEffects) {
    folder.write("sound/bgm01.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    folder.write("sound/rain.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    folder.write("sound/talk.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    OCGame game;
    sound::SoundState& state = game.attach(std::make_unique<sound::SoundState>(game));
    soundtest::startManual(state.device);
    // This class gets index 0, which the saved slot 3 refers to as its voice class.
    state.voiceClasses.classes.push_back({"A", true});
    state.player.voiceVolume = 80;

    sound::SavedSound saved;
    saved.music = {"bgm01", true, 0x100, "", 0};
    // Slot n plays on channel 2 + n, so slots 1, 2 and 3 are checked below on channels 3, 4 and 5.
    saved.effects[1] = {"rain", play::Loop, "", 0, 40, -1};
    saved.effects[3] = {"talk", play::Loop | play::Spoken, "", 0, 50, 0};
    saved.effects[2] = {"", 0, "", 0, 100, -1}; // a one-shot effect is not remembered
    for (bool musicOff : {false, true}) {
        state.player.musicOff = musicOff;
        // Stops what the previous pass started, so that the checks below see what this load opens.
        sound::stopAllChannels(game);
        const std::string bytes = written([&](resource::ResourceStream& out) { sound::writeSavedSound(out, saved, 17); });
        Reader in(bytes);
        sound::loadSoundState(game, in.stream, 17);
        ASSERT_TRUE(soundtest::settle(state.device));
        // nextMusic is the channel the next music will take, so the music just loaded is on the
        // other of channels 0 and 1.
        const int music = 1 - state.nextMusic;
        EXPECT_EQ(state.device.channel(music).name(), "sound\\bgm01.*");
        EXPECT_EQ(state.device.channel(music).flags(), play::Loop | 0x100u);
        // With the music switched off it is still opened with its name and flags, but stays
        // silent; the effects play in both passes.
        EXPECT_EQ(state.device.channel(music).playing(), !musicOff);
        EXPECT_TRUE(state.device.channel(3).playing());
        EXPECT_EQ(state.device.channel(3).level(), 20); // 40 at the effect volume 50
        EXPECT_FALSE(state.device.channel(4).hasBuffer());
        EXPECT_TRUE(state.device.channel(5).playing());
        EXPECT_EQ(state.device.channel(5).level(), 40); // 50 at the voice volume 80
        EXPECT_EQ(state.music, saved.music);
        // The slots keep their own levels, 40 and 50, not the scaled 20 and 40 of the channels.
        // Otherwise each save and load would lower them again.
        EXPECT_EQ(state.effects, saved.effects);

        // What was loaded is saved again as it was.
        const std::string again = written([&](resource::ResourceStream& out) { sound::saveSoundState(game, out, 17); });
        EXPECT_EQ(again, bytes);
    }
}
