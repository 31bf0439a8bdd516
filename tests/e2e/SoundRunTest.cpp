// Sound in headless runs: the sound tags of a small game reach the channels on the null
// output, and --trace shows every open, play, stop and fade as "sound CHANNEL OP NAME".
#include "E2eSupport.h"

#include "../systemDLL/sound/WavFixture.h"

#include "frame/OCGame.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "sound/SoundCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

using e2e::Scratch;

namespace {

struct ScriptLine {
    uint16_t code; // 0: a click wait
    const char* text;
};

// Stands in for the interpreter: dispatches each tag through the game's table as the
// interpreter does, and runs a click wait where the script has one.
const ScriptLine kScript[] = {
    {script::tag::Bgm, R"(<BGM src="bgm01">)"},
    {script::tag::Se, R"(<SE src="door.wav">)"},
    {script::tag::Voice, R"(<VOICE src="v01" name="春香">)"},
    {0, nullptr},
    {script::tag::Se, R"(<SE src="door" id="1" wait="on">)"},
    {script::tag::Bgm, R"(<BGM mode="fadeout" time="5">)"},
};

void attachSoundGame(OCGame& game) {
    sound::attachSound(game);
    auto next = std::make_shared<size_t>(0);
    game.hooks.runtime.step = [&game, next] {
        if (*next >= std::size(kScript))
            return false;
        const ScriptLine& line = kScript[(*next)++];
        if (line.code == 0) {
            game.selectionWait(false, false, true, "click");
            game.voiceWaitArmed = 0; // the click wait is done with the voice
            return true;
        }
        runtime::runtimeState(game).dispatch.dispatch(game, line.code, ScanString(platform::fromUtf8(line.text, 936)));
        return true;
    };
}

std::string wav(double seconds) { return wavfixture::sineWavFile(seconds); }

void writeSoundGame(const Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tsoundrun\nstart\t=\tstart.txt\n[音声]\n春香\t1\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nbgm\t=\tbgm\nse\t=\tse\nvoice\t=\tvoice\n");
    s.write("game/bgm/bgm01.wav", wav(1.0));
    s.write("game/se/door.wav", wav(0.3));
    s.write("game/voice/v01.wav", wav(0.4));
}

// The expected lines stand in the trace in this order, whatever else comes between them.
void expectInOrder(const std::vector<std::string>& trace, const std::vector<std::string>& expected) {
    auto at = trace.begin();
    for (const std::string& line : expected) {
        at = std::find(at, trace.end(), line);
        ASSERT_NE(at, trace.end()) << "missing or out of order: " << line;
    }
}

} // namespace

TEST(SoundRun, TagsReachTheChannelsAndTheTrace) {
    Scratch s;
    writeSoundGame(s);
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, "click\n", attachSoundGame);
    EXPECT_EQ(run.launchResult, 0);
    EXPECT_EQ(run.status, 0) << run.message;
    const std::vector<std::string>& trace = run.trace;
    const std::vector<std::string> expected{
        "sound\t0\topen\tbgm\\\\bgm01.*",  "sound\t0\tplay\tbgm\\\\bgm01.*", "sound\t2\topen\tse\\\\door.wav",
        "sound\t2\tplay\tse\\\\door.wav",  "sound\t6\topen\tvoice\\\\v01.*", "sound\t6\tplay\tvoice\\\\v01.*",
        "wait\tclick",                     "input\tclick",                   "sound\t3\topen\tse\\\\door.*",
        "sound\t3\tplay\tse\\\\door.*",    "wait\twait",                     "sound\t0\tfadeout\tbgm\\\\bgm01.*",
        "end\tscript",
    };
    expectInOrder(trace, expected);
}

// vnplay with the engine library as it ships: the interpreter runs the script's tags, the
// voice's speaker comes from a variable.
TEST(SoundRun, VnplayPlaysTheScriptsSoundTags) {
    Scratch s;
    writeSoundGame(s);
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nbgm\t=\tbgm\nse\t=\tse\nvoice\t=\tvoice\n");
    s.writeGameText("game/script/start.txt", "<BGM src=\"bgm01\">\n"
                                             "<SE src=\"door.wav\">\n"
                                             "<CALC work=\"speaker\" operator=\"+$春香\">\n"
                                             "<VOICE src=\"v01\" name=\"{speaker}\">\n"
                                             "<SE src=\"door\" id=\"1\" wait=\"on\">\n"
                                             "<BGM mode=\"fadeout\" time=\"5\">\n");
    const auto o = e2e::runVnplay({"--headless", "--trace", s.file("trace"), s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    const std::vector<std::string> expected{
        "tag\t5001\t<BGM src=\"bgm01\">",      "sound\t0\topen\tbgm\\\\bgm01.*", "sound\t0\tplay\tbgm\\\\bgm01.*",
        "tag\t5002\t<SE src=\"door.wav\">",    "sound\t2\topen\tse\\\\door.wav", "sound\t2\tplay\tse\\\\door.wav",
        "sound\t6\topen\tvoice\\\\v01.*",       "sound\t6\tplay\tvoice\\\\v01.*", "sound\t3\topen\tse\\\\door.*",
        "wait\twait",                          "sound\t0\tfadeout\tbgm\\\\bgm01.*", "end\tscript",
    };
    expectInOrder(trace, expected);
}

// An SE the script waits for hides a message page that was cleared and has had nothing
// written since, with the message wipe as before a transition; a page that still shows
// its text stays.
TEST(SoundRun, WaitedForSeHidesAClearedMessagePage) {
    struct Case {
        const char* script;
        bool hides;
    };
    const Case cases[] = {
        {"你好。<P><SE src=\"door\" wait=\"on\">\n", true},
        {"你好。<K><SE src=\"door\" wait=\"on\">\n", false},
    };
    for (const Case& c : cases) {
        Scratch s;
        writeSoundGame(s);
        s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nse\t=\tse\n");
        s.write("config/korvane/soundrun.ini", "[General]\nMessageEffect=1\nMessageSpeed=1\n");
        s.writeGameText("game/script/start.txt", c.script);
        s.write("acts.txt", "click\n");
        const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace",
                                       s.file("trace"), s.file("game")},
                                      s.file("err"));
        ASSERT_EQ(o.exitCode, 0) << o.errors;
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        const auto click = std::find(trace.begin(), trace.end(), "input\tclick");
        const auto open = std::find(click, trace.end(), "sound\t2\topen\tse\\\\door.*");
        ASSERT_NE(open, trace.end()) << c.script << "\n" << e2e::join(trace);
        const bool wiped = std::any_of(click, open, [](const std::string& line) {
            return e2e::parseTransition(line).effect == "message";
        });
        EXPECT_EQ(wiped, c.hides) << c.script << "\n" << e2e::join(trace);
    }
}
