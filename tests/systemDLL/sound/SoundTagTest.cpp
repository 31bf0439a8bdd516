// The BGM, SE and VOICE tags on the manual clock: which channels they open, play, fade and
// stop, what the effect slots remember, the voice classes, the switches and volumes, the
// interface sounds. Operations run on the calling thread here; the frame's UI request
// path and the waits are in SoundFrameTest.
#include "SoundFixtures.h"

#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "sound/EffectNames.h"
#include "sound/SoundCommands.h"
#include "sound/SoundSettings.h"
#include "sound/SoundState.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace wavfixture;
using soundtest::leftChannel;
using soundtest::renderMs;
using soundtest::settle;
namespace play = sound::play;

namespace {

class SoundTagTest : public ::testing::Test {
protected:
    void SetUp() override {
        resource::setMissingFilePrompt(false);
        platform::setAnsiCodePage(936);
        state = &game.attach(std::make_unique<sound::SoundState>(game));
        soundtest::startManual(state->device, rate());
        classes("A=1\nB=0\n");
    }
    virtual uint32_t rate() const { return 48000; }

    // Runs <NAME ATTRIBUTES> (UTF-8) and waits until the channels have taken its commands.
    void tag(const char* name, const char* attributes) {
        const std::string text = platform::fromUtf8(std::string("<") + name + " " + attributes + ">");
        const std::string n = name;
        if (n == "BGM")
            sound::bgmTag(game, text);
        else if (n == "SE")
            sound::seTag(game, text);
        else
            sound::voiceTag(game, text);
        ASSERT_TRUE(settle(state->device));
    }
    // The "音声" section (UTF-8, lines ending in LF).
    void classes(const std::string& lines) {
        std::string ini = "[音声]\r\n";
        for (char c : lines)
            ini += c == '\n' ? std::string("\r\n") : std::string(1, c);
        state->voiceClasses = sound::readVoiceClasses(platform::fromUtf8(ini));
    }
    sound::SoundChannel& ch(int index) { return state->device.channel(index); }
    void sine(const std::string& file, double seconds, uint32_t sampleRate = 22050) {
        folder.write("sound/" + file, soundtest::encodeSineOgg(sampleRate, 1, uint32_t(sampleRate * seconds)));
    }
    void constant(const std::string& file, double seconds, int16_t value) {
        folder.write("sound/" + file, buildWav(WavLayout{44100, 1, 16, soundtest::constantPcm(uint32_t(44100 * seconds), 1, value), {}, {}}));
    }

    soundtest::GameFolder folder;
    OCGame game;
    sound::SoundState* state = nullptr;
};

// The output at the sources' own rate: 16-bit data passes unchanged at full level.
class PassThroughTagTest : public SoundTagTest {
protected:
    uint32_t rate() const override { return 44100; }
};

} // namespace

TEST_F(SoundTagTest, BgmAlternatesTheMusicChannels) {
    sine("a.ogg", 1);
    sine("b.ogg", 1);
    tag("BGM", R"(src="a")");
    EXPECT_TRUE(ch(0).playing());
    EXPECT_EQ(ch(0).name(), "sound\\a.*");
    EXPECT_EQ(ch(0).flags(), play::Loop);
    EXPECT_EQ(ch(0).level(), 80); // the music volume
    tag("BGM", R"(src="b" loop="OFF")");
    EXPECT_TRUE(ch(1).playing());
    EXPECT_EQ(ch(1).flags(), 0u);
    EXPECT_FALSE(ch(0).hasBuffer()); // the first stopped at once
    tag("BGM", R"(src="a" option="loop" loop="no")");
    EXPECT_TRUE(ch(0).playing());
    EXPECT_EQ(ch(0).flags(), play::Loop);
    EXPECT_FALSE(ch(1).hasBuffer());
    EXPECT_EQ(state->music.name, "a");

    // old="fadeout": the first fades out over 4 s while the second plays at full level.
    tag("BGM", R"(src="b" old="fadeout")");
    EXPECT_TRUE(ch(1).playing());
    EXPECT_EQ(ch(1).scale(), 100);
    EXPECT_TRUE(ch(0).playing());
    renderMs(state->device, 2000);
    EXPECT_EQ(ch(0).scale(), 50);
    EXPECT_EQ(ch(1).scale(), 100);
    renderMs(state->device, 2100);
    EXPECT_FALSE(ch(0).playing());
    EXPECT_TRUE(ch(1).playing());
}

