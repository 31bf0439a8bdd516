#pragma once
// The game window as the engine sees it, and the window system it lives in.
//
// The window shows a logical screen of a fixed size (the back buffer's), scaled into the
// client area with the aspect kept (letterbox, black bars) whenever the two differ: a
// resized or maximised window, full screen, a HiDPI screen. Input arrives in logical client
// coordinates through a WindowListener, always on the window thread; the mouse over a bar is
// clamped to the picture's edge and a click there is not reported. The Qt window system
// (createQtWindowSystem) is the real one; the null one (NullWindow.h) records what the
// engine asked of it, for tests.
#include "platform/Command.h"
#include "platform/FrameScaler.h"
#include "platform/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

enum class MouseButton { Left, Right, Middle };

// Virtual-key codes: the Windows numbers, which the engine's input codes are.
namespace vk {
inline constexpr uint32_t Back = 8;
inline constexpr uint32_t Tab = 9;
inline constexpr uint32_t Return = 13;
inline constexpr uint32_t Shift = 16;
inline constexpr uint32_t Control = 17;
inline constexpr uint32_t Alt = 18;
inline constexpr uint32_t Escape = 27;
inline constexpr uint32_t Space = 32;
inline constexpr uint32_t PageUp = 33;
inline constexpr uint32_t PageDown = 34;
inline constexpr uint32_t End = 35;
inline constexpr uint32_t Home = 36;
inline constexpr uint32_t Left = 37;
inline constexpr uint32_t Up = 38;
inline constexpr uint32_t Right = 39;
inline constexpr uint32_t Down = 40;
inline constexpr uint32_t Insert = 45;
inline constexpr uint32_t Delete = 46;
inline constexpr uint32_t Apps = 93;
inline constexpr uint32_t F1 = 112;
inline constexpr uint32_t F10 = 121;
} // namespace vk

// What the window reports. Every call comes on the window thread.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onMouseMove(int32_t x, int32_t y) = 0;
    virtual void onButtonDown(MouseButton button, int32_t x, int32_t y) = 0;
    virtual void onButtonUp(MouseButton button, int32_t x, int32_t y) = 0;
    // Only for windows created with double clicks; others see a second button down.
    virtual void onDoubleClick(MouseButton button, int32_t x, int32_t y) = 0;
    // Wheel delta in Windows units (120 a notch); negative is toward the player.
    virtual void onWheel(int32_t delta) = 0;
    virtual void onKeyDown(uint32_t virtualKey) = 0;
    virtual void onKeyUp(uint32_t virtualKey) = 0;
    virtual void onCommand(uint16_t id, CommandSource source) = 0;
    // The player asked to close the window; the window stays until the listener destroys it.
    virtual void onClose() = 0;
    virtual void onActivate(bool active) = 0;
    virtual void onActivateApp(bool active) = 0;
    // Host paths (UTF-8) of dropped files; only while drops are accepted.
    virtual void onDropFiles(const std::vector<std::string>& paths) = 0;
};

struct MenuItem {
    uint16_t id = 0;      // 0 with separator set
    std::string text;     // UTF-8; "&" marks the mnemonic, a tab starts the shortcut text
    bool separator = false;
    bool grayed = false;
    bool checked = false;
};

// Ctrl + key gives the command (our accelerator tables hold only Ctrl accelerators).
struct Accelerator {
    uint32_t virtualKey = 0;
    uint16_t command = 0;
};

// The decoration around a client area: outer width = client + 2 * frameWidth, outer
// height = client + 2 * frameHeight + captionHeight.
struct FrameMetrics {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t captionHeight = 0;
};

class Window : public PresentTarget {
public:
    ~Window() override = default;

