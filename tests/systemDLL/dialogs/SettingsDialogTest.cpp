// The settings dialog: driven by autoplay acts in a headless game in this process (its
// script step asks for the dialog as Ctrl+T does, through UI request 4 with 40003), with
// the game's settings file, sound state and voice classes; and on the window thread, where
// what each page shows is looked at and every page is drawn to a picture.
#include "../../e2e/E2eSupport.h"
#include "../sound/WavFixture.h"

#include "automation/OpenDialog.h"
#include "base/IniFile.h"
#include "base/Report.h"
#include "dialogs/EngineDialog.h"
#include "dialogs/SettingsDialog.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "platform/AudioDevice.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "resource/ResourceStream.h"
#include "sound/SoundCommands.h"
#include "sound/SoundSettings.h"
#include "sound/SoundState.h"
#include "text/TextState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using e2e::Scratch;

namespace {

// ---------------------------------------------------------------- the dialog in a game

struct GameSetup {
    bool voices = true;    // game.ini lists two characters and a test voice
    bool termList = true;  // the game explains its terms
    std::string settings;  // the settings file's [General] lines
    uint8_t autoAdvance = 0;
};
GameSetup g_setup;

GameSetup stored(std::string settings, uint8_t autoAdvance = 0) {
    GameSetup g;
    g.settings = std::move(settings);
    g.autoAdvance = autoAdvance;
    return g;
}
GameSetup noVoices() {
    GameSetup g;
    g.voices = false;
    return g;
}
GameSetup noTerms() {
    GameSetup g;
    g.termList = false;
    return g;
}

std::string wav(double seconds) { return wavfixture::sineWavFile(seconds); }

std::string onOff(uint32_t v) { return std::to_string(v); }

// The values the dialog changes, one "after" line once it has closed.
void reportValues(OCGame& game, const dialogs::SettingsDialogResult& result) {
    const PlayerSettings& s = playerSettings();
    const sound::PlayerSound p = sound::playerSound(game);
    std::string voices;
    for (const sound::VoiceClass& c : sound::voiceClasses(game))
        voices += c.enabled ? '1' : '0';
    report::emit("after",
                 {"SkipEffect=" + onOff(s.SkipEffect), "shading=" + onOff(s.shading), "ExtraCG=" + onOff(s.ExtraCG),
                  "MovieMode=" + std::to_string(s.MovieMode), "AutoHitret=" + onOff(s.AutoHitret),
                  "VoiceSync=" + onOff(s.VoiceSync), "auto=" + std::to_string(game.autoAdvance.load()),
                  "MessageSpeed=" + std::to_string(s.MessageSpeed), "TimeOut=" + std::to_string(s.TimeOut),
                  "terms=" + onOff(s.terminologyExplanation),
                  "colour=" + ScanString::format("%06x", static_cast<unsigned>(s.terminologyColour)).str(),
                  "music=" + std::string(p.musicOff ? "off" : "on") + std::to_string(p.musicVolume),
                  "voices=" + voices, "pictures=" + std::string(result.picturesChanged ? "changed" : "same")});
}

void attachSettingsGame(OCGame& game) {
    sound::attachSound(game);
    text::textState(game).termList = g_setup.termList;
    // What the text's layout files set at start-up: term links on when the game has terms.
    playerSettings().terminologyExplanation = g_setup.termList ? 1 : 0;
    playerSettings().terminologyColour = 0x7F007F; // not stored: each run starts with it
    game.hooks.dialogs.openWebAddress = [](const ScanString& address) { report::emit("web", {address.str()}); };
    game.hooks.dialogs.openDialog = [&game](int32_t code) {
        if (code == 40003)
            reportValues(game, dialogs::runSettingsDialog(game));
    };
    // The frame calls it once UI request 4 with 40003 is done (the SYSTEM command's way).
    game.hooks.dialogs.settingsDialogClosed = [] { report::emit("closed", {}); };
    auto steps = std::make_shared<int>(0);
    game.hooks.runtime.step = [&game, steps] {
        if ((*steps)++ != 0)
            return false;
        game.autoAdvance = g_setup.autoAdvance;
        game.sendUIRequest(UIRequest{4, 40003, {}});
        return false;
    };
}

e2e::InProcessRun play(const Scratch& s, const std::string& acts) {
    std::string ini = "[設定]\nname\t=\tsettings\nversion\t=\t1.25\nstart\t=\tstart.txt\n";
    if (g_setup.voices)
        ini += "[音声]\n春香\t1\n千早\t1\n[テスト音声]\ntest01\n";
    s.writeGameText("game/game.ini", ini);
    s.writeGameText("game/SYSTEM.INI", "[システム]\nvoice\t=\tvoice\n");
    s.write("game/voice/test01.wav", wav(0.2));
    if (!g_setup.settings.empty())
        s.write("config/korvane/settings.ini", "[General]\n" + g_setup.settings);
    e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachSettingsGame);
    EXPECT_EQ(run.launchResult, 0);
    return run;
}

