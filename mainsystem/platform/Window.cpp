/*
 * The geometry that fits a logical screen into an output and maps points back, together with a
 * window and window system that draw nothing. The null window records requests in one state
 * structure under a mutex, and state() hands out a copy. Its window system takes over
 * window-thread dispatch: blocking calls run at once on the caller's thread, others wait in a
 * queue until runQueued or the message loop runs them.
 */
#include "platform/NullWindow.h"
#include "platform/Window.h"
#include "platform/WindowThread.h"

#include <algorithm>

namespace platform {

// For a logical 800x600 on 1920x1080, 1920 * 600 exceeds 1080 * 800, so the height is kept and the
// width becomes 1080 * 800 / 600 = 1440. The spare 480 is halved, giving the box 240, 0, 1680,
// 1080. A size of zero or less gives an empty box.
Rect letterbox(int32_t logicalWidth, int32_t logicalHeight, int32_t outputWidth,
               int32_t outputHeight) {
    if (logicalWidth <= 0 || logicalHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return Rect{};
    // Compare the aspects in 64 bits: output * logical can pass 2^31 on large screens.
    int64_t w = outputWidth;
    int64_t h = outputHeight;
    if (w * logicalHeight > h * logicalWidth)
        w = h * logicalWidth / logicalHeight; // wider than the logical screen: bars left/right
    else
        h = w * logicalHeight / logicalWidth; // taller: bars top/bottom
    const auto left = static_cast<int32_t>((outputWidth - w) / 2);
    const auto top = static_cast<int32_t>((outputHeight - h) / 2);
    return Rect{left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
}

// Inverse of letterbox. With an 800-wide screen in a box from x = 240 to 1680, output x 240 maps
// to 0 and 1679 to 1439 * 800 / 1440 = 799.
Point toLogical(Point output, const Rect& box, int32_t logicalWidth, int32_t logicalHeight) {
    // Also keeps the divisions below from dividing by zero.
    if (box.empty())
        return output;
    auto map = [](int32_t v, int32_t origin, int32_t boxSize, int32_t logicalSize) {
        // Floor division, so that points left of or above the box stay negative.
        int64_t n = static_cast<int64_t>(v - origin) * logicalSize;
        int64_t q = n / boxSize;
        // C++ division truncates toward zero: one pixel left of that box gives -800 / 1440 = 0,
        // which would count as inside the picture. The correction makes it -1.
        if (n % boxSize != 0 && n < 0)
            --q;
        return static_cast<int32_t>(q);
    };
    return Point{map(output.x, box.left, box.width(), logicalWidth),
                 map(output.y, box.top, box.height(), logicalHeight)};
}

NullWindow::NullWindow(WindowListener& listener, int32_t width, int32_t height) : m_listener(listener) {
    m_state.clientSize = Size{width, height};
}

void NullWindow::setScaleQuality(ScaleQuality quality) {
    std::lock_guard lock(m_mutex);
    m_state.scaleQuality = quality;
}

void NullWindow::setClientSize(Size size) {
    std::lock_guard lock(m_mutex);
    m_state.clientSize = size;
}

Size NullWindow::clientSize() const {
    std::lock_guard lock(m_mutex);
    return m_state.clientSize;
}

void NullWindow::setTitle(std::string_view utf8) {
    std::lock_guard lock(m_mutex);
    m_state.title = utf8;
}

void NullWindow::setIcon(std::string_view pngPath) {
    std::lock_guard lock(m_mutex);
    m_state.iconPath = pngPath;
}

void NullWindow::show() {
    std::lock_guard lock(m_mutex);
    m_state.visible = true;
}

void NullWindow::hide() {
    std::lock_guard lock(m_mutex);
    m_state.visible = false;
}

bool NullWindow::isVisible() const {
    std::lock_guard lock(m_mutex);
    return m_state.visible;
}

void NullWindow::activate() {}

void NullWindow::setPosition(Point topLeft) {
    std::lock_guard lock(m_mutex);
    m_state.position = topLeft;
}

Point NullWindow::position() const {
    std::lock_guard lock(m_mutex);
    // A full-screen window sits at the origin, as the real one does.
    return m_state.fullScreen ? Point{} : m_state.position;
}

void NullWindow::setFullScreen(bool on) {
    std::lock_guard lock(m_mutex);
    m_state.fullScreen = on;
}

bool NullWindow::isFullScreen() const {
    std::lock_guard lock(m_mutex);
    return m_state.fullScreen;
}

void NullWindow::setAcceptDrops(bool on) {
    std::lock_guard lock(m_mutex);
    m_state.acceptDrops = on;
}

void NullWindow::setAccelerators(std::vector<Accelerator> table) {
    std::lock_guard lock(m_mutex);
    m_state.accelerators = std::move(table);
}

void NullWindow::trackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint) {
    std::function<int32_t(const std::vector<MenuItem>&)> chooser;
    {
        std::lock_guard lock(m_mutex);
        m_state.lastMenu = items;
        m_state.lastMenuPoint = clientPoint;
        ++m_state.menusShown;
        // The chooser is copied so that it and the listener run after the lock is released; either
        // may then call back into this window without meeting a held m_mutex.
        chooser = m_chooser;
    }
    // Stands in for the player: without a chooser the menu closes with no choice. Any negative
    // answer means the same, while 0 is still delivered as a command.
    const int32_t chosen = chooser ? chooser(items) : -1;
    if (chosen >= 0)
        m_listener.onCommand(static_cast<uint16_t>(chosen), CommandSource::Menu);
}

void NullWindow::setCursorPos(Point clientPoint) {
    std::lock_guard lock(m_mutex);
    m_state.cursor = clientPoint;
}

void NullWindow::setCursorHidden(bool hidden) {
    std::lock_guard lock(m_mutex);
    m_state.cursorHidden = hidden;
}

void NullWindow::repaint() {
    std::lock_guard lock(m_mutex);
    ++m_state.repaints;
}

bool NullWindow::saveScreenshot(const std::string&) { return false; }

void NullWindow::postCommand(uint16_t id, CommandSource source) { m_listener.onCommand(id, source); }

void NullWindow::presentRect(const Surface&, const Rect& rect) {
    std::lock_guard lock(m_mutex);
    // Grows one bounding rectangle over all presents, so it may cover areas that were never
    // presented. The pixels are not looked at.
    m_state.presented = m_state.presented.united(rect);
}

NullWindow::State NullWindow::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void NullWindow::setMenuChooser(std::function<int32_t(const std::vector<MenuItem>&)> chooser) {
    std::lock_guard lock(m_mutex);
    m_chooser = std::move(chooser);
}

NullWindowSystem::NullWindowSystem(Rect workArea, FrameMetrics frame)
    : m_workArea(workArea), m_frame(frame) {
    setWindowThreadDispatcher(WindowThreadDispatcher{
        [this](std::function<void()> fn, Dispatch mode) {
            // Runs on the calling thread, whichever that is, so a blocking call finishes even when
            // no loop is running.
            if (mode == Dispatch::Blocking) {
                fn();
                return;
            }
            {
                std::lock_guard lock(m_queueMutex);
                m_queue.push_back(std::move(fn));
            }
            // Set after the push, so a loop that wakes finds the function in the queue.
            m_queued.set();
        },
        [] { return true; }});
}

// The dispatcher's function captures this object and must be gone before the queue is.
NullWindowSystem::~NullWindowSystem() { clearWindowThreadDispatcher(); }

// Returns how many functions ran. Each batch is taken out under the lock but run without it, so a
// function may queue more; those are picked up by the next pass, and the method returns once a
// pass finds nothing.
int NullWindowSystem::runQueued() {
    int ran = 0;
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(m_queueMutex);
            batch.swap(m_queue);
            // Reset under the same lock as the swap: a push after it sets the event again, so no
            // wake-up is lost. At worst the event is set for an already emptied queue, which costs
            // one idle pass.
            m_queued.reset();
        }
        if (batch.empty())
            return ran;
        for (auto& fn : batch) {
            fn();
            ++ran;
        }
    }
}

std::unique_ptr<Window> NullWindowSystem::createWindow(WindowListener& listener,
                                                       int32_t clientWidth, int32_t clientHeight,
                                                       DoubleClicks) {
    auto window = std::make_unique<NullWindow>(listener, clientWidth, clientHeight);
    // A plain pointer without ownership; the caller owns the window and decides when it dies.
    m_last = window.get();
    return window;
}

int NullWindowSystem::runMessageLoop() {
    for (;;) {
        runQueued();
        if (waitAny({&m_loopQuit, &m_queued}) == 0)
            break;
    }
    // Runs what was queued up to the quit, so those calls are not dropped.
    runQueued();
    // Lets the loop be run again; a quit left set would end the next run at once.
    m_loopQuit.reset();
    return m_exitCode;
}

void NullWindowSystem::quitMessageLoop(int code) {
    // Stored before the event is set, so the woken loop returns this code and not an older one.
    m_exitCode = code;
    m_loopQuit.set();
}

} // namespace platform