TEST_F(SoundTagTest, BgmFadeoutStartsNothing) {
    sine("a.ogg", 1);
    tag("BGM", R"(src="a")");
    renderMs(state->device, 300);
    soundtest::ReportLog log;
    tag("BGM", R"(src="a" mode="fadeout" time="20")");
    renderMs(state->device, 1000);
    EXPECT_EQ(ch(0).scale(), 50);
    renderMs(state->device, 1100);
    EXPECT_FALSE(ch(0).playing());
    EXPECT_FALSE(ch(1).hasBuffer());
    EXPECT_TRUE(log.lines("open").empty());
    ASSERT_EQ(log.lines("fadeout").size(), 1u);
    EXPECT_EQ(log.lines("fadeout")[0].channel, "0");
    EXPECT_TRUE(state->music.name.empty()); // a saved game does not bring it back
}

TEST_F(SoundTagTest, BgmOffStopsAndForgetsEvenWhileMusicIsSwitchedOff) {
    sine("a.ogg", 1);
    for (bool musicOff : {false, true}) {
        state->player.musicOff = musicOff;
        tag("BGM", R"(src="a")");
        const int current = 1 - state->nextMusic;
        EXPECT_EQ(ch(current).playing(), !musicOff);
        EXPECT_TRUE(ch(current).hasBuffer());
        tag("BGM", R"(mode="off" src="a")");
        EXPECT_FALSE(ch(current).hasBuffer()) << musicOff;
        EXPECT_TRUE(state->music.name.empty());
        sound::setMusicOff(game, false);
        ASSERT_TRUE(settle(state->device));
        EXPECT_FALSE(ch(0).playing());
        EXPECT_FALSE(ch(1).playing());
    }
}

TEST_F(PassThroughTagTest, BgmCountRepeatsTheMiddleSegment) {
    WavLayout layout{44100, 1, 16, rampPcm(30000, 1), {cueChunk({20000, 10000})}, {}};
    folder.write("sound/seg.wav", buildWav(layout));
    state->player.musicVolume = 100;
    tag("BGM", R"(src="seg.wav" count="0;3;0" loop="OFF")");
    const std::vector<int> left = leftChannel(renderMs(state->device, 3000));
    std::vector<int> expected;
    auto append = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            expected.push_back(i);
    };
    append(0, 20000); // segment 1 (10000 to 20000) three times in all
    append(10000, 20000);
    append(10000, 20000);
    append(20000, 30000);
    ASSERT_GE(left.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), left.begin()));
    EXPECT_EQ(left[expected.size()], 0);
    EXPECT_EQ(state->music.counts, "0;3;0");
}

TEST_F(SoundTagTest, SeOutsideTheFourSlotsDoesNothing) {
    sine("door.ogg", 0.5);
    soundtest::ReportLog log;
    for (const char* id : {"4", "17", "-1", "-2"}) {
        const std::string attributes = std::string(R"(src="door" id=")") + id + "\"";
        tag("SE", attributes.c_str());
    }
    EXPECT_TRUE(log.lines().empty());
    for (int i = 0; i < sound::ChannelCount; ++i)
        EXPECT_FALSE(ch(i).hasBuffer()) << i;
}

TEST_F(SoundTagTest, SkipModeSilencesSeAndVoiceButNotBgm) {
    sine("a.ogg", 1);
    sine("b.ogg", 1);
    sine("loop.ogg", 1);
    sine("v.ogg", 1);
    tag("BGM", R"(src="a")");
    tag("SE", R"(src="loop" loop="ON")");
    ASSERT_TRUE(ch(2).playing());
    const auto before = state->effects;
    game.holdSkip = 1;
    soundtest::ReportLog log;
    tag("SE", R"(mode="OFF")");
    tag("SE", R"(src="loop" id="1")");
    tag("VOICE", R"(src="v" name="A")");
    EXPECT_TRUE(ch(2).playing());
    EXPECT_FALSE(ch(3).hasBuffer());
    EXPECT_FALSE(ch(6).hasBuffer());
    EXPECT_EQ(game.voiceWaitArmed, 0);
    EXPECT_EQ(state->effects, before);
    EXPECT_TRUE(log.lines().empty());
    tag("BGM", R"(src="b")");
    EXPECT_TRUE(ch(1).playing());
    EXPECT_FALSE(ch(0).hasBuffer());
    EXPECT_EQ(log.lines("open").size(), 1u);
}