// The dialog's own lines: acts, opening and closing, store writes, the values after.
std::vector<std::string> dialogLines(const std::vector<std::string>& trace) {
    static const char* const kinds[] = {"input", "dialog", "dialog-end", "settings", "after", "web", "closed"};
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        const std::string kind = line.substr(0, line.find('\t'));
        if (std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds) && kind != "input")
            out.push_back(line);
    }
    return out;
}

std::string after(const std::vector<std::string>& trace) {
    for (const std::string& line : trace)
        if (line.rfind("after\t", 0) == 0)
            return line;
    return {};
}

// "Name=value" of the settings file (the store's own file).
std::map<std::string, std::string> storedValues(const Scratch& s) {
    std::map<std::string, std::string> out;
    for (const std::string& line : e2e::lines(e2e::readFile(s.file("config/korvane/settings.ini")))) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

} // namespace

// Each case: what the acts do and the lines the dialog leaves (the dialog's, the store's,
// the values after) with the values the settings file then holds.
TEST(SettingsDialog, ActsChangeTheValuesTheirPagesStandFor) {
    struct Case {
        const char* name;
        GameSetup setup;
        const char* acts;
        std::vector<std::string> saves;           // "settings" lines, in order
        std::vector<std::string> afterHolds;      // fields of the "after" line
        std::map<std::string, std::string> file;  // values of the settings file; empty: no file
    };
    const std::vector<Case> cases = {
        {"page 108 is stored when it is left, once; 114 and 115 write nothing",
         stored("SkipEffect=0\nshading=1\nMovieMode=1\n"),
         "control 1012 1\ncontrol 1081\ncontrol 1018 1\ncontrol 1005 3\ncontrol 1005 4\ncontrol 2\n",
         {"settings\tsaved\t108"},
         {"SkipEffect=1", "shading=0", "MovieMode=2", "pictures=changed"},
         {{"SkipEffect", "1"}, {"shading", "0"}, {"MovieMode", "2"}}},
        {"nothing changed: the pictures stay, Escape on page 108 still stores it", GameSetup{}, "key Escape\n",
         {"settings\tsaved\t108"},
         {"pictures=same"},
         {{"ExtraCG", "0"}}},
        {"ExtraCG changes the pictures", GameSetup{}, "control 1084 1\ncontrol 2\n", {"settings\tsaved\t108"},
         {"ExtraCG=1", "pictures=changed"}, {{"ExtraCG", "1"}}},
        {"auto-advance checked while AutoHitret is clear checks it and enables the delay",
         stored("AutoHitret=0\nVoiceSync=0\n"),
         "control 1005 1\ncontrol 1091 1\ncontrol 1026 150\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"AutoHitret=1", "auto=1", "TimeOut=150"},
         {{"AutoHitret", "1"}, {"TimeOut", "150"}}},
        {"clearing AutoHitret while auto-advance is on and VoiceSync is off clears auto-advance",
         stored("AutoHitret=1\nVoiceSync=0\n", 1),
         "control 1005 1\ncontrol 1022 0\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"AutoHitret=0", "auto=0"},
         {{"AutoHitret", "0"}}},
        {"with VoiceSync on, clearing AutoHitret keeps auto-advance",
         stored("AutoHitret=1\nVoiceSync=1\n", 1),
         "control 1005 1\ncontrol 1022 0\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"AutoHitret=0", "auto=1"},
         {}},
        {"VoiceSync switched on switches auto-advance on",
         stored("AutoHitret=0\nVoiceSync=0\n"),
         "control 1005 1\ncontrol 1023 1\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"VoiceSync=1", "auto=1", "AutoHitret=0"},
         {{"VoiceSync", "1"}}},
        {"sliders far out of range show clamped and are stored as read until moved",
         stored("MessageSpeed=900\nTimeOut=60000\n"),
         "control 1005 1\ncontrol 1025 7\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"MessageSpeed=7", "TimeOut=60000"},
         {{"MessageSpeed", "7"}, {"TimeOut", "60000"}}},
        {"the sound page: music off, its volume, a character's voice off",
         GameSetup{},
         "control 1005 2\ncontrol 1040 0\ncontrol 1043 30\ncontrol 1052 0\ncontrol 1045\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t110"},
         {"music=off30", "voices=10"},
         {}},
        {"the terminology colour chosen, OK keeps it",
         GameSetup{},
         "control 1005 1\ncontrol 1094\ncontrol 706 0\ncontrol 707 255\ncontrol 708 0\ncontrol 1\ncontrol 2\n",
         {"settings\tsaved\t108", "dialog\t10\t颜色", "dialog-end\t10\t1", "settings\tsaved\t109"},
         {"colour=00ff00", "terms=1"},
         {}},
        {"the colour chooser cancelled keeps the old colour",
         GameSetup{},
         "control 1005 1\ncontrol 1094\ncontrol 706 0\ncontrol 2\ncontrol 2\n",
         {"settings\tsaved\t108", "dialog\t10\t颜色", "dialog-end\t10\t2", "settings\tsaved\t109"},
         {"colour=7f007f"},
         {}},
        {"terminology switched off disables the colour button's use",
         GameSetup{},
         "control 1005 1\ncontrol 1090 0\ncontrol 2\n",
         {"settings\tsaved\t108", "settings\tsaved\t109"},
         {"terms=0"},
         {}},
        {"the version page's link opens the maker's address",
         GameSetup{},
         "control 1005 3\ncontrol 1072\ncontrol 2\n",
         {"settings\tsaved\t108", "web\thttp://korvane.example/"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        g_setup = c.setup;
        const e2e::InProcessRun r = play(s, c.acts);
        EXPECT_EQ(r.status, 0) << r.message;
        std::vector<std::string> lines = dialogLines(r.trace);
        std::vector<std::string> saves;
        for (const std::string& line : lines)
            if (line.rfind("settings\t", 0) == 0 || line.rfind("web\t", 0) == 0 || line.rfind("dialog\t10\t", 0) == 0 ||
                line.rfind("dialog-end\t10\t", 0) == 0)
                saves.push_back(line);
        EXPECT_EQ(saves, c.saves) << e2e::join(r.trace);
        const std::string values = after(r.trace);
        for (const std::string& field : c.afterHolds)
            EXPECT_NE(values.find("\t" + field), std::string::npos) << field << " in " << values;
        const auto stored = storedValues(s);
        for (const auto& [name, value] : c.file)
            EXPECT_EQ(stored.count(name) ? stored.at(name) : "(missing)", value) << name;
        // The dialog opened and closed as 106 with its title; then the script thread had its
        // turn to show what changed.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "dialog\t106\t设定"), lines.end());
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "closed");
    }
}

