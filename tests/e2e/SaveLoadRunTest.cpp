// Saved games between runs of a game: a slot saved by SAVE in one run is loaded by LOAD in
// the next, which goes on at the saved text with the saved picture and variables; a run
// killed while it saves leaves the slot loadable.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include "../systemDLL/sound/WavFixture.h"
#include "platform/DataFiles.h"
#include "runtime/SlotFile.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>

using e2e::Scratch;

namespace {

bool has(const std::vector<std::string>& trace, const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

// The index of the first line equal to `line` at or after `from`; trace.size() when none.
size_t indexOf(const std::vector<std::string>& trace, const std::string& line, size_t from = 0) {
    auto it = std::find(trace.begin() + static_cast<std::ptrdiff_t>(std::min(from, trace.size())), trace.end(), line);
    return static_cast<size_t>(it - trace.begin());
}

std::string wav(double seconds) { return wavfixture::sineWavFile(seconds); }

// One headless run of the scratch game with the acts, traced: name.acts, name.trace and
// name.err in the scratch folder.
struct Played {
    e2e::Outcome outcome;
    std::vector<std::string> trace;
};
Played play(const Scratch& s, const std::string& name, const std::string& acts) {
    s.write(name + ".acts", acts);
    Played p;
    p.outcome = e2e::runVnplay({"--headless", "--autoplay", s.file(name + ".acts"), "--trace",
                                s.file(name + ".trace"), s.file("game")},
                               s.file(name + ".err"));
    p.trace = e2e::lines(e2e::readFile(s.file(name + ".trace")));
    return p;
}

// The first run saves slot 3 after the first page and changes what the second page shows;
// every later run goes straight to LOAD No="new".
void writeSavingGame(const Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tsaveload\ntitle\t=\t存档\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt",
                    "<CALC work=\"runs\" operator=\"runs+1\" mode=\"global\">\n"
                    "<A href=\"#again\" operator=\"runs>1\">\n"
                    "<CALC work=\"coins\" operator=\"7\">\n"
                    "<BACKGROUND src=\"#204060\">\n<WIPE effect=\"fade\" time=\"1\">\n"
                    "第一页。<K>\n"
                    "<SAVE no=\"4\">\n"
                    "<SAVE no=\"3\" comment=\"三号\">\n"
                    "<CALC work=\"coins\" operator=\"8\">\n"
                    "第二页。<K>\n"
                    "<BACKGROUND src=\"#a02010\">\n<WIPE effect=\"fade\" time=\"1\">\n"
                    "第三页。<K>\n"
                    "<MARKER name=\"again\">\n"
                    "<LOAD No=\"new\">\n"
                    "不该到这里。<K>\n");
    e2e::useFastText(s, "saveload");
}

TEST(SaveLoadRun, ASlotSavedInOneRunIsLoadedInTheNextAtTheSavedText) {
    Scratch s;
    writeSavingGame(s);
    const Played first = play(s, "first", "click\nclick\nquit\n");
    ASSERT_EQ(first.outcome.exitCode, 0) << first.outcome.errors;
    const auto& firstTrace = first.trace;
    EXPECT_TRUE(has(firstTrace, "save\t3\t三号")) << e2e::join(firstTrace);
    for (const char* name : {"save03", "comm03.txt", "save03.dat", "save.dat"})
        EXPECT_TRUE(std::filesystem::is_regular_file(s.path() / "game" / "SAVE" / name)) << name;
    EXPECT_EQ(e2e::readFile((s.path() / "game" / "SAVE" / "comm03.txt").string()), "\xc8\xfd\xba\xc5"); // 三号 in GBK
    // Without a comment, the page's text without its tags: 第一页。 in GBK.
    EXPECT_EQ(e2e::readFile((s.path() / "game" / "SAVE" / "comm04.txt").string()), "\xb5\xda\xd2\xbb\xd2\xb3\xa1\xa3");
    const QImage thumbnail((s.path() / "game" / "SAVE" / "save03").string().c_str(), "PNG");
    EXPECT_EQ(thumbnail.size(), QSize(80, 60));

    // The second run loads slot 3: the first page comes back as it was (it does not run
    // again), the saved SAVE runs again, and the second page follows over the first page's
    // background, with the work variable as it was at the save.
    const Played second = play(s, "second", "screenshot loaded.png\nclick\nquit\n");
    ASSERT_EQ(second.outcome.exitCode, 0) << second.outcome.errors;
    const auto& trace = second.trace;
    const size_t load = indexOf(trace, "load\t3");
    ASSERT_LT(load, trace.size()) << e2e::join(trace);
    // The restored variables are reported while the slot is read, before its "load" line.
    const size_t loadTag = indexOf(trace, "tag\t4005\t<LOAD No=\"new\">");
    EXPECT_LT(indexOf(trace, "var\tcoins\t7\t0", loadTag), load) << e2e::join(trace);
    EXPECT_EQ(indexOf(trace, "tag\tffff\t第一页。"), trace.size()) << e2e::join(trace);
    EXPECT_LT(indexOf(trace, "tag\t4004\t<SAVE no=\"3\" comment=\"三号\">", load), trace.size()) << e2e::join(trace);
    EXPECT_LT(indexOf(trace, "tag\tffff\t第二页。", load), trace.size()) << e2e::join(trace);
    // The first page is in the backlog once: the slot saved again after the load holds it
    // once in its history.
    std::vector<uint8_t> state;
    ASSERT_TRUE(platform::readWholeFile((s.path() / "game" / "SAVE" / "save03.dat").string(), state));
    runtime::SlotFile saved;
    ASSERT_TRUE(runtime::readSlotFile(state, saved));
    const auto& history = saved.messageWindow.history;
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const ScanString& t) { return t.view() == "\xb5\xda\xd2\xbb\xd2\xb3\xa1\xa3"; }),
              1);
    const QImage shot(s.file("loaded.png").c_str());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(e2e::near(shot.pixelColor(10, 10), QColor(0x20, 0x40, 0x60), 4))
        << e2e::describe(shot.pixelColor(10, 10));
}