TEST_F(SoundTagTest, RandomSePlaysThePatternInRandomOrderUntilStopped) {
    for (const char* f : {"amb1", "amb2", "amb3"})
        sine(std::string(f) + ".ogg", 0.4);
    sine("ambient_long.ogg", 0.4); // matches amb* too: the pattern is src followed by "*"
    std::srand(11);
    std::vector<std::string> expected;
    const char* names[] = {"amb1.ogg", "amb2.ogg", "amb3.ogg", "ambient_long.ogg"};
    for (int i = 0; i < 5; ++i)
        expected.push_back(std::string("sound\\") + names[(int64_t(std::rand()) * 1000) % 4]);
    std::srand(11);
    soundtest::ReportLog log;
    tag("SE", R"(src="amb" option="random" id="2" vol="60")");
    EXPECT_EQ(state->device.request(4).name, "sound\\amb*.*");
    EXPECT_EQ(state->device.request(4).flags, play::Random);
    EXPECT_EQ(ch(4).level(), 30);
    renderMs(state->device, 3000);
    // Every pick plays at the level of the first (vol 60 at effect volume 50), and follows
    // the player's effect volume.
    EXPECT_GE(log.lines("open").size(), 2u);
    EXPECT_EQ(ch(4).level(), 30);
    sound::setEffectVolume(game, 80);
    renderMs(state->device, 4000);
    EXPECT_EQ(ch(4).level(), 48);
    const auto opens = log.lines("open");
    ASSERT_GE(opens.size(), 4u);
    for (size_t i = 0; i < opens.size() && i < expected.size(); ++i) {
        EXPECT_EQ(opens[i].name, expected[i]) << i;
        EXPECT_EQ(opens[i].channel, "4");
    }
    tag("SE", R"(id="2" mode="OFF")");
    const size_t stopped = log.lines("open").size();
    renderMs(state->device, 2000);
    EXPECT_EQ(log.lines("open").size(), stopped);
    EXPECT_FALSE(ch(4).hasBuffer());
}

TEST_F(SoundTagTest, VoiceClassesDecideWhetherAVoicePlays) {
    sine("v.ogg", 0.5);
    struct Case {
        const char* table;
        const char* attributes;
        bool plays;
    };
    const Case cases[] = {
        {"A=1\nその他=1\n", R"(src="v" name="A")", true},
        {"A=0\nその他=1\n", R"(src="v" name="A")", false},
        {"A=1\nその他=1\n", R"(src="v" name="Z")", true}, // not in the table: "その他" decides
        {"A=1\nその他=0\n", R"(src="v" name="Z")", false},
        {"A=1\n", R"(src="v" name="Z")", false},
        {"A=0\nB=1\n", R"(src="v" name="A" class="B")", true}, // class wins over name
        {"A=1\n", R"(src="v")", false},                         // no class at all
    };
    for (const Case& c : cases) {
        classes(c.table);
        game.voiceWaitArmed = 0;
        tag("VOICE", c.attributes);
        EXPECT_EQ(ch(6).hasBuffer(), c.plays) << c.table << c.attributes;
        EXPECT_EQ(game.voiceWaitArmed != 0, c.plays) << c.table << c.attributes;
        renderMs(state->device, 250); // past the start delay, during which the channel takes no command
        state->device.channel(6).release();
    }
    // Voices switched off: nothing plays whatever the class.
    classes("A=1\n");
    state->player.voicesOff = true;
    tag("VOICE", R"(src="v" name="A")");
    EXPECT_FALSE(ch(6).hasBuffer());
}

TEST_F(PassThroughTagTest, AVoiceCutsThePreviousOneAndStarts200msLater) {
    constant("a.wav", 2, 1000);
    constant("b.wav", 1, 2000);
    state->player.voiceVolume = 100;
    tag("VOICE", R"(src="a" name="A")");
    EXPECT_EQ(ch(6).flags(), play::ReleaseWhenDone | play::SignalVoice);
    std::vector<int> left = leftChannel(renderMs(state->device, 500, 10));
    EXPECT_EQ(left[44100 * 150 / 1000], 0); // held back 200 ms
    EXPECT_EQ(left[44100 * 450 / 1000], 1000);
    game.voiceWaitArmed = 0; // as the text wait in between leaves it
    tag("VOICE", R"(src="b" name="A")");
    left = leftChannel(renderMs(state->device, 400, 10));
    EXPECT_EQ(std::count(left.begin(), left.end(), 1000), 0); // the first is gone at once
    const auto first = std::find(left.begin(), left.end(), 2000);
    ASSERT_NE(first, left.end());
    const long at = first - left.begin();
    EXPECT_GE(at, 44100 * 200 / 1000);
    EXPECT_LE(at, 44100 * 210 / 1000);
    EXPECT_NE(game.voiceWaitArmed, 0);
}

