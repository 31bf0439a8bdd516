/*
 * Carries the game's window from start-up to its end on the window thread. start() loads the
 * settings, places and creates the window and starts the game; runMessageLoop() then serves it
 * until destroyWindow() ends the loop. Posted work goes through queue(), which drops it once the
 * application is gone and runs it inside guarded(), where an engine error is reported and turned
 * into a posted shut-down. Requests of the script thread arrive in onUIRequest(), whose result
 * travels back through OCGame::sendUIRequest(). Closing, whether asked for or posted, ends in
 * destroyWindow(), which waits until nested loops have ended and does its work once.
 */
#include "frame/OCGameApplication.h"

#include "automation/RunStatus.h"
#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "frame/Placement.h"
#include "frame/Settings.h"
#include "frame/SystemReport.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "platform/WindowThread.h"
#include "vn/Run.h"

#include <atomic>

namespace {

// Does not own the application; the destructor clears it only while it still points to the object
// being destroyed.
std::atomic<OCGameApplication*> g_application{nullptr};

} // namespace

OCGameApplication* theApplication() { return g_application.load(); }
void setTheApplication(OCGameApplication* app) { g_application.store(app); }

// m_alive is a shared cell holding this object's address. Queued calls keep only weak references
// to it, so resetting it is enough to disarm them.
OCGameApplication::OCGameApplication(platform::WindowSystem& windowSystem, int showCommand)
    : m_windowSystem(windowSystem), m_showCommand(showCommand), m_game(std::make_unique<OCGame>()),
      m_alive(std::make_shared<OCGameApplication*>(this)) {}

OCGameApplication::~OCGameApplication() {
    // Comes first, so that calls still in the queue find nothing to lock from here on.
    m_alive.reset();
    if (!m_destroyed)
        destroyWindow();
    if (m_game && m_game->threadRunning()) {
        // The script thread would not stop: it may still touch the game, so the game is
        // left to it and goes with the process.
        (void)m_game.release();
    }
    if (theApplication() == this)
        setTheApplication(nullptr);
}

void OCGameApplication::queue(std::function<void(OCGameApplication&)> fn) {
    std::weak_ptr<OCGameApplication*> alive = m_alive;
    platform::runOnWindowThread(
        [alive, fn = std::move(fn)] {
            // Checked when the call runs, not when it is queued. The lock yields a pointer to the
            // stored address, hence the double dereference.
            if (auto self = alive.lock()) {
                OCGameApplication& app = **self;
                app.guarded([&] { fn(app); });
            }
        },
        platform::Dispatch::Queued);
}

// The outermost catch for window-thread handlers. The two hand-over exceptions pass through; other
// exceptions derived from std::exception end the game.
void OCGameApplication::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const exitException&) {
        throw; // the hand-overs belong to the script thread that sent the request
    } catch (const loadException&) {
        throw;
    } catch (const OCException& e) {
        frame::endWithEngineError(e);
        // Posted instead of destroying the window here, so that the failed handler can unwind
        // before the window goes.
        postShutdown();
    } catch (const std::exception& e) {
        // Nothing may escape into the toolkit's loop: treat it as an engine error.
        frame::endWithEngineError(errorFromUtf8(0xFFFFFFFFu, e.what()));
        postShutdown();
    }
}