// Acts the dialog does not take end the run naming them: a hidden or disabled control, a
// radio button cleared, a tab past the last.
TEST(SettingsDialog, ActsThatDoNotFitEndTheRunNamingThem) {
    struct Case {
        const char* name;
        GameSetup setup;
        const char* acts;
        const char* message;
    };
    const Case cases[] = {
        {"the delay slider is disabled while AutoHitret is clear", stored("AutoHitret=0\n"),
         "control 1005 1\ncontrol 1026 5\n", "is disabled"},
        {"voice controls are hidden without character voices", noVoices(),
         "control 1005 2\ncontrol 1044 5\n", "is hidden"},
        {"the terminology switch is hidden without a terminology list", noTerms(),
         "control 1005 1\ncontrol 1090 1\n", "is hidden"},
        {"the missing-file switch is hidden without the debugger", GameSetup{}, "control 1019 1\n", "is hidden"},
        {"a radio button is selected with 1 only", GameSetup{}, "control 1017 0\n", "VALUE from 1 to 1"},
        {"five tabs", GameSetup{}, "control 1005 5\n", "VALUE from 0 to 4"},
        {"a slider's range", GameSetup{}, "control 1005 1\ncontrol 1025 21\n", "VALUE from 0 to 20"},
        {"the colour chooser's values", GameSetup{}, "control 1005 1\ncontrol 1094\ncontrol 707 256\n",
         "VALUE from 0 to 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        g_setup = c.setup;
        const e2e::InProcessRun r = play(s, c.acts);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

// ---------------------------------------------------------------- on the window thread

namespace {

struct WindowGame {
    OCGame game;
    std::vector<std::string> web;

    explicit WindowGame(bool voices, bool termList) {
        sound::attachSound(game);
        // The null output: the version page names the output the device plays through.
        platform::AudioDeviceOptions options;
        options.output = platform::AudioOutputKind::Null;
        sound::soundState(game)->deviceOptions = options;
        game.hooks.sound.setupSound();
        if (voices) {
            IniFile ini(platform::fromUtf8("[音声]\n春香\t1\n千早\t0\n律子\t1\n[テスト音声]\nt\n"));
            game.hooks.sound.readVoiceSections(ini);
        }
        text::textState(game).termList = termList;
    }
};

// Runs `look` once the dialog is on screen, then closes it.
void withDialog(OCGame& game, const std::function<void(dialogs::EngineDialog&, frame::OpenDialog&)>& look) {
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<dialogs::EngineDialog*>(QApplication::activeModalWidget());
        frame::OpenDialog* open = frame::openDialog();
        if (dialog && open) {
            look(*dialog, *open);
            looked = true;
        }
        if (dialog)
            dialog->done(dialogs::IdCancel);
    });
    dialogs::runSettingsDialog(game);
    EXPECT_TRUE(looked) << "the dialog did not open";
}

bool shown(dialogs::EngineDialog& d, int32_t id) {
    QWidget* w = d.control(id);
    return w && w->isVisible();
}

} // namespace

// What each page shows for the game it belongs to, what it draws, the sliders' steps, the
// report on the version page and the custom colours that go through the chooser. The
// pages are drawn to /tmp/settings-page-108.png ... /tmp/settings-page-115.png.
TEST(SettingsDialog, PagesOnTheWindowThread) {
    int argc = 1;
    char name[] = "test_dialogs";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::setAnsiCodePage(936);
    platform::setSettingsStore(platform::makeMemorySettingsStore());
    PlayerSettings& s = playerSettings();
    applyDefaults(s, MachineClass{true, 2000});

    // Visibility by the game: voices, terminology list, debugger.
    struct Visibility {
        bool voices, terms;
        std::vector<int32_t> shownOn109, hiddenOn109, shownOn110, hiddenOn110;
    };
    const Visibility visibility[] = {
        {true, true, {1020, 1089, 1096, 1091, 1022, 1023, 1024, 1025, 1026, 1090, 1094}, {1021},
         {1040, 1041, 1042, 1043, 1049, 1044, 1045, 1050, 1051, 1052, 1053}, {1054}},
        {false, false, {1020, 1022, 1025, 1026}, {1021, 1023, 1024, 1090, 1094},
         {1040, 1041, 1043, 1049}, {1042, 1044, 1045, 1050, 1051}},
    };
    for (const Visibility& v : visibility) {
        SCOPED_TRACE(v.voices ? "voices and terms" : "neither");
        WindowGame g(v.voices, v.terms);
        s.terminologyExplanation = 1;
        withDialog(g.game, [&](dialogs::EngineDialog& d, frame::OpenDialog& open) {
            std::string error;
            EXPECT_TRUE(shown(d, 1011));
            EXPECT_FALSE(shown(d, 1010));
            EXPECT_FALSE(shown(d, 1083));
            EXPECT_FALSE(shown(d, 1019)); // no debugger bridge
            EXPECT_FALSE(shown(d, 1093));
            ASSERT_TRUE(open.actOnControl(1005, 1, error)) << error;
            for (int32_t id : v.shownOn109)
                EXPECT_TRUE(shown(d, id)) << id;
            for (int32_t id : v.hiddenOn109)
                EXPECT_FALSE(shown(d, id)) << id;
            ASSERT_TRUE(open.actOnControl(1005, 2, error)) << error;
            for (int32_t id : v.shownOn110)
                EXPECT_TRUE(shown(d, id)) << id;
            for (int32_t id : v.hiddenOn110)
                EXPECT_FALSE(shown(d, id)) << id;
            if (v.voices) {
                auto* second = qobject_cast<QAbstractButton*>(d.control(1052));
                ASSERT_NE(second, nullptr);
                EXPECT_EQ(second->text(), QString::fromUtf8("千早"));
                EXPECT_FALSE(second->isChecked());
            }
        });
        // Without a terminology list the switch is cleared.
        EXPECT_EQ(s.terminologyExplanation != 0, v.terms);
    }
    {
        // With the debugger bridge loaded, the missing-file switch and the debug mode show.
        WindowGame debugged(false, false);
        debugged.game.hooks.dialogs.debuggerLoaded = [] { return true; };
        withDialog(debugged.game, [&](dialogs::EngineDialog& d, frame::OpenDialog&) {
            EXPECT_TRUE(shown(d, 1019));
            EXPECT_TRUE(shown(d, 1093));
        });
    }

    WindowGame g(true, true);
    g.game.version = "1.25";

    // Sliders: ranges, out-of-range values clamped when shown, line and page steps.
    s.MessageSpeed = 900;
    s.TimeOut = 5;
    s.AutoHitret = 1;
    withDialog(g.game, [&](dialogs::EngineDialog& d, frame::OpenDialog& open) {
        std::string error;
        ASSERT_TRUE(open.actOnControl(1005, 1, error)) << error;
        auto* speed = qobject_cast<QSlider*>(d.control(1025));
        auto* delay = qobject_cast<QSlider*>(d.control(1026));
        ASSERT_TRUE(speed && delay);
        EXPECT_EQ(speed->maximum(), 20);
        EXPECT_EQ(speed->value(), 20);
        EXPECT_EQ(s.MessageSpeed, 900); // shown clamped, kept as read
        EXPECT_EQ(delay->maximum(), 200);
        struct Step {
            QAbstractSlider::SliderAction action;
            int expected;
        };
        const Step steps[] = {
            {QAbstractSlider::SliderPageStepSub, 0}, // 5 - 10 stops at 0
            {QAbstractSlider::SliderSingleStepAdd, 1},
            {QAbstractSlider::SliderPageStepAdd, 11},
            {QAbstractSlider::SliderToMaximum, 200},
            {QAbstractSlider::SliderPageStepAdd, 200},
            {QAbstractSlider::SliderSingleStepSub, 199},
        };
        for (const Step& step : steps) {
            delay->triggerAction(step.action);
            EXPECT_EQ(delay->value(), step.expected);
            EXPECT_EQ(s.TimeOut, step.expected);
        }
    });

    // The version page: the report, the versions, the link.
    withDialog(g.game, [&](dialogs::EngineDialog& d, frame::OpenDialog& open) {
        std::string error;
        ASSERT_TRUE(open.actOnControl(1005, 3, error)) << error;
        auto* report = qobject_cast<QPlainTextEdit*>(d.control(1070));
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->isReadOnly());
        const QString text = report->toPlainText();
        for (const char* part : {"屏幕分辨率: ", "内存   可用空间: ", "系统驱动器信息:  ", "桌面: ", "声音输出: null"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        EXPECT_EQ(qobject_cast<QLabel*>(d.control(1091))->text(), QStringLiteral("1.25"));
        EXPECT_FALSE(qobject_cast<QLabel*>(d.control(1088))->text().isEmpty());
        EXPECT_TRUE(d.control(1072)->font().underline());
        EXPECT_EQ(d.control(1072)->cursor().shape(), Qt::PointingHandCursor);
    });

    s.terminologyExplanation = 1;
    // The custom colours go into the chooser and come back with what the player added.
    for (int i = 0; i < 3; ++i)
        g.game.customColours[static_cast<size_t>(i)] = static_cast<uint8_t>(10 * (i + 1));
    withDialog(g.game, [&](dialogs::EngineDialog& d, frame::OpenDialog& open) {
        std::string error;
        ASSERT_TRUE(open.actOnControl(1005, 1, error)) << error;
        QColor inChooser;
        QTimer::singleShot(50, [&] {
            auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            inChooser = QColorDialog::customColor(0);
            QColorDialog::setCustomColor(1, QColor(1, 2, 3));
            chooser->setCurrentColor(QColor(0, 0, 255));
            chooser->accept();
        });
        ASSERT_TRUE(open.actOnControl(1094, std::nullopt, error)) << error;
        // The chooser opens from the event loop; wait here until it has closed.
        for (int i = 0; i < 200 && !inChooser.isValid(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        EXPECT_EQ(inChooser, QColor(10, 20, 30));
        (void)d;
    });
    EXPECT_EQ(s.terminologyColour, 0xFF0000u);
    EXPECT_EQ(std::vector<uint8_t>(g.game.customColours.begin() + 4, g.game.customColours.begin() + 8),
              (std::vector<uint8_t>{1, 2, 3, 0}));

    // The font chooser's cancel, as fontshim finds the dialog: a visible top-level dialog
    // titled "设定", rejected. Page 108 is stored on the way out and the store written.
    g.game.name = "fontshim";
    s.SkipHold = 0;
    bool cancelled = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == QString::fromUtf8("设定")) {
                std::string error;
                frame::openDialog()->actOnControl(1013, 1, error);
                dialog->reject();
                cancelled = true;
                return;
            }
        }
    });
    dialogs::runSettingsDialog(g.game);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(s.SkipHold, 1u);
    auto key = platform::settingsStore()->openKey("fontshim", platform::KeyOpen::Existing);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->queryDword("SkipHold"), std::optional<uint32_t>(1));

    // Every page drawn.
    withDialog(g.game, [&](dialogs::EngineDialog& d, frame::OpenDialog& open) {
        const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0;
        EXPECT_EQ(d.width(), static_cast<int>(std::lround(440 * scale)));
        auto* tabs = qobject_cast<QTabBar*>(d.control(1005));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(4), QString::fromUtf8("快捷键一览"));
        std::string error;
        for (int tab = 0; tab < 5; ++tab) {
            ASSERT_TRUE(open.actOnControl(1005, tab, error)) << error;
            const QImage picture = d.grab().toImage();
            EXPECT_FALSE(picture.isNull());
            picture.save(QString::fromStdString("/tmp/settings-page-" + std::to_string(dialogs::SettingsPages[tab]) +
                                                ".png"));
        }
    });
}