TEST(SaveLoadRun, AKillWhileSavingLeavesTheSlotLoadable) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tkillsave\ntitle\t=\t存档\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt",
                    "<CALC work=\"runs\" operator=\"runs+1\" mode=\"global\">\n"
                    "<A href=\"#again\" operator=\"runs>1\">\n"
                    "<BACKGROUND src=\"#305070\">\n<WIPE effect=\"fade\" time=\"1\">\n"
                    "<MARKER name=\"loop\">\n"
                    "<CALC work=\"n\" operator=\"n+1\">\n"
                    "<SAVE no=\"5\" comment=\"循环\">\n"
                    "<A href=\"#loop\" operator=\"runs<2\">\n"
                    "循环结束。<K>\n"
                    "<MARKER name=\"again\">\n"
                    "<LOAD No=\"5\">\n");
    e2e::useFastText(s, "killsave");
    const std::filesystem::path state = s.path() / "game" / "SAVE" / "save05.dat";
    for (int round = 0; round < 3; ++round) {
        // Saving over and over; killed once a slot exists, at whatever step it is in then.
        std::filesystem::remove_all(s.path() / "game" / "SAVE");
        const pid_t pid = e2e::spawnVnplay({"--headless", s.file("game")}, s.file("kill.err"));
        ASSERT_GT(pid, 0);
        // The first save is whole once the system data after it is there too (save.dat
        // holds the global that sends the next run to its LOAD).
        const std::filesystem::path system = s.path() / "game" / "SAVE" / "save.dat";
        for (int i = 0; i < 1000 && !(std::filesystem::exists(state) && std::filesystem::exists(system)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 25 * round));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(std::filesystem::exists(state)) << e2e::readFile(s.file("kill.err"));

        // The next run loads the slot whole: its LOAD finds a complete file.
        const Played next = play(s, "load", "quit\n");
        const auto& trace = next.trace;
        EXPECT_TRUE(has(trace, "load\t5")) << "round " << round << "\n" << next.outcome.errors << e2e::join(trace);
    }
}