// Each step relies on the one before: settings give the size and name, these give the placement,
// and the window and back buffer have to exist before the game starts. An old display version only
// brings up a message, after which start-up goes on. False means that the player cancelled, or
// that the settings or the game's own start answered false.
bool OCGameApplication::start() {
    OCGame& game = *m_game;
    // The window system is there: this application runs on it.
    if (frame::displayVersion(true, frame::soundOutputAvailable()) < 0x801) {
        (void)platform::messageBoxUtf8("DirectX8.1以降がインストールされていません。\n"
                                       "DirectXをインストール後、実行してください",
                                       "information", platform::mb::TaskModal);
    }
    if (!game.loadGameSettings())
        return false;

    m_screenWidth = game.screenWidth;
    m_screenHeight = game.screenHeight;
    m_clientWidth = m_screenWidth;
    m_clientHeight = m_screenHeight;
    m_title = game.title;

    frame::PlacementInput in;
    in.workArea = m_windowSystem.workArea();
    in.clientWidth = m_clientWidth;
    in.clientHeight = m_clientHeight;
    in.frame = m_windowSystem.frameMetrics();
    // Saved placement is kept under the game's name, so it can be read only after game.ini has
    // been loaded.
    const WindowSettings saved = loadWindowSettings(game.name);
    in.savedX = saved.xPos;
    in.savedY = saved.yPos;
    // A size counts only when both halves were saved; a width alone is ignored.
    if (saved.width && saved.height)
        in.savedSize = platform::Size{*saved.width, *saved.height};
    in.fullScreenSetting = saved.fullScreen;
    // Stays None when no question is needed, and placeWindow() is given that value.
    platform::Answer answer = platform::Answer::None;
    if (frame::needsSmallScreenQuestion(in)) {
        const ScanString text = ScanString::format(
            platform::fromUtf8("現在の画面サイズが%d×%d以下です。\nフルスクリーンモードに切り替えますか？\n"
                               "（キャンセルで終了）")
                .c_str(),
            m_clientWidth, m_clientHeight);
        answer = platform::messageBox(text, platform::fromUtf8("ご確認ください"),
                                      platform::mb::YesNoCancel | platform::mb::Topmost);
    }
    const frame::Placement placement = frame::placeWindow(in, answer);
    // Leaves before a window exists and before m_gameStarted is set, so shutDown() has no game to
    // stop.
    if (placement.cancelled)
        return false;
    // The launcher's full-screen show command goes through the engine's own toggle.
    m_startFullScreen = placement.fullScreen || m_showCommand == VN_SW_SHOWMAXIMIZED;

    m_window = m_windowSystem.createWindow(*this, m_clientWidth, m_clientHeight,
                                           platform::DoubleClicks::Off);
    if (!m_window)
        throw errorFromUtf8(0xFFFFFFFFu, "Windowが作成できませんでした。");
    m_window->setTitle(platform::toUtf8(m_title));
    m_window->setIcon(m_iconPath);
    m_window->setScaleQuality(scaleQuality());
    // The picture keeps its logical size; the window may be larger or smaller.
    if (placement.client != platform::Size{m_clientWidth, m_clientHeight})
        m_window->setClientSize(placement.client);
    m_window->setPosition(platform::Point{placement.x, placement.y});
    m_window->setAccelerators(acceleratorTable103());

    // Has the game's logical size even when the window was scaled above, and must exist before
    // game.start(), which hands it to the graphics subsystem.
    m_backBuffer = std::make_unique<platform::Surface>(m_clientWidth, m_clientHeight);

    // Set before the call, so that shutDown() also takes down a game whose start answered false or
    // threw halfway.
    m_gameStarted = true;
    if (!game.start(*this))
        return false;

    m_popupMenuOpen = 0;
    // Comes after game.start() because the switch goes through the graphics hook, whose display
    // device is created there.
    if (m_startFullScreen)
        toggleFullScreen();
    return true;
}

void OCGameApplication::showGameWindow() {
    if (!m_window)
        return;
    // Full screen is already set up by the toggle; a maximised show would undo it.
    show(m_showCommand == VN_SW_SHOWMAXIMIZED ? VN_SW_SHOWNORMAL : m_showCommand);
    m_window->activate();
}

int OCGameApplication::runMessageLoop() {
    // The window can already be gone when start-up ends; the loop is then not entered, and the
    // result is the 0 that destroyWindow() passes to quitMessageLoop().
    if (m_destroyed)
        return 0;
    return m_windowSystem.runMessageLoop();
}

// While this is false, onClose() destroys the window without asking the player.
bool OCGameApplication::gameRunning() const {
    return m_game && m_game->windowLink() == this && m_window != nullptr;
}

void OCGameApplication::onClose() {
    guarded([&] {
        if (!gameRunning()) {
            destroyWindow();
            return;
        }
        // Set by postShutdown(), so that an ending after an engine error is not held up by a
        // question.
        if (m_game->closeWithoutAsking) {
            destroyWindow();
            return;
        }
        askToClose();
    });
}

void OCGameApplication::askToClose() {
    const platform::Answer a = platform::messageBox(platform::fromUtf8("是否要退出游戏返回操作系统？"),
                                                    m_game->title, platform::mb::YesNo);
    // The box runs its own loop, in which other work is served, so m_destroyed is looked at again
    // after the answer.
    if (a == platform::Answer::Yes && !m_destroyed)
        destroyWindow();
}

void OCGameApplication::destroyWindow() {
    if (m_destroyed)
        return;
    if (m_windowSystem.inNestedLoop()) {
        // A dialog, box or menu runs its own loop inside this call: have them close and
        // come back once control is in the main loop again. The quit request lets every
        // blocked caller give way meanwhile.
        m_game->signalQuit();
        m_windowSystem.requestQuit();
        m_windowSystem.closeModalWindows();
        // Repeats itself: each queued call tests inNestedLoop() again, and the real work begins
        // only when no nested loop is left.
        queue([](OCGameApplication& app) { app.destroyWindow(); });
        return;
    }
    // Set before the work starts, so that a close request arriving during it returns at once. This
    // also holds for the shut-down that guarded() posts when shutDown() fails.
    m_destroyed = true;
    // An error on the way down is reported; the window still goes and the loop still ends.
    guarded([&] { shutDown(); });
    // Dropped before the window goes, so that a later message box does not name a destroyed window
    // as its owner.
    platform::setMessageBoxOwner(nullptr);
    OCWindow::destroyWindow();
    m_windowSystem.quitMessageLoop(0);
}

