// Start-up and shut-down of the application: game.ini and SYSTEM.INI, the window's
// placement, the order in which the subsystems start and stop, closing.
#include "FrameHarness.h"
#include "base/Report.h"

#include <gtest/gtest.h>

using frametest::GameHarness;

namespace {

// Polls at 5 ms intervals for up to 400 rounds, so it gives up after about two seconds instead of
// hanging the test run. The state is read once more after the loop, so a thread that ends during
// the last sleep still counts as ended.
bool waitForThreadEnd(OCGame& g) {
    for (int i = 0; i < 400 && g.threadRunning(); ++i)
        platform::sleepMs(5);
    return !g.threadRunning();
}

// A step that waits for the player until the game ends.
bool waitingStep(OCGame& g) {
    g.selectionWait(false, false, false);
    return true;
}

} // namespace

TEST(Startup, WithoutAStartKeyRunEndsSilently) {
    GameHarness h("[設定]\nname\t=\tnostart\n");
    // A game.ini without a start key is an ordinary end and no failure: start() answers false, but
    // neither an error text nor a message box is left behind.
    EXPECT_FALSE(h.start(waitingStep));
    EXPECT_TRUE(h.game().startupError().empty());
    EXPECT_TRUE(h.boxes.boxes().empty());
}

TEST(Startup, MissingGameIniNamesTheFileAndTheFolder) {
    GameHarness h;
    std::filesystem::remove(h.folder.path() / "game.ini");
    // The answer has to be waiting before start(), because the prompt comes up while start() is
    // still running.
    h.boxes.answer(platform::Answer::Ignore); // the missing-file prompt
    EXPECT_FALSE(h.start(waitingStep));
    const std::string& error = h.game().startupError();
    EXPECT_NE(error.find("game.ini"), std::string::npos);
    EXPECT_NE(error.find(h.folder.path().string()), std::string::npos);
    // One box in all: it is the prompt itself. The start-up error is handed back through
    // startupError() and puts up no second box.
    ASSERT_EQ(h.boxes.boxes().size(), 1u);
    EXPECT_NE(h.boxes.boxes()[0].text.find("game.ini"), std::string::npos);
}

TEST(Startup, GameIniDefaults) {
    // Only the start script is given, so the name, title and version checked below are the values
    // start-up fills in by itself.
    GameHarness h("[設定]\nstart\t=\tfirst.txt\n");
    ASSERT_TRUE(h.start(waitingStep));
    const OCGame& g = h.game();
    EXPECT_EQ(g.name.str(), "GAME");
    EXPECT_EQ(platform::toUtf8(g.title), "タイトル");
    EXPECT_EQ(g.menuScript.str(), "first.txt");
    EXPECT_EQ(g.version.str(), "1.00");
    // The launcher's title never reaches the window.
    EXPECT_EQ(h.window().state().title, "タイトル");
}

TEST(Startup, SettingsFilesWithBareLineFeedsAreRead) {
    // The harness has already set up its folder, and both files are written over it before start()
    // reads them. Binary mode keeps the bare line feeds on a platform that would turn them into CR
    // LF. Each stream is a temporary that closes at the end of its statement, so the text is on
    // disk in time.
    GameHarness h;
    // As a Linux editor saves them: LF alone ends each line.
    std::ofstream(h.folder.path() / "game.ini", std::ios::binary)
        << platform::fromUtf8("[設定]\nname\t=\tlf\ntitle\t=\t改行\nstart\t=\tstart.txt\n");
    std::ofstream(h.folder.path() / "SYSTEM.INI", std::ios::binary)
        << platform::fromUtf8("[システム]\nwidth\t=\t640\nheight\t=\t480\n");
    ASSERT_TRUE(h.start(waitingStep));
    EXPECT_EQ(h.game().name.str(), "lf");
    EXPECT_EQ(h.window().state().title, "改行");
    EXPECT_EQ(h.game().screenWidth, 640);
    EXPECT_EQ(h.game().screenHeight, 480);
}