// A slot saved after the first page, loaded after a page was put in before it: the saved
// index now points into the new lines, and the load goes on after the text the window
// showed, wherever it stands now.
TEST(SaveLoadRun, LoadingAfterTheScriptWasEditedLandsOnTheSameText) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tedited\ntitle\t=\t改过\nstart\t=\tstart.txt\n");
    const std::string head = "<CALC work=\"runs\" operator=\"runs+1\" mode=\"global\">\n"
                             "<A href=\"#again\" operator=\"runs>1\">\n";
    const std::string tail = "第一页。<K>\n<SAVE no=\"7\">\n第二页。<K>\n第三页。<K>\n"
                             "<MARKER name=\"again\">\n<LOAD No=\"new\">\n";
    e2e::useFastText(s, "edited");
    s.writeGameText("game/script/start.txt", head + tail);
    const Played first = play(s, "first", "click\nquit\n");
    ASSERT_EQ(first.outcome.exitCode, 0) << first.outcome.errors;

    s.writeGameText("game/script/start.txt",
                    head + "<CALC work=\"x\" operator=\"1\">\n<CALC work=\"y\" operator=\"2\">\n新的一页。<K>\n" + tail);
    const Played second = play(s, "second", "click\nquit\n");
    ASSERT_EQ(second.outcome.exitCode, 0) << second.outcome.errors;
    const auto& trace = second.trace;
    const size_t load = indexOf(trace, "load\t7");
    ASSERT_LT(load, trace.size()) << e2e::join(trace);
    // The key wait after the shown text, then the second page: neither the new page nor
    // the shown one runs again.
    EXPECT_EQ(indexOf(trace, "tag\tffff\t新的一页。", load), trace.size()) << e2e::join(trace);
    EXPECT_EQ(indexOf(trace, "tag\tffff\t第一页。", load), trace.size()) << e2e::join(trace);
    EXPECT_LT(indexOf(trace, "tag\tffff\t第二页。", load), trace.size()) << e2e::join(trace);
}

// A slot whose state file was cut short: LOAD shows the error once, restores nothing and the
// game goes on after the LOAD.
TEST(SaveLoadRun, ADamagedSlotShowsTheErrorOnceAndTheGameGoesOn) {
    Scratch s;
    writeSavingGame(s);
    const Played first = play(s, "first", "click\nquit\n");
    ASSERT_EQ(first.outcome.exitCode, 0) << first.outcome.errors;
    const std::filesystem::path state = s.path() / "game" / "SAVE" / "save03.dat";
    const std::string bytes = e2e::readFile(state.string());
    ASSERT_GT(bytes.size(), 40u);
    s.write("game/SAVE/save03.dat", bytes.substr(0, bytes.size() / 2));

    const Played second = play(s, "second", "answer ok\nquit\n");
    ASSERT_EQ(second.outcome.exitCode, 0) << second.outcome.errors;
    const auto& trace = second.trace;
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("box\t", 0) == 0; }), 2)
        << "the error, then the quit question\n" << e2e::join(trace);
    EXPECT_FALSE(has(trace, "load\t3")) << e2e::join(trace);
    EXPECT_TRUE(has(trace, "tag\tffff\t不该到这里。")) << e2e::join(trace);
    EXPECT_NE(second.outcome.errors.find("cannot load slot 3"), std::string::npos) << second.outcome.errors;
}