TEST_F(SoundTagTest, EffectNamesComposeWithoutAWildcardWhenTheyHaveAnExtension) {
    struct Case {
        const char* src;
        const char* composed;
    };
    const Case cases[] = {
        {"door.wav", "se\\door.wav"},
        {"door", "se\\door.*"},
        {"v1.0\\door", "se\\v1.0\\door.*"}, // only the last component's dot counts
        {"sub\\door.ogg", "se\\sub\\door.ogg"},
    };
    game.seFolder = "se\\";
    for (const Case& c : cases) {
        const std::string attributes = std::string("src=\"") + c.src + "\"";
        tag("SE", attributes.c_str());
        EXPECT_EQ(state->device.request(2).name, c.composed) << c.src;
        EXPECT_EQ(state->device.request(2).flags, play::ReleaseWhenDone | play::SignalEffect);
    }
}

TEST_F(SoundTagTest, EffectNamesBecomeFlagsThatTravelWithTheOpen) {
    struct Case {
        const char* name;
        uint32_t flag;
    };
    const Case cases[] = {
        {"コーラス", 0x100},    {"コンプレッション", 0x200},         {"ディストーション", 0x400},
        {"エコー", 0x800},      {"環境リバーブ", 0x1000},            {"フランジ", 0x2000},
        {"ガーグル", 0x4000},   {"パラメトリック イコライザ", 0x8000}, {"ウェーブ リバーブ", 0x10000},
        {"エコ", 0},            {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound::effectFlag(platform::fromUtf8(c.name)), c.flag) << c.name;

    sine("loop.ogg", 1);
    sine("m.ogg", 1);
    tag("SE", R"(src="loop" loop="ON" effect="エコー")");
    EXPECT_EQ(ch(2).flags(), play::Loop | 0x800);
    EXPECT_EQ(state->effects[0].flags, play::Loop | 0x800);
    EXPECT_EQ(state->effects[0].name, "loop");
    tag("BGM", R"(src="m" effect="フランジ")");
    EXPECT_EQ(ch(0).flags(), play::Loop | 0x2000);
    EXPECT_EQ(state->music.effects, 0x2000u);
}

TEST_F(SoundTagTest, SeModesOnASlot) {
    sine("loop.ogg", 2);
    // fadeout with src: it plays and fades out at once; the slot forgets it.
    tag("SE", R"(src="loop" loop="ON" mode="fadeout" time="10")");
    EXPECT_TRUE(ch(2).playing());
    EXPECT_TRUE(state->effects[0].name.empty());
    renderMs(state->device, 1100);
    EXPECT_FALSE(ch(2).playing());
    // fadein, then a fadeout without src, then on without src releasing the slot.
    tag("SE", R"(src="loop" loop="ON" mode="fadein" time="10")");
    EXPECT_EQ(ch(2).scale(), 0);
    renderMs(state->device, 500);
    EXPECT_EQ(ch(2).scale(), 50);
    EXPECT_EQ(state->effects[0].name, "loop");
    tag("SE", R"(mode="fadeout" time="10")");
    EXPECT_TRUE(state->effects[0].name.empty());
    renderMs(state->device, 1100);
    EXPECT_FALSE(ch(2).playing());
    EXPECT_TRUE(ch(2).hasBuffer());
    tag("SE", "");
    EXPECT_FALSE(ch(2).hasBuffer());
    // vol sets the slot's own level, scaled by the effect volume (50).
    tag("SE", R"(src="loop" loop="ON" vol="60" id="3")");
    EXPECT_EQ(state->effects[3].level, 60);
    EXPECT_EQ(ch(5).level(), 30);
    EXPECT_FALSE(ch(2).hasBuffer());
}

TEST_F(SoundTagTest, SpokenEffectsFollowTheVoiceSettings) {
    game.seFolder = "se\\";
    game.voiceFolder = "sound\\";
    sine("talk.ogg", 1);
    state->player.voiceVolume = 90;
    tag("SE", R"(src="talk" name="A" loop="ON" vol="50")");
    EXPECT_TRUE(ch(2).playing());
    EXPECT_EQ(ch(2).name(), "sound\\talk.*"); // the voice folder
    EXPECT_EQ(ch(2).flags(), play::Loop | play::Spoken);
    EXPECT_EQ(ch(2).level(), 45);
    EXPECT_EQ(state->effects[0].voiceClass, 0);
    EXPECT_NE(game.effectWaitArmed, 0); // armed, though nothing waits for it
    tag("SE", R"(src="talk" name="B" id="1")"); // B is switched off
    EXPECT_FALSE(ch(3).hasBuffer());

    sound::setEffectsOff(game, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(2).playing()); // not an ordinary effect
    sound::setVoicesOff(game, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(2).playing());
    EXPECT_TRUE(ch(2).hasBuffer()); // paused
    tag("SE", R"(src="talk" name="A" id="1" loop="ON")"); // not played at all meanwhile
    EXPECT_FALSE(ch(3).hasBuffer());
    sound::setVoicesOff(game, false);
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(2).playing());
    sound::setVoiceClassEnabled(game, 0, false);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(2).playing());
    sound::setVoiceClassEnabled(game, 0, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(2).playing());
}