void OCGameApplication::shutDown() {
    if (m_shutDownDone)
        return;
    // Marked at the start, not the end: a shut-down that threw halfway is not begun again.
    m_shutDownDone = true;
    if (m_beforeShutDown)
        m_beforeShutDown();
    OCGame& game = *m_game;
    if (m_gameStarted) {
        if (callHook(game.hooks.dialogs.debuggerLoaded, false))
            callHook(game.hooks.dialogs.destroyDebugWindow);
        game.signalQuit();
        m_windowSystem.requestQuit();
        // Full screen is left first, so that the position saved below is that of the normal
        // window.
        if (fullScreen())
            toggleFullScreen();
        if (m_window)
            m_window->hide();
        callHook(game.hooks.sound.stopAllSound);
        // Has to come before game.shutdown(), which clears the name these values are stored under.
        if (m_window) {
            const platform::Point p = m_window->position();
            saveWindowPosition(game.name, p.x, p.y);
            rememberWindowSize(game.name);
        }
        game.shutdown();
    }
    // Also reached when the game was never started; after a full shutdown() the device flag is
    // already off and the call does nothing.
    game.releaseDisplayDevice();
}

// An override wins over the player's setting. A setting of 0 is smooth and 2 is integer; the rest,
// such as 1 or an unknown 7, gives sharp.
platform::ScaleQuality OCGameApplication::scaleQuality() const {
    if (m_scaleOverride)
        return *m_scaleOverride;
    switch (playerSettings().ScaleQuality.get()) {
    case 0:
        return platform::ScaleQuality::Smooth;
    case 2:
        return platform::ScaleQuality::Integer;
    default:
        return platform::ScaleQuality::Sharp;
    }
}

// Needs an existing window, which the callers test for. An empty size is not stored, so the last
// usable one is kept.
void OCGameApplication::rememberWindowSize(std::string_view gameName) {
    // In full screen the window reports the size it comes back to.
    const platform::Size s = m_window->clientSize();
    if (s.width > 0 && s.height > 0)
        saveWindowSize(gameName, s.width, s.height);
}

void OCGameApplication::toggleFullScreen() {
    if (!m_window)
        return;
    OCGame& game = *m_game;
    const bool toFullScreen = !fullScreen();
    if (toFullScreen) {
        const platform::Point p = m_window->position();
        // Saved before the switch because the way back reads the position from the settings, not
        // from a field.
        saveWindowPosition(game.name, p.x, p.y);
        rememberWindowSize(game.name);
        if (!callHook(game.hooks.graphics.setFullScreenMode, true, m_clientWidth, m_clientHeight))
            return; // the display refused: stay in the window
        m_window->setFullScreen(true);
    } else {
        const WindowSettings saved = loadWindowSettings(game.name);
        m_window->setFullScreen(false);
        // Set after leaving full screen; a coordinate that was never saved counts as 0.
        m_window->setPosition(platform::Point{saved.xPos.value_or(0), saved.yPos.value_or(0)});
        m_window->closeInputMethod();
        callHook(game.hooks.graphics.restoreDisplayMode);
    }
    // Not reached when the display refused the mode, so the flag keeps describing the window as it
    // is.
    m_fullScreen = toFullScreen ? 1 : 0;
    m_window->repaint();
}

void OCGameApplication::postCloseRequest(bool destroyDirectly) {
    queue([destroyDirectly](OCGameApplication& app) {
        // Tested inside the queued call, since the window may go between the posting and the
        // running.
        if (app.m_destroyed)
            return;
        if (destroyDirectly)
            app.destroyWindow();
        else
            app.onClose();
    });
}

void OCGameApplication::postShutdown() {
    queue([](OCGameApplication& app) {
        // Set before destroyWindow(), which may have to wait for a nested loop; a close request
        // coming in meanwhile then asks nothing.
        app.m_game->closeWithoutAsking = 1;
        app.destroyWindow();
    });
}

