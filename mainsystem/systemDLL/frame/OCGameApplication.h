#pragma once
// The application object: the game window and its handlers, the back buffer, the
// accelerator table, the full-screen state and the game object. It lives on the stack of
// run() and everything the engine creates belongs to it or to its OCGame.
#include "frame/OCGame.h"
#include "frame/OCWindow.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class OCGameApplication : public OCWindow {
public:
    OCGameApplication(platform::WindowSystem& windowSystem, int showCommand);
    ~OCGameApplication() override;

    // The launcher's icon ("icon 200"), a PNG file; and the initial title (never seen:
    // start-up replaces it by the game's).
    void setIconPath(std::string iconPath) { m_iconPath = std::move(iconPath); }
    void setInitialTitle(std::string_view title) { m_title = title; }
    // The launcher's scaling quality for this run, in place of the player setting.
    void setScaleQualityOverride(std::optional<platform::ScaleQuality> q) { m_scaleOverride = q; }
    // The quality the window scales with: the launcher's, else the player setting.
    platform::ScaleQuality scaleQuality() const;

    // Start-up: settings, placement, the window (hidden), the back buffer, the game.
    // False when start-up ends (cancelled question, no start script, no game.ini).
    [[nodiscard]] bool start();
    // Shows the window with the launcher's show command, to the foreground with the focus.
    void showGameWindow();
    // The message loop until the window is destroyed.
    int runMessageLoop();

    OCGame& game() { return *m_game; }
    platform::WindowSystem& windowSystem() { return m_windowSystem; }
    platform::Surface* backBuffer() { return m_backBuffer.get(); }
    bool fullScreen() const { return m_fullScreen.load() != 0; }
    bool popupMenuOpen() const { return m_popupMenuOpen.load() != 0; }
    bool destroyed() const { return m_destroyed.load(); }
    bool active() const { return m_active.load(); }
    bool applicationActive() const { return m_appActive.load(); }
    int32_t clientWidth() const { return m_clientWidth; }
    int32_t clientHeight() const { return m_clientHeight; }
    const char* className() const override { return "OCGameApplicationWindow"; }
    // The full-screen request that start-up ended with (setting, question, launcher).
    bool startsFullScreen() const { return m_startFullScreen; }

    // ---- window thread
    void onMouseMove(int32_t x, int32_t y) override;
    void onButtonDown(platform::MouseButton button, int32_t x, int32_t y) override;
    void onButtonUp(platform::MouseButton button, int32_t x, int32_t y) override;
    void onDoubleClick(platform::MouseButton button, int32_t x, int32_t y) override;
    void onWheel(int32_t delta) override;
    void onKeyDown(uint32_t key) override;
    void onKeyUp(uint32_t key) override;
    void onCommand(uint16_t id, platform::CommandSource source) override;
    void onClose() override;
    void onActivate(bool active) override;
    void onActivateApp(bool active) override;
    void onDropFiles(const std::vector<std::string>& paths) override;

    void onMenuCommand(uint16_t id);
    void onAcceleratorCommand(uint16_t id);
    // The UI request (WM_USER+16); answers the channel operation's result for request 5,
    // else 0.
    int32_t onUIRequest(const UIRequest& request);
    void toggleFullScreen();
    // WM_DESTROY: the shut-down, then the window goes and the message loop ends.
    void destroyWindow() override;
    // The audio device changed ("winmm_devicechange"): asks whether to end the game.
    void onAudioDeviceChanged();

    // ---- any thread: queued to the window thread
    // The script thread has ended: close (asking unless told not to) or destroy.
    void postCloseRequest(bool destroyDirectly);
    // End the run now, without asking (automation failures, a failed headless box).
    void postShutdown();
    void postMovieFinished();                         // WM_USER+2
    void postStreamNotification(int32_t channel);     // WM_USER+3
    void postVariableRequest(ScanString name, ScanString value); // WM_USER+255
    // The window's title shows the text (engine text) until it is changed again.
    void showTitle(const ScanString& title);
    // Dropped files are accepted while the debugger bridge is loaded.
    void acceptDroppedFiles(bool on);
    // Runs fn on the window thread later, unless the application is gone by then.
    void queue(std::function<void(OCGameApplication&)> fn);
    // Runs a handler as the window procedure does: an engine error escaping it is shown in
    // the error box and ends the game.
    void guarded(const std::function<void()>& handler);
    // Called first thing at shut-down, while the window still shows the last screen.
    void setBeforeShutDown(std::function<void()> fn) { m_beforeShutDown = std::move(fn); }

private:
    // The window's client size into the game's key, beside its position.
    void rememberWindowSize(std::string_view gameName);
    void storeMouse(int32_t x, int32_t y);
    void showPopupMenu(int32_t x, int32_t y);
    void askToClose();
    void shutDown();
    bool gameRunning() const;

    platform::WindowSystem& m_windowSystem;
    int m_showCommand;
    std::string m_iconPath;
    std::unique_ptr<platform::Surface> m_backBuffer;
    std::unique_ptr<OCGame> m_game;
    int32_t m_screenWidth = 800;
    int32_t m_screenHeight = 600;
    int32_t m_clientWidth = 800;
    int32_t m_clientHeight = 600;
    std::atomic<int> m_fullScreen{0};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_appActive{false};
    std::atomic<int> m_popupMenuOpen{0};
    std::atomic<bool> m_destroyed{false};
    std::optional<platform::ScaleQuality> m_scaleOverride;
    bool m_startFullScreen = false;
    bool m_gameStarted = false;
    bool m_shutDownDone = false;
    std::function<void()> m_beforeShutDown;
    // Queued calls hold a weak reference: one that arrives after the application is gone
    // does nothing.
    std::shared_ptr<OCGameApplication*> m_alive;
};

// The one application of the process (set by run() before the window is made).
OCGameApplication* theApplication();
void setTheApplication(OCGameApplication* app);

// Accelerator table 103 and popup menu 104.
std::vector<platform::Accelerator> acceleratorTable103();
std::vector<platform::MenuItem> popupMenu104(uint32_t menuMask, bool fullScreen, bool autoAdvance);
// The menu-mask bit of an accelerator command, 0 when none.
uint32_t acceleratorMaskBit(uint16_t command);

namespace frame {
// The platform's default sound output went away ("winmm_devicechange"): the window thread
// asks the player whether to end the game. Callable from any thread.
void notifyAudioDeviceChanged();
// The answer to the battery query (UI request 6): 0 when a save is needed, running on a
// battery charged to `use` percent or less; 1 otherwise, a machine without a battery too.
int32_t batteryAnswer(bool hasBattery, bool onMains, int32_t percent, int32_t use);
} // namespace frame
