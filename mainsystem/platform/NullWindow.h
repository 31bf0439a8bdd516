#pragma once
// The null window system: windows that exist only as records of what was asked of them.
// Tests drive the engine's handlers through it without a toolkit. Every thread counts as
// the window thread: blocking calls run at once on the caller, queued calls wait until
// the test runs them (runQueued) or the message loop does.
#include "platform/Event.h"
#include "platform/Window.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

class NullWindow : public Window {
public:
    NullWindow(WindowListener& listener, int32_t width, int32_t height);

    void* nativeHandle() override { return nullptr; }
    void setTitle(std::string_view utf8) override;
    void setIcon(std::string_view pngPath) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void activate() override;
    void setPosition(Point topLeft) override;
    Point position() const override;
    void setFullScreen(bool on) override;
    bool isFullScreen() const override;
    void setAcceptDrops(bool on) override;
    void setAccelerators(std::vector<Accelerator> table) override;
    void trackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint) override;
    bool popupMenuOpen() const override { return false; }
    void closePopupMenu(int32_t) override {}
    void setCursorPos(Point clientPoint) override;
    void setCursorHidden(bool hidden) override;
    void repaint() override;
    void closeInputMethod() override {}
    bool saveScreenshot(const std::string& path) override;
    void postCommand(uint16_t id, CommandSource source) override;
    void presentRect(const Surface& source, const Rect& rect) override;
    void setScaleQuality(ScaleQuality quality) override;
    void setClientSize(Size size) override;
    Size clientSize() const override;

    // What a test looks at. Guarded, since the script thread shows menus and moves the cursor.
    struct State {
        std::string title;
        std::string iconPath;
        bool visible = false;
        bool fullScreen = false;
        bool acceptDrops = false;
        Point position;
        Point cursor;
        bool cursorHidden = false;
        std::vector<Accelerator> accelerators;
        std::vector<MenuItem> lastMenu;
        Point lastMenuPoint;
        int menusShown = 0;
        int repaints = 0;
        Rect presented; // union of every presented rectangle
        Size clientSize;  // the logical size until set
        ScaleQuality scaleQuality = DefaultScaleQuality;
    };
    State state() const;

    // Answers what the player picks from a shown menu (-1: nothing). Runs on the thread that
    // shows the menu; the chosen command is then delivered to the listener at once.
    void setMenuChooser(std::function<int32_t(const std::vector<MenuItem>&)> chooser);
    WindowListener& listener() { return m_listener; }

private:
    WindowListener& m_listener;
    mutable std::mutex m_mutex;
    State m_state;
    std::function<int32_t(const std::vector<MenuItem>&)> m_chooser;
};

class NullWindowSystem : public WindowSystem {
public:
    explicit NullWindowSystem(Rect workArea = {0, 0, 1920, 1080}, FrameMetrics frame = {});
    ~NullWindowSystem() override;

    std::unique_ptr<Window> createWindow(WindowListener& listener, int32_t clientWidth,
                                         int32_t clientHeight, DoubleClicks clicks) override;
    Rect workArea() override { return m_workArea; }
    FrameMetrics frameMetrics() override { return m_frame; }
    int runMessageLoop() override;
    void quitMessageLoop(int code) override;
    void requestQuit() override { m_quitRequested = true; }
    bool inNestedLoop() override { return false; }
    void closeModalWindows() override {}
    bool headless() const override { return true; }

    bool quitRequested() const { return m_quitRequested; }
    NullWindow* lastWindow() const { return m_last; }
    void setWorkArea(Rect workArea) { m_workArea = workArea; }
    // Runs the queued calls (those queued meanwhile too); answers how many ran.
    int runQueued();

private:
    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_queue;
    Rect m_workArea;
    FrameMetrics m_frame;
    Event m_loopQuit;
    Event m_queued;
    int m_exitCode = 0;
    std::atomic<bool> m_quitRequested{false};
    NullWindow* m_last = nullptr;
};

} // namespace platform
