// The settings dialog in the whole engine: Ctrl+T opens it in a click wait, a value changed
// on every page reaches the settings file and the game: the pictures fade in again after
// ExtraCG changed, the music channel's level at the mixer follows the BGM slider, the
// next term link is drawn in the colour chosen, and a WIPE after SkipEffect is skipped.
#include "E2eSupport.h"

#include "../systemDLL/sound/WavFixture.h"

#include "Subsystems.h"
#include "base/Report.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "sound/SoundChannel.h"
#include "sound/SoundState.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using e2e::Scratch;

namespace {

std::string wav(double seconds) { return wavfixture::sineWavFile(seconds); }

void writeSettingsGame(const Scratch& s) {
    s.writeGameText("game/game.ini",
                    "[設定]\nname\t=\tsettingsrun\nstart\t=\tstart.txt\nversion\t=\t2.00\n[音声]\n春香\t1\n");
    s.writeGameText("game/SYSTEM.INI", "[システム]\nscript\t=\tscript\nbgm\t=\tbgm\nvoice\t=\tvoice\n"
                                       "[メッセージ]\nfontSize\t=\t32\n");
    s.writeGameText("game/TEXTBOX.INI", "[BOX0]\nBoxLeft=40\nBoxtop=400\nBoxWidth=720\nBoxHeight=180\n"
                                        "MarginLeft=30\nMarginTop=20\nMarginRight=30\nMarginBottom=20\n");
    s.writeGameText("game/terminology.ini", "[BOX]\nBoxLeft\t=\t100\nBoxtop\t=\t90\nBoxWidth\t=\t600\n"
                                            "BoxHeight\t=\t300\n");
    s.write("game/bgm/theme.wav", wav(8.0));
    s.writeGameText("game/script/term/a.txt", "说明。\n");
    s.writeGameText("game/script/start.txt",
                    "<BGM src=\"theme\">第一页<T href=\"term\\a.txt\">术语术语</T>。<P>"
                    "第二页<T href=\"term\\a.txt\">术语术语</T>。<P><WIPE effect=\"fade\">第三页。<P>\n");
    // Text at once, so that the pages are whole when the acts look at them.
    e2e::useFastText(s, "settingsrun");
}

// "mixer<TAB>ATTENUATION" of the music channel at the mixer: when the dialog is asked for
// (window thread) and once the script thread has its turn after it.
void attachReporting(OCGame& game) {
    engine::attachSubsystems(game);
    auto mixer = [&game] {
        if (sound::SoundState* state = sound::soundState(game))
            report::emit("mixer", {std::to_string(state->device.channel(0).attenuation())});
    };
    game.hooks.dialogs.openDialog = [inner = game.hooks.dialogs.openDialog, mixer](int32_t code) {
        if (code == 40003)
            mixer();
        if (inner)
            inner(code);
    };
    game.hooks.dialogs.settingsDialogClosed = [inner = game.hooks.dialogs.settingsDialogClosed, mixer] {
        mixer();
        if (inner)
            inner();
    };
}

// Pixels of the term colour: pure green as chosen, or the starting 0x7F007F.
int countColour(const QImage& image, bool green) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (green ? (c.green() > 200 && c.red() < 60 && c.blue() < 60)
                      : (c.red() > 100 && c.red() < 150 && c.blue() > 100 && c.blue() < 150 && c.green() < 40))
                ++n;
        }
    return n;
}

