// The game window's handlers on the window thread: accelerators, the popup menu's state,
// the full-screen toggle, UI requests, dropped files and the audio-device question.
#include "FrameHarness.h"

#include "platform/Desktop.h"

#include <gtest/gtest.h>

using frametest::GameHarness;
using platform::MouseButton;

namespace {

// The script thread stays out of the way (it consumes no event) until the game ends, so
// that the test sees what the handlers left for it.
bool idleStep(OCGame& g) {
    // Blocks until the game ends, and false then tells the caller that there is nothing more to
    // run.
    g.quitEvent.event()->wait();
    return false;
}

} // namespace

TEST(WindowHandlers, CtrlFTogglesAtOnceUnlessMaskBitZeroIsSet) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "bit 0 set" : "bit 0 clear");
        GameHarness h;
        std::vector<int32_t> seenDuringToggle;
        // The hook notes the accelerator command at the moment of the switch, which is the one
        // time the test can see it before the handler resets it. Returning true accepts the new
        // mode.
        h.game().hooks.graphics.setFullScreenMode = [&](int32_t w, int32_t hgt) {
            EXPECT_EQ(w, 800);
            EXPECT_EQ(hgt, 600);
            seenDuringToggle.push_back(h.game().acceleratorCommand);
            return true;
        };
        ASSERT_TRUE(h.start(idleStep));
        h.game().menuMask = blocked ? menumask::DisplayMode : 0u;
        // The handler runs on the test's own thread, so its effects can be checked as soon as it
        // returns.
        h.app.onCommand(40004, platform::CommandSource::Accelerator);
        EXPECT_EQ(h.app.fullScreen(), !blocked);
        EXPECT_EQ(h.window().state().fullScreen, !blocked);
        // The script thread sees 40004 while the window toggles, then -1; blocked, only -1.
        EXPECT_EQ(seenDuringToggle, blocked ? std::vector<int32_t>{} : std::vector<int32_t>{40004});
        EXPECT_EQ(h.game().acceleratorCommand, -1);
        // The event is set in the blocked case too, so a waiting script wakes up and finds -1.
        EXPECT_TRUE(h.game().acceleratorEvent.isSet());
    }
}

TEST(WindowHandlers, FullScreenToggleSavesAndRestoresThePosition) {
    GameHarness h;
    ASSERT_TRUE(h.start(idleStep));
    h.window().setPosition({120, 80});
    h.app.onCommand(40014, platform::CommandSource::Menu);
    EXPECT_TRUE(h.app.fullScreen());
    const WindowSettings saved = loadWindowSettings("frametest");
    EXPECT_EQ(saved.xPos, 120);
    EXPECT_EQ(saved.yPos, 80);
    // Moved away while in full screen, so that coming back to (120, 80) proves the saved position
    // is used and not the current one.
    h.window().setPosition({0, 0});
    h.app.toggleFullScreen();
    EXPECT_FALSE(h.app.fullScreen());
    EXPECT_EQ(h.window().state().position, (platform::Point{120, 80}));
    // A display that refuses keeps the window.
    h.game().hooks.graphics.setFullScreenMode = [](int32_t, int32_t) { return false; };
    // The hook now answers false, and the handler must not note full screen as reached.
    h.app.toggleFullScreen();
    EXPECT_FALSE(h.app.fullScreen());
}

TEST(WindowHandlers, PopupMenuIsGreyedByTheMaskAndChecksItsStates) {
    const auto plain = popupMenu104(0, false, false);
    // The size is asserted before the entries at fixed positions are read.
    ASSERT_EQ(plain.size(), 16u);
    EXPECT_EQ(plain[0].text, "取消(&C)");
    EXPECT_TRUE(plain[1].separator);
    EXPECT_EQ(plain[15].text, "结束游戏(&E)\tALT+F4");
    for (const auto& item : plain)
        EXPECT_FALSE(item.grayed || item.checked) << item.id;

    // 0x7FF sets bits 0 to 10. Everything that can be masked is then grey, while the separators
    // and the three commands listed below stay usable. The two true flags put the check marks on
    // 40014 and 40021, grey or not.
    const auto masked = popupMenu104(0x7FF, true, true);
    for (const auto& item : masked) {
        const bool alwaysOn = item.separator || item.id == 40019 || item.id == 40023 || item.id == 40018;
        EXPECT_EQ(item.grayed, !alwaysOn) << item.id;
        EXPECT_EQ(item.checked, item.id == 40014 || item.id == 40021) << item.id;
    }
    // One bit alone must grey its own entry and leave the neighbours as they are.
    const auto skipOnly = popupMenu104(menumask::Skip, false, false);
    for (const auto& item : skipOnly)
        EXPECT_EQ(item.grayed, item.id == 40015) << item.id;
}

TEST(WindowHandlers, RightClickWhileThePopupMenuIsOpenKeepsAutoAdvance) {
    GameHarness h;
    ASSERT_TRUE(h.start(idleStep));
    h.game().autoAdvance = 1;
    // The chooser is called while onUIRequest() is still running, so the right press inside it
    // reaches the handler with the menu open. The -1 stands for closing without a choice.
    h.window().setMenuChooser([&](const std::vector<platform::MenuItem>&) {
        h.app.onButtonDown(MouseButton::Right, 1, 1); // while the menu is up
        return -1;
    });
    h.app.onUIRequest(UIRequest{3, (20 << 16) | 10, {}});
    EXPECT_EQ(h.game().autoAdvance, 1);
    EXPECT_TRUE(h.app.popupMenuOpen()); // closed without a choice: a left press clears it
    h.app.onButtonDown(MouseButton::Left, 1, 1);
    EXPECT_FALSE(h.app.popupMenuOpen());
    // With the menu flag cleared by the left press, the same right press now does its normal work
    // and ends auto-advance.
    h.app.onButtonDown(MouseButton::Right, 1, 1);
    EXPECT_EQ(h.game().autoAdvance, 0);
}