    // The toolkit's window (a QWidget*), what fontshim's window show takes; null for the
    // null window.
    virtual void* nativeHandle() = 0;
    virtual void setTitle(std::string_view utf8) = 0;
    virtual void setIcon(std::string_view pngPath) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Brings the window to the foreground and gives it the focus.
    virtual void activate() = 0;
    // The outer (frame) top-left on the desktop: the normal rectangle's left and top.
    virtual void setPosition(Point topLeft) = 0;
    virtual Point position() const = 0;
    // Borderless full screen scaling the logical screen with the aspect kept, or back to
    // the framed window at its position. No display-mode change.
    virtual void setFullScreen(bool on) = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setAcceptDrops(bool on) = 0;
    virtual void setAccelerators(std::vector<Accelerator> table) = 0;
    // Shows the menu at a client point and returns when it closes. A chosen item arrives
    // afterwards as a command from CommandSource::Menu.
    virtual void trackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint) = 0;
    virtual bool popupMenuOpen() const = 0;
    // Closes the open popup menu as if the player chose `command` (-1: closed without one).
    virtual void closePopupMenu(int32_t command) = 0;
    // Puts the mouse cursor on a client point.
    virtual void setCursorPos(Point clientPoint) = 0;
    // Hides the mouse cursor while it is over the client area (a movie plays), or shows it.
    virtual void setCursorHidden(bool hidden) = 0;
    // Invalidates the whole window and repaints it.
    virtual void repaint() = 0;
    virtual void closeInputMethod() = 0;
    // The screen as the player sees it, at the logical size, as a PNG file.
    [[nodiscard]] virtual bool saveScreenshot(const std::string& path) = 0;
    // Delivers a command through the window's own event path (event filters see it).
    virtual void postCommand(uint16_t id, CommandSource source) = 0;
    // How the picture is scaled when the client area is not its size.
    virtual void setScaleQuality(ScaleQuality) {}
    // The client area in a window, in device-independent pixels (the logical size at
    // first); in full screen, the size the window comes back to. Empty: not known.
    virtual void setClientSize(Size) {}
    virtual Size clientSize() const { return Size{}; }
};

enum class DoubleClicks { Off, On };

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // A hidden top-level window with a client area of the given (logical) size.
    virtual std::unique_ptr<Window> createWindow(WindowListener& listener, int32_t clientWidth,
                                                 int32_t clientHeight, DoubleClicks clicks) = 0;
    // The desktop work area (the primary screen's available geometry).
    virtual Rect workArea() = 0;
    virtual FrameMetrics frameMetrics() = 0;
    // Runs the message loop on the calling thread until quitMessageLoop.
    virtual int runMessageLoop() = 0;
    virtual void quitMessageLoop(int code) = 0;
    // From now on, calls blocked on the window thread give way (shut-down never deadlocks).
    virtual void requestQuit() = 0;
    // True while a modal dialog, message box or popup menu runs its own loop.
    virtual bool inNestedLoop() = 0;
    // Closes open popup menus and modal dialogs (they answer as if cancelled).
    virtual void closeModalWindows() = 0;
    virtual bool headless() const = 0;
};

// The Qt window system: creates the QApplication on the calling thread (which becomes the
// window thread) unless one exists, installs the window-thread dispatcher and the message
// box handler. Headless runs use Qt's offscreen platform. One per process at a time.
// Qt's own texts (standard buttons, file dialogs) speak the language of the game's code page
// (zh_CN under 936, ja under 932), or, before a game is known, the player's locale.
enum class QtLanguage { GameCodePage, Locale };
std::unique_ptr<WindowSystem> createQtWindowSystem(bool headless, QtLanguage language = QtLanguage::GameCodePage);

// Where the logical screen goes inside an output of the given size: the largest rectangle
// of the logical aspect, centred.
Rect letterbox(int32_t logicalWidth, int32_t logicalHeight, int32_t outputWidth,
               int32_t outputHeight);
// An output point back to logical coordinates (points outside the box map outside the
// logical screen, as a captured mouse would).
Point toLogical(Point output, const Rect& box, int32_t logicalWidth, int32_t logicalHeight);

} // namespace platform