TEST(Startup, SystemIniValuesAndDefaults) {
    struct Case {
        const char* what;
        const char* systemIni; // null: no SYSTEM.INI
        // Path of the settings file below the game folder; it is not looked at when systemIni is
        // null.
        const char* where;
        int32_t width, height;
        // The expected folders carry their closing backslash. Start-up adds one where the file
        // leaves it out, so "scr" becomes "scr\", while "mov\" stays as it is.
        const char* scriptFolder;
        const char* movieFolder;
        int32_t blinkTime, bgmVolume;
        bool warned = false; // the size was refused, said on stderr and as a warning report
    };
    // Without any SYSTEM.INI the folders are "script\" and "mpeg\", but a file that merely lacks
    // the keys gives empty ones. The sizes probe two limits at three bytes a pixel: 16384 x 6000
    // has legal sides but needs 294,912,000 bytes, more than the 268,435,456 allowed, while 16384
    // x 600 needs 29,491,200 and passes. A refused side takes the other one with it, so 20000 x
    // 600 ends as 800 x 600.
    const Case cases[] = {
        {"absent", nullptr, "", 800, 600, "script\\", "mpeg\\", 10, 80},
        {"present", "[システム]\nwidth\t=\t640\nheight\t=\t480\nscript\t=\tscr\nmovie\t=\tmov\\\n"
                    "[メッセージ]\nblinkTime\t=\t3\n[サウンド]\nbgm_volume\t=\t60\n",
         "SYSTEM.INI", 640, 480, "scr\\", "mov\\", 3, 60},
        // A missing folder key is the game folder itself: "", never the file-system root.
        {"in the data folder", "[システム]\nwidth\t=\t1024\nheight\t=\t768\n", "data/SYSTEM.INI", 1024, 768,
         "", "", 10, 80},
        {"width 0 falls back to 800 x 600", "[システム]\nwidth\t=\t0\nheight\t=\t480\n", "SYSTEM.INI", 800, 600,
         "", "", 10, 80},
        {"a side above 16384 falls back", "[システム]\nwidth\t=\t20000\nheight\t=\t600\n", "SYSTEM.INI", 800, 600,
         "", "", 10, 80, true},
        {"over 256 MB of back buffer falls back", "[システム]\nwidth\t=\t16384\nheight\t=\t6000\n", "SYSTEM.INI",
         800, 600, "", "", 10, 80, true},
        {"a side of 16384 is accepted", "[システム]\nwidth\t=\t16384\nheight\t=\t600\n", "SYSTEM.INI", 16384,
         600, "", "", 10, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        // The sink is in place before the harness exists, so nothing said during start() is
        // missed. It keeps the first field of each warning report and ignores the other kinds.
        const int sink = report::addSink([&](std::string_view kind, const std::vector<std::string>& fields) {
            if (kind == "warning" && !fields.empty())
                warnings.push_back(fields[0]);
        });
        GameHarness h;
        if (c.systemIni)
            h.folder.write(c.where, c.systemIni);
        ASSERT_TRUE(h.start(waitingStep));
        report::removeSink(sink);
        const OCGame& g = h.game();
        // A refused size is said once; a size of 0 falls back without a word, as it always did.
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        // The count was asserted just above, so warnings[0] exists whenever this branch is taken.
        if (c.warned) {
            EXPECT_NE(warnings[0].find("800 x 600 is used instead"), std::string::npos) << warnings[0];
        }
        EXPECT_EQ(g.screenWidth, c.width);
        EXPECT_EQ(g.screenHeight, c.height);
        // The back buffer has to be made with the size that was finally chosen, not with the one
        // read from the file.
        EXPECT_EQ(h.app.backBuffer()->width(), c.width);
        EXPECT_EQ(g.scriptFolder.str(), c.scriptFolder);
        EXPECT_EQ(g.movieFolder.str(), c.movieFolder);
        EXPECT_EQ(g.startup.blinkTime, c.blinkTime);
        EXPECT_EQ(g.startup.bgmVolume, c.bgmVolume);
    }
}

TEST(Startup, SmallScreenQuestion) {
    struct Case {
        platform::Answer answer;
        bool starts;
        bool fullScreen;
    };
    const Case cases[] = {
        {platform::Answer::Yes, true, true},
        {platform::Answer::No, true, false},
        {platform::Answer::Cancel, false, false},
    };
    for (const Case& c : cases) {
        GameHarness h;
        // The work area is smaller than the default 800 x 600 game, which is what raises the
        // question. It must be set before start(), where the sizes are compared.
        h.windows.setWorkArea({0, 0, 640, 480});
        h.boxes.answer(c.answer);
        EXPECT_EQ(h.start(waitingStep), c.starts);
        const auto boxes = h.boxes.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The text says that the screen is no larger than 800 x 600, asks whether to switch to
        // full screen, and explains that Cancel ends the program.
        EXPECT_EQ(boxes[0].text, "現在の画面サイズが800×600以下です。\nフルスクリーンモードに切り替えますか？\n（キャンセルで終了）");
        EXPECT_EQ(boxes[0].caption, "ご確認ください");
        EXPECT_EQ(boxes[0].style, platform::mb::YesNoCancel | platform::mb::Topmost);
        // After Cancel the game has not started, so there is no window state to compare.
        if (!c.starts)
            continue;
        EXPECT_EQ(h.app.fullScreen(), c.fullScreen);
        if (!c.fullScreen) {
            // A window after all, as large as the screen allows.
            EXPECT_EQ(h.window().state().position, (platform::Point{0, 0}));
            EXPECT_EQ(h.window().state().clientSize, (platform::Size{640, 480}));
        }
    }
}

TEST(Startup, SavedPositionIsClampedIntoTheWorkArea) {
    GameHarness h;
    // Saved before start(), which reads it to place the window. The window is 800 wide, so x =
    // 1500 would put its right edge at 2300; x = 1120 brings that edge to 1920. The negative y is
    // raised to 0.
    saveWindowPosition("frametest", 1500, -20);
    ASSERT_TRUE(h.start(waitingStep));
    EXPECT_EQ(h.window().state().position, (platform::Point{1120, 0}));
}

TEST(Startup, SubsystemsStartAndStopInOrder) {
    GameHarness h;
    // Hooks may be called on the script thread as well as on this one, so the list is only touched
    // under the mutex.
    std::mutex m;
    std::vector<std::string> calls;
    // Makes a hook that notes its name. The name is captured by value because the parameter is
    // gone once record() returns, while the list and the mutex are shared by reference and must
    // outlive the hooks' last call.
    auto record = [&](const char* what) {
        return [&, what] {
            std::lock_guard lock(m);
            calls.push_back(what);
        };
    };
    GameHooks& k = h.game().hooks;
    k.graphics.createDisplayDevice = record("display");
    k.graphics.startScreen = [&](platform::Surface& back, platform::PresentTarget&) {
        EXPECT_EQ(back.width(), 800);
        // This hook takes arguments that record()'s closure does not accept, so the closure is
        // made and called on the spot.
        record("screen")();
    };
    k.dialogs.loadDebugger = record("debugger");
    k.sound.setupSound = record("sound");
    k.runtime.loadPersistentData = record("load data");
    k.runtime.startPlay = [&](const ScanString& start) {
        EXPECT_EQ(start.str(), "start.txt");
        record("start play")();
    };
    k.graphics.pausePresentation = record("pause");
    k.sound.stopAllSound = record("stop sound");
    k.runtime.scriptLoaded = [] { return true; };
    k.runtime.savePersistentData = record("save data");
    k.runtime.unloadScript = record("unload");
    k.graphics.destroyGamePictures = record("pictures");
    k.graphics.stopScreen = record("stop screen");
    k.graphics.releaseDisplayDevice = record("release display");
    ASSERT_TRUE(h.start(waitingStep));
    // Closing earlier could overtake the script thread. Once it waits for the player, the start
    // half of the list is complete.
    ASSERT_TRUE(h.waitForPlayer());
    // The script is still running, so closing asks first; Yes lets the shut-down go ahead.
    h.boxes.answer(platform::Answer::Yes);
    h.app.onClose();
    EXPECT_TRUE(h.app.destroyed());
    // onClose() returns only after the script thread has ended, so the list is final when it is
    // compared.
    EXPECT_FALSE(h.game().threadRunning());
    std::lock_guard lock(m);
    // The shut-down stops all sound twice: once for the window, once in the game's own.
    EXPECT_EQ(calls, (std::vector<std::string>{"display", "screen", "debugger", "sound", "load data",
                                               "start play", "stop sound", "pause", "stop sound",
                                               "save data", "unload", "pictures", "stop screen",
                                               "release display"}));
}

TEST(Startup, ClosingAsksWhileTheScriptRunsAndNotAfter) {
    GameHarness h;
    ASSERT_TRUE(h.start(waitingStep));
    ASSERT_TRUE(h.waitForPlayer());
    // With No the window must survive, and the script thread goes on waiting as before.
    h.boxes.answer(platform::Answer::No);
    h.app.onClose();
    EXPECT_FALSE(h.app.destroyed());
    ASSERT_EQ(h.boxes.boxes().size(), 1u);
    EXPECT_EQ(h.boxes.boxes()[0].text, "是否要退出游戏返回操作系统？");
    EXPECT_EQ(h.boxes.boxes()[0].style, platform::mb::YesNo);

    // Once the script thread has ended, the window closes without a question.
    h.game().quitEvent.set();
    // Setting the event only releases the thread, which then ends in its own time. Closing before
    // that would still count as a running script and put up the question again.
    ASSERT_TRUE(waitForThreadEnd(h.game()));
    h.app.onClose();
    EXPECT_TRUE(h.app.destroyed());
    EXPECT_EQ(h.boxes.boxes().size(), 1u);
}

TEST(Startup, ShutDownSavesTheWindowPositionAndTheNoticeShowsWithoutSound) {
    // The probe is shared by the whole program, so it is set before the harness starts and put
    // back after the harness has gone.
    frame::setSoundOutputProbe([] { return false; });
    {
        GameHarness h;
        ASSERT_TRUE(h.start(waitingStep));
        const auto boxes = h.boxes.boxes();
        ASSERT_EQ(boxes.size(), 1u); // start-up goes on after the notice
        EXPECT_EQ(boxes[0].caption, "information");
        EXPECT_EQ(boxes[0].style, platform::mb::TaskModal);
        h.window().setPosition({33, 44});
        // Closing would otherwise ask, since the script thread still waits; with this flag no
        // answer has to be prepared.
        h.game().closeWithoutAsking = 1;
        h.app.onClose();
        const WindowSettings w = loadWindowSettings("frametest");
        EXPECT_EQ(w.xPos, 33);
        EXPECT_EQ(w.yPos, 44);
    }
    frame::setSoundOutputProbe(nullptr);
}

TEST(Startup, ScreenSizeLimitIsTheBackBuffersBytes) {
    // A row of 16384 pixels takes 49,152 bytes, and the limit is 268,435,456. 5461 rows stay
    // 16,384 bytes below it; one more row gives 268,468,224.
    EXPECT_TRUE(screenSizeFits(16384, 5461));  // 268,419,072 bytes
    EXPECT_FALSE(screenSizeFits(16384, 5462)); // one row more passes 256 MB
    // A single row or column is tiny in bytes, so these two are refused for the length of the side
    // alone.
    EXPECT_FALSE(screenSizeFits(16385, 1));
    EXPECT_FALSE(screenSizeFits(1, 16385));
}

TEST(Startup, TheWindowSizeAndScaleQualityComeFromTheSettingsAndTheSizeIsKept) {
    struct Case {
        const char* what;
        std::optional<platform::Size> saved;
        std::optional<uint32_t> qualitySetting;
        std::optional<platform::ScaleQuality> launcher;
        platform::Size client;
        platform::ScaleQuality quality;
    };
    using Q = platform::ScaleQuality;
    // 4000 x 3000 does not fit the 1920 x 1080 work area; the height decides, and 1440 x 1080
    // keeps the 4:3 shape. A stored 7 names no quality and gives Sharp, as on a first run. In the
    // last row Smooth is stored, yet the launcher's Integer is used.
    const Case cases[] = {
        {"first run", {}, {}, {}, {800, 600}, Q::Sharp},
        {"a remembered size", platform::Size{1000, 700}, {}, {}, {1000, 700}, Q::Sharp},
        {"a remembered size larger than the screen", platform::Size{4000, 3000}, {}, {}, {1440, 1080}, Q::Sharp},
        {"smooth chosen", {}, 0u, {}, {800, 600}, Q::Smooth},
        {"integer chosen", {}, 2u, {}, {800, 600}, Q::Integer},
        {"a stored value out of range", {}, 7u, {}, {800, 600}, Q::Sharp},
        {"the launcher's choice wins", {}, 0u, Q::Integer, {800, 600}, Q::Integer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        h.windows.setWorkArea({0, 0, 1920, 1080});
        if (c.saved)
            saveWindowSize("frametest", c.saved->width, c.saved->height);
        if (c.qualitySetting) {
            // The number is written straight into the settings store, which lets the test store a
            // value such as 7 that the enumeration does not have.
            auto key = h.settings.store().openKey("frametest", platform::KeyOpen::Create);
            ASSERT_TRUE(key && key->setDword("ScaleQuality", *c.qualitySetting));
        }
        // Must come before start(). An empty override leaves the stored setting in charge.
        h.app.setScaleQualityOverride(c.launcher);
        ASSERT_TRUE(h.start(waitingStep));
        EXPECT_EQ(h.window().state().clientSize, c.client);
        EXPECT_EQ(h.window().state().scaleQuality, c.quality);
        // The back buffer keeps the game's size whatever the window's.
        EXPECT_EQ(h.app.backBuffer()->width(), 800);
        // The player resizes the window; the size is there for the next run.
        h.window().setClientSize(platform::Size{1234, 567});
        // The window is destroyed directly, without onClose() and its question; the size has to be
        // saved on this path as well.
        h.app.destroyWindow();
        const WindowSettings w = loadWindowSettings("frametest");
        EXPECT_EQ(w.width, 1234);
        EXPECT_EQ(w.height, 567);
    }
}