std::vector<std::string>::const_iterator findLine(const std::vector<std::string>& trace,
                                                  std::vector<std::string>::const_iterator from,
                                                  const std::string& prefix) {
    return std::find_if(from, trace.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(SettingsRun, ValuesOfEveryPageReachTheFileAndTheGame) {
    Scratch s;
    writeSettingsGame(s);
    const std::string acts = "screenshot before.png\n"
                             "key Ctrl+T\n"
                             "control 1084 1\n" // ExtraCG
                             "control 1005 1\n"
                             "control 1094\n"   // the terminology colour: pure green
                             "control 706 0\ncontrol 707 255\ncontrol 708 0\ncontrol 1\n"
                             "control 1005 2\n"
                             "control 1043 30\n" // the BGM volume
                             "control 1005 3\n"
                             "control 1005 4\n"
                             "control 2\n"
                             "click\n"
                             "screenshot after.png\n"
                             "key Ctrl+T\n"
                             "control 1012 1\n" // SkipEffect
                             "control 2\n"
                             "click\n"
                             "click\n";
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachReporting);
    ASSERT_EQ(run.status, 0) << run.message << "\n" << e2e::join(run.trace);
    const std::vector<std::string>& trace = run.trace;
    const std::string all = e2e::join(trace);

    // The settings file holds what page 108 stored.
    const std::string stored = e2e::readFile(s.file("config/korvane/settingsrun.ini"));
    EXPECT_NE(stored.find("ExtraCG=1"), std::string::npos) << stored;
    EXPECT_NE(stored.find("SkipEffect=1"), std::string::npos) << stored;

    // First dialog: every page visited, the store written on leaving 108, 109 and 110 only.
    const auto open1 = std::find(trace.begin(), trace.end(), "dialog\t106\t设定");
    ASSERT_NE(open1, trace.end()) << all;
    const auto end1 = std::find(open1, trace.end(), "dialog-end\t106\t2");
    ASSERT_NE(end1, trace.end()) << all;
    std::vector<std::string> saves;
    for (auto it = open1; it != end1; ++it)
        if (it->rfind("settings\t", 0) == 0)
            saves.push_back(*it);
    EXPECT_EQ(saves, (std::vector<std::string>{"settings\tsaved\t108", "settings\tsaved\t109", "settings\tsaved\t110"}));
    EXPECT_NE(std::find(open1, end1, "dialog-end\t10\t1"), end1) << all;

    // The mixer: the music channel quieter after the slider went from 80 to 30.
    const auto mixerBefore = findLine(trace, trace.begin(), "mixer\t");
    const auto mixerAfter = findLine(trace, end1, "mixer\t");
    ASSERT_NE(mixerBefore, trace.end()) << all;
    ASSERT_NE(mixerAfter, trace.end()) << all;
    EXPECT_LT(std::stoi(e2e::fields(*mixerAfter)[1]), std::stoi(e2e::fields(*mixerBefore)[1]));

    // ExtraCG changed: the pictures fade in again before the player's next act.
    const auto nextAct = findLine(trace, end1, "input\t");
    const auto refade = findLine(trace, end1, "transition\t");
    ASSERT_NE(refade, trace.end()) << all;
    EXPECT_LT(refade - trace.begin(), nextAct - trace.begin()) << all;
    EXPECT_EQ(e2e::parseTransition(*refade).effect, "fade");
    EXPECT_GT(e2e::parseTransition(*refade).steps + e2e::parseTransition(*refade).dropped, 0);

    // Second dialog, SkipEffect only: nothing fades after it, and the WIPE that follows is
    // skipped.
    const auto open2 = std::find(end1, trace.end(), "dialog\t106\t设定");
    ASSERT_NE(open2, trace.end()) << all;
    const auto end2 = std::find(open2, trace.end(), "dialog-end\t106\t2");
    ASSERT_NE(end2, trace.end()) << all;
    const auto click2 = findLine(trace, end2, "input\t");
    ASSERT_NE(click2, trace.end());
    EXPECT_EQ(findLine(trace, end2, "transition\t") - trace.begin() > click2 - trace.begin(), true) << all;
    const auto wipe = findLine(trace, click2, "transition\t");
    ASSERT_NE(wipe, trace.end()) << all;
    const e2e::Transition w = e2e::parseTransition(*wipe);
    EXPECT_TRUE(w.valid) << *wipe;
    EXPECT_EQ(w.effect, "") << *wipe;
    EXPECT_EQ(w.steps, 0) << *wipe;

    // The term link of the page shown before the dialog is in the starting colour, the next
    // one in the colour chosen.
    const QImage before(QString::fromStdString(s.file("before.png")));
    const QImage after(QString::fromStdString(s.file("after.png")));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(countColour(before, false), 20);
    EXPECT_EQ(countColour(before, true), 0);
    EXPECT_GT(countColour(after, true), 20);
}

// The popup menu's "设定" opens the same dialog on the window thread while the script waits
// in the menu; closing it from page 115 after leaving 108 writes the store once.
TEST(SettingsRun, ThePopupMenuOpensTheDialog) {
    Scratch s;
    writeSettingsGame(s);
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(
        s, "rclick\nmenu 40013\ncontrol 1013 1\ncontrol 1005 4\ncontrol 2\nclick\nclick\nclick\n", attachReporting);
    ASSERT_EQ(run.status, 0) << run.message << "\n" << e2e::join(run.trace);
    std::vector<std::string> lines;
    for (const std::string& l : run.trace)
        if (l.rfind("dialog", 0) == 0 || l.rfind("settings\t", 0) == 0)
            lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"dialog\t106\t设定", "settings\tsaved\t108", "dialog-end\t106\t2"}))
        << e2e::join(run.trace);
    EXPECT_NE(e2e::readFile(s.file("config/korvane/settingsrun.ini")).find("SkipHold=1"), std::string::npos);
}