// A spoken effect that may not play (voices off, or its class off) is still stopped by
// OFF, fadeout or a new sound for its slot, and does not come back when the voices do.
TEST_F(SoundTagTest, SilencedSpokenEffectsStillStop) {
    sine("talk.ogg", 1);
    struct Case {
        bool viaClass; // silenced by switching class A off, else all voices
        const char* stop;
    };
    const Case cases[] = {
        {false, R"(name="A" mode="OFF")"},
        {false, R"(name="A" mode="fadeout" time="5")"},
        {false, R"(src="talk" name="A" loop="ON" mode="fadeout" time="5")"},
        {false, R"(src="talk" name="A")"}, // a new sound replaces the slot's loop
        {false, R"(src="talk" name="A" loop="ON" mode="fadein" time="5")"},
        {true, R"(name="A" mode="OFF")"},
        {true, R"(name="A" mode="fadeout" time="5")"},
    };
    for (const Case& c : cases) {
        tag("SE", R"(src="talk" name="A" loop="ON")");
        ASSERT_TRUE(ch(2).playing()) << c.stop;
        auto silence = [&](bool off) {
            if (c.viaClass)
                sound::setVoiceClassEnabled(game, 0, !off);
            else
                sound::setVoicesOff(game, off);
            ASSERT_TRUE(settle(state->device));
        };
        silence(true);
        EXPECT_FALSE(ch(2).playing()) << c.stop;
        tag("SE", c.stop);
        renderMs(state->device, 1000);
        EXPECT_TRUE(state->effects[0].name.empty()) << c.stop;
        silence(false);
        renderMs(state->device, 200);
        EXPECT_FALSE(ch(2).playing()) << c.stop;
        tag("SE", ""); // the slot released for the next case
    }
}

// Switching effects back on resumes what goes on by itself (a loop, a random sequence);
// a one-shot asked for while effects were off, or cut off by the switch, stays silent.
TEST_F(SoundTagTest, OnlyContinuingEffectsComeBackWithTheEffects) {
    sine("shot.ogg", 1.5);
    sine("amb1.ogg", 1.5);
    struct Case {
        const char* se;
        bool comesBack;
    };
    const Case cases[] = {
        {R"(src="shot" loop="ON")", true},
        {R"(src="amb" option="random")", true},
        {R"(src="shot")", false},
        {R"(src="shot" count="0;0")", false}, // a one-shot the channel keeps after its end
    };
    for (const Case& c : cases) {
        for (bool askedWhileOff : {true, false}) {
            if (askedWhileOff)
                sound::setEffectsOff(game, true);
            tag("SE", c.se);
            if (!askedWhileOff) {
                EXPECT_TRUE(ch(2).playing()) << c.se;
                sound::setEffectsOff(game, true);
            }
            ASSERT_TRUE(settle(state->device));
            EXPECT_FALSE(ch(2).playing()) << c.se;
            sound::setEffectsOff(game, false);
            renderMs(state->device, 200);
            EXPECT_EQ(ch(2).playing(), c.comesBack)
                << c.se << (askedWhileOff ? " asked while off" : " playing");
            tag("SE", "");
        }
    }
}