int32_t OCGameApplication::onUIRequest(const UIRequest& request) {
    OCGame& game = *m_game;
    // The words are signed so that menu coordinates left of or above the origin survive:
    // 0xFFF60064 gives x = 100 and y = -10.
    const auto low = static_cast<int16_t>(request.argument & 0xFFFF);
    const auto high = static_cast<int16_t>((static_cast<uint32_t>(request.argument) >> 16) & 0xFFFF);
    int32_t result = 0;
    guarded([&] {
        switch (request.code) {
        case 1:
            callHook(game.hooks.sound.playMovie, request.text);
            break;
        case 2:
            callHook(game.hooks.dialogs.openWebAddress, request.text);
            break;
        case 3: {
            // The script thread waits for the player while the menu is open.
            platform::Event* events[] = {game.quitEvent.event()};
            PlayerWaitScope wait(game.playerWaits, "menu", events);
            showPopupMenu(low, high);
            break;
        }
        case 4: {
            // Back to unsigned for the comparison: 40003 does not fit a signed word and would read
            // as -25533.
            const auto code = static_cast<uint16_t>(low);
            const uint32_t mask = game.menuMask;
            const bool blocked = (code == 40001 && (mask & menumask::Save)) ||
                                 (code == 40002 && (mask & menumask::Load)) ||
                                 (code == 40003 && (mask & menumask::Settings));
            // The codes not listed here are ignored without an error. Of those served, 113 has no
            // mask bit and cannot be blocked.
            const bool served = code == 113 || code == 40001 || code == 40002 || code == 40003;
            // The hook is tested by hand, so that no player wait is opened when there is nothing
            // to show a dialog.
            if (served && !blocked && game.hooks.dialogs.openDialog) {
                platform::Event* events[] = {game.quitEvent.event()};
                PlayerWaitScope wait(game.playerWaits, "dialog", events);
                game.hooks.dialogs.openDialog(static_cast<int32_t>(code));
            }
            break;
        }
        case 5:
            result = callHook(game.hooks.sound.channelOperation, 0, static_cast<int32_t>(low),
                              static_cast<int32_t>(high));
            break;
        case 6: {
            // The battery query of SYSTEM "battery": non-zero when no save is needed (on
            // mains power, above the level asked for, or without a battery).
            const platform::PowerState power = platform::powerState();
            // Takes the whole argument as the level, not one of the two words split off above.
            result = frame::batteryAnswer(power.hasBattery, power.onMains, power.percent, request.argument);
            break;
        }
        default:
            break;
        }
    });
    // Remains 0 for the codes that set nothing, and also when the handler ended in an engine
    // error.
    return result;
}

void OCGameApplication::showPopupMenu(int32_t x, int32_t y) {
    if (!m_window)
        return;
    const OCGame& game = *m_game;
    // Built anew for each opening, so that the items follow the current mask, screen mode and
    // auto-advance state.
    const auto items = popupMenu104(game.menuMask, fullScreen(), game.autoAdvance != 0);
    m_popupMenuOpen = 1;
    m_window->trackPopupMenu(items, platform::Point{x, y});
}

void OCGameApplication::onAudioDeviceChanged() {
    const platform::Answer a = platform::messageBox(
        platform::fromUtf8("オーディオデバイスが変更されました。正常動作が保証されませんので終了します。\nよろしいですか？"),
        platform::fromUtf8("オーディオデバイスが変更されました"),
        platform::mb::YesNo | platform::mb::IconInformation | platform::mb::Topmost);
    if (a == platform::Answer::Yes)
        queue([](OCGameApplication& app) { app.destroyWindow(); });
}

void OCGameApplication::postMovieFinished() {
    queue([](OCGameApplication& app) {
        app.guarded([&] { callHook(app.m_game->hooks.sound.movieFinished); });
    });
}

void OCGameApplication::postStreamNotification(int32_t channel) {
    queue([channel](OCGameApplication& app) {
        // Only the low 16 bits reach the hook: 0x10003 arrives as channel 3.
        app.guarded([&] { callHook(app.m_game->hooks.sound.streamNotification, channel & 0xFFFF); });
    });
}

void OCGameApplication::postVariableRequest(ScanString name, ScanString value) {
    // Both strings move into the queued call, which runs after this method has returned.
    queue([name = std::move(name), value = std::move(value)](OCGameApplication& app) {
        app.guarded([&] { callHook(app.m_game->hooks.dialogs.setVariable, name, value); });
    });
}

void OCGameApplication::showTitle(const ScanString& title) {
    // Keeps its own copy of the title, and looks for the window only when it runs, because there
    // may be none by then.
    queue([title](OCGameApplication& app) {
        if (app.m_window)
            app.m_window->setTitle(platform::toUtf8(title.view()));
    });
}

void OCGameApplication::acceptDroppedFiles(bool on) {
    if (m_window)
        m_window->setAcceptDrops(on);
}

namespace frame {

int32_t batteryAnswer(bool hasBattery, bool onMains, int32_t percent, int32_t use) {
    // The level itself does not count as enough: with use = 20 on battery power, 20 percent gives
    // 0 and 21 percent gives 1.
    return (!hasBattery || onMains || percent > use) ? 1 : 0;
}

void notifyAudioDeviceChanged() {
    // Without a registered application the notice is dropped; otherwise the question is asked
    // later from the window thread's queue, not inside this call.
    if (OCGameApplication* app = theApplication())
        app->queue([](OCGameApplication& a) { a.onAudioDeviceChanged(); });
}

} // namespace frame