// The player's way: Ctrl+S opens the save screen and a row saves; the next run's Ctrl+L
// opens the load screen, the same row loads, and the game is back at the saved page with
// the music that played there.
TEST(SaveLoadRun, TheScreensSaveAndLoadByTheAcceleratorsAcrossRuns) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tscreens\ntitle\t=\t存档\nstart\t=\tstart.txt\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nbgm\t=\tbgm\n");
    s.write("game/bgm/first.wav", wav(1.0));
    s.write("game/bgm/second.wav", wav(1.0));
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"#204060\">\n<WIPE effect=\"fade\" time=\"1\">\n<BGM src=\"first\">\n"
                    "第一页。<K>\n<BGM src=\"second\">\n第二页。<K>\n第三页。<K>\n");
    e2e::useFastText(s, "screens");
    // EditComment is on: the comment dialog comes with the page text, and OK takes it. The
    // popup menu opened and closed first: the offscreen platform's warnings about what it
    // cannot do for a window are not printed.
    const Played first = play(s, "first", "rclick\nclick\nclick\nkey Ctrl+S\ncontrol 302\ncontrol 1\nquit\n");
    ASSERT_EQ(first.outcome.exitCode, 0) << first.outcome.errors;
    EXPECT_EQ(first.outcome.errors.find("This plugin does not support"), std::string::npos) << first.outcome.errors;
    const size_t saveScreen = indexOf(first.trace, "dialog\t112\tSave");
    ASSERT_LT(saveScreen, first.trace.size()) << first.outcome.errors << e2e::join(first.trace);
    EXPECT_LT(indexOf(first.trace, "dialog\t107\t输入", saveScreen), first.trace.size()) << e2e::join(first.trace);
    const size_t saved = indexOf(first.trace, "save\t2\t第二页。", saveScreen);
    EXPECT_LT(saved, indexOf(first.trace, "dialog-end\t112\t-1", saveScreen)) << e2e::join(first.trace);
    for (const char* name : {"save02", "comm02.txt", "save02.dat"})
        EXPECT_TRUE(std::filesystem::is_regular_file(s.path() / "game" / "SAVE" / name)) << name;

    // The load screen starts at the slot saved last by hand: slot 2 is its first row.
    const Played second = play(s, "second", "key Ctrl+L\ncontrol 300\nquit\n");
    ASSERT_EQ(second.outcome.exitCode, 0) << second.outcome.errors;
    const auto& trace = second.trace;
    const size_t loadScreen = indexOf(trace, "dialog\t112\tLoad");
    ASSERT_LT(loadScreen, trace.size()) << e2e::join(trace);
    const size_t chosen = indexOf(trace, "dialog-end\t112\t2", loadScreen);
    const size_t load = indexOf(trace, "load\t2", chosen);
    ASSERT_LT(load, trace.size()) << e2e::join(trace);
    const auto music = std::find_if(trace.begin() + static_cast<std::ptrdiff_t>(chosen), trace.begin() + static_cast<std::ptrdiff_t>(load),
                                    [](const std::string& l) {
                                        return l.rfind("sound\t", 0) == 0 && l.find("\tplay\t") != std::string::npos &&
                                               l.find("second") != std::string::npos;
                                    });
    EXPECT_NE(music, trace.begin() + static_cast<std::ptrdiff_t>(load)) << e2e::join(trace);
    // The saved page comes back drawn as it was, waiting at its key wait: its text does
    // not run again.
    EXPECT_EQ(indexOf(trace, "tag\tffff\t第二页。", load), trace.size()) << e2e::join(trace);
    EXPECT_LT(indexOf(trace, "tag\t1000\t<K>", load), indexOf(trace, "wait\tclick", load)) << e2e::join(trace);
}

} // namespace

namespace {

// LOAD "new" before anything was ever saved does nothing: the script goes on after it.
TEST(SaveLoadRun, LoadNewWithNothingSavedGoesOn) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tnothingsaved\ntitle\t=\t存档\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", "<LOAD No=\"new\">\n接着。<K>\n");
    e2e::useFastText(s, "nothingsaved");
    const Played run = play(s, "run", "quit\n");
    ASSERT_EQ(run.outcome.exitCode, 0) << run.outcome.errors;
    EXPECT_TRUE(has(run.trace, "tag\tffff\t接着。")) << e2e::join(run.trace);
    EXPECT_EQ(std::count_if(run.trace.begin(), run.trace.end(), [](const std::string& l) { return l.rfind("load\t", 0) == 0; }), 0);
}

} // namespace