TEST_F(SoundTagTest, SwitchesAndVolumes) {
    sine("a.ogg", 1);
    sine("loop.ogg", 1);
    sine("v.ogg", 3);
    sound::setMusicOff(game, true);
    tag("BGM", R"(src="a")");
    EXPECT_TRUE(ch(0).hasBuffer()); // prepared, silent
    EXPECT_FALSE(ch(0).playing());
    sound::setMusicOff(game, false);
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(0).playing());
    sound::setMusicOff(game, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(0).playing());
    EXPECT_TRUE(ch(0).hasBuffer());
    sound::setMusicVolume(game, 130);
    EXPECT_EQ(ch(0).level(), 100);
    EXPECT_EQ(sound::playerSound(game).musicVolume, 100);

    tag("SE", R"(src="loop" loop="ON" vol="60")");
    EXPECT_EQ(ch(2).level(), 30);
    sound::setEffectVolume(game, 80);
    EXPECT_EQ(ch(2).level(), 48);
    sound::setEffectsOff(game, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(2).playing());
    tag("SE", R"(src="loop" loop="ON" id="1")"); // prepared while effects are off
    EXPECT_TRUE(ch(3).hasBuffer());
    EXPECT_FALSE(ch(3).playing());
    sound::setEffectsOff(game, false);
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(2).playing());
    EXPECT_TRUE(ch(3).playing());

    tag("VOICE", R"(src="v" name="A" vol="50")");
    renderMs(state->device, 300);
    EXPECT_EQ(ch(6).level(), 50);
    sound::setVoiceVolume(game, 70);
    EXPECT_EQ(ch(6).level(), 70); // the volume itself, not the tag's vol
    EXPECT_EQ(ch(2).level(), 48);
    sound::setVoicesOff(game, true);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(6).hasBuffer()); // a voice is stopped, not paused
}

TEST_F(SoundTagTest, StopsForSkipAndForTheClickWait) {
    sine("loop.ogg", 1);
    sine("v.ogg", 2);
    tag("SE", R"(src="loop" loop="ON" vol="30")");
    tag("SE", R"(src="loop" loop="ON" id="3")");
    tag("VOICE", R"(src="v" name="A")");
    renderMs(state->device, 300);
    ASSERT_TRUE(ch(6).playing());
    sound::stopVoiceSlot0(game);
    ASSERT_TRUE(settle(state->device));
    EXPECT_FALSE(ch(6).playing());
    EXPECT_TRUE(ch(2).playing());

    sound::stopVoiceAndEffectSlots(game);
    ASSERT_TRUE(settle(state->device));
    for (int slot = 0; slot < sound::EffectSlotCount; ++slot) {
        EXPECT_FALSE(ch(2 + slot).hasBuffer()) << slot;
        EXPECT_TRUE(state->effects[static_cast<size_t>(slot)].name.empty());
        EXPECT_EQ(state->effects[static_cast<size_t>(slot)].level, 100);
    }
}

TEST_F(SoundTagTest, InterfaceSoundsUseTheLastFreeChannelOfTheirPool) {
    sine("click.ogg", 0.3);
    sine("hover.ogg", 0.3);
    soundtest::ReportLog log;
    sound::playInterfaceSound(game, "click");
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(12).playing());
    EXPECT_EQ(ch(12).flags(), 0u);
    EXPECT_EQ(ch(12).level(), 50); // the effect volume
    sound::playInterfaceSound(game, "hover");
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(11).playing());
    renderMs(state->device, 2500);
    ASSERT_FALSE(ch(11).playing());
    ASSERT_FALSE(ch(12).playing());
    EXPECT_TRUE(ch(12).hasBuffer());

    sound::playInterfaceSound(game, "HOVER"); // channel 12 holds another sound: opened anew
    ASSERT_TRUE(settle(state->device));
    EXPECT_EQ(log.lines("open").size(), 3u);
    EXPECT_EQ(log.lines("open").back().channel, "12");
    sound::playInterfaceSound(game, "hover"); // channel 11 still holds it: played again
    ASSERT_TRUE(settle(state->device));
    EXPECT_EQ(log.lines("open").size(), 3u);
    EXPECT_TRUE(ch(11).playing());

    sound::setEffectsOff(game, true);
    sound::playInterfaceSound(game, "click"); // 11 and 12 play: channel 10
    ASSERT_TRUE(settle(state->device));
    EXPECT_TRUE(ch(10).hasBuffer());
    EXPECT_FALSE(ch(10).playing());

    sound::stopInterfaceSounds(game);
    ASSERT_TRUE(settle(state->device));
    for (int i = sound::InterfaceFirstChannel; i <= sound::InterfaceLastChannel; ++i) {
        EXPECT_FALSE(ch(i).hasBuffer()) << i;
        EXPECT_TRUE(state->device.request(i).name.empty());
    }
}