TEST(WindowHandlers, UIRequestsReachTheirHandlers) {
    GameHarness h;
    std::vector<std::string> calls;
    GameHooks& k = h.game().hooks;
    k.sound.playMovie = [&](const ScanString& n) { calls.push_back("movie " + n.str()); };
    k.dialogs.openWebAddress = [&](const ScanString& a) { calls.push_back("web " + a.str()); };
    k.dialogs.openDialog = [&](int32_t c) { calls.push_back("dialog " + std::to_string(c)); };
    k.sound.channelOperation = [&](int32_t ch, int32_t op) {
        calls.push_back("channel " + std::to_string(ch) + " " + std::to_string(op));
        return 1; // opened
    };
    ASSERT_TRUE(h.start(idleStep));
    // The Load bit blocks dialog code 40002, which is therefore missing from the list of calls at
    // the end.
    h.game().menuMask = menumask::Load;
    EXPECT_EQ(h.app.onUIRequest(UIRequest{1, 0, ScanString("op.mpg")}), 0);
    h.app.onUIRequest(UIRequest{2, 0, ScanString("https://example.org/")});
    // Of the five codes three arrive at openDialog: 40002 is held back by the mask, and 40004
    // opens no dialog.
    for (int32_t code : {113, 40001, 40002, 40003, 40004})
        h.app.onUIRequest(UIRequest{4, code, {}});
    // Two numbers travel in one: the low 16 bits are the channel, 7, and the high ones the
    // operation, 3. The hook's answer comes back as the result of the request.
    EXPECT_EQ(h.app.onUIRequest(UIRequest{5, (3 << 16) | 7, {}}), 1);
    // The battery query answers from the machine's power supply: above 100 % no battery
    // is, so only mains power or a machine without a battery needs no save.
    const platform::PowerState power = platform::powerState();
    // The conditional operator binds weaker than ||, so the whole test picks between 1 and 0.
    EXPECT_EQ(h.app.onUIRequest(UIRequest{6, 100, {}}), !power.hasBattery || power.onMains ? 1 : 0);
    // This request answers 0 and leaves no entry in the list of calls.
    EXPECT_EQ(h.app.onUIRequest(UIRequest{7, 0, {}}), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"movie op.mpg", "web https://example.org/", "dialog 113",
                                               "dialog 40001", "dialog 40003", "channel 7 3"}));
}

TEST(WindowHandlers, DroppedFilesOnlyWhileTheDebuggerIsLoaded) {
    GameHarness h;
    h.folder.write("script/dropped.txt", "text\n");
    // The hook reads this variable when it is asked, so the test can switch the debugger on
    // between two drops without a restart.
    bool debugger = false;
    std::vector<std::string> loaded;
    int cleared = 0;
    h.game().hooks.dialogs.debuggerLoaded = [&] { return debugger; };
    h.game().hooks.graphics.clearScene = [&] { ++cleared; };
    h.game().hooks.runtime.loadScriptFile = [&](const ScanString& f) { loaded.push_back(f.str()); };
    ASSERT_TRUE(h.start(idleStep));
    // A file that really exists, so that the empty list below is due to the debugger and not to a
    // bad path.
    const std::string file = (h.folder.path() / "script" / "dropped.txt").string();
    h.app.onDropFiles({file});
    EXPECT_TRUE(loaded.empty());
    debugger = true;
    h.app.onDropFiles({(h.folder.path() / "script").string()}); // a folder: nothing
    h.app.onDropFiles({file, "/second/is/ignored"});
    EXPECT_EQ(loaded, std::vector<std::string>{file});
    // One clearing for three drops: the refused drop and the folder must not touch the scene
    // either.
    EXPECT_EQ(cleared, 1);
    // No saved slot is requested, and the event tells the script thread that a new script is
    // there.
    EXPECT_EQ(h.game().slotToLoad, -1);
    EXPECT_TRUE(h.game().loadEvent.isSet());
}

TEST(WindowHandlers, AudioDeviceChangedAsksWhetherToEnd) {
    GameHarness h;
    ASSERT_TRUE(h.start(idleStep));
    h.app.onAudioDeviceChanged(); // answered No by default
    // The question is queued for the window thread, which the test plays itself by running the
    // queue.
    h.windows.runQueued();
    EXPECT_FALSE(h.app.destroyed());
    h.boxes.answer(platform::Answer::Yes);
    frame::notifyAudioDeviceChanged(); // from any thread: asked on the window thread
    h.windows.runQueued();
    EXPECT_TRUE(h.app.destroyed());
    const auto boxes = h.boxes.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "オーディオデバイスが変更されました");
    // In message-box terms this is topmost (0x40000), the information icon (0x40) and Yes/No (4).
    EXPECT_EQ(boxes[0].style, 0x40044u);
}
