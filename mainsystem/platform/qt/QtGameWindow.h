#pragma once
// Qt-only, private to the platform: the game window's widget and its Window face.
#include "platform/Window.h"
#include "platform/qt/ScaledFrame.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <bitset>
#include <mutex>

class QMenu;
class QScreen;

namespace platform {

class GameWidget : public QWidget {
public:
    GameWidget(WindowListener& listener, int32_t width, int32_t height, DoubleClicks clicks);

    // Called from any thread: converts the rectangle into the painted image and schedules
    // a repaint of it.
    void present(const Surface& source, const Rect& rect);
    [[nodiscard]] bool saveImage(const QString& path);

    void setFullScreenMode(bool on);
    void setScaleQuality(ScaleQuality quality);
    // The client size while in a window (device-independent pixels).
    void setClientSize(Size size);
    Size clientSize() const;
    bool fullScreenMode() const { return m_fullScreen; }
    // The window frame's top left on the desktop, and placing it there. In full screen both
    // stand for the window it goes back to.
    QPoint framePosition() const;
    void moveFrameTo(const QPoint& topLeft);
    // A monitor was added, removed or changed.
    void screensChanged();
    void setAccelerators(std::vector<Accelerator> table) { m_accelerators = std::move(table); }
    void trackMenu(const std::vector<MenuItem>& items, Point clientPoint);
    bool menuOpen() const { return m_openMenu != nullptr; }
    void closeMenu(int32_t command);
    // Logical client point to widget point, and back.
    QPoint toWidget(Point logical) const;
    Point toLogicalPoint(const QPoint& widgetPoint) const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is a game key

private:
    // Full screen and the monitors.
    QScreen* screenUnderWindow() const;
    void coverScreen();
    void noteFrame() const;
    QPoint frameOffset() const;
    // Lays the picture out for the widget's size and ratio; repaints all when that changed.
    void relayout();
    void scheduleUpdate(const QRect& r);

    WindowListener& m_listener;
    const int32_t m_width;
    const int32_t m_height;
    const DoubleClicks m_clicks;
    bool m_fullScreen = false;
    // The client area the window had before full screen, restored when leaving it.
    QRect m_windowedGeometry;
    // The window manager's frame as last seen on the window; while full screen and just
    // after it the window has none, so positions are reckoned with this one.
    mutable QMargins m_frameMargins;
    std::vector<Accelerator> m_accelerators;
    // Keys whose press was a system key: their release is withheld too.
    std::bitset<256> m_systemKeysDown;
    QMenu* m_openMenu = nullptr;
    int32_t m_forcedChoice = -2; // -2: none; else what closeMenu chose

    ScaleQuality m_quality = DefaultScaleQuality;
    QSize m_normalSize; // the window's size before full screen
    // The screen as presented: written by the presenting threads, read by paint.
    mutable std::mutex m_imageMutex;
    ScaledFrame m_frame;
};

class QtGameWindow : public Window {
public:
    QtGameWindow(WindowListener& listener, int32_t width, int32_t height, DoubleClicks clicks);
    ~QtGameWindow() override;

    void* nativeHandle() override { return m_widget; }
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
    bool popupMenuOpen() const override;
    void closePopupMenu(int32_t command) override;
    void setCursorPos(Point clientPoint) override;
    void setCursorHidden(bool hidden) override;
    void repaint() override;
    void closeInputMethod() override;
    bool saveScreenshot(const std::string& path) override;
    void postCommand(uint16_t id, CommandSource source) override;
    void presentRect(const Surface& source, const Rect& rect) override;
    void setScaleQuality(ScaleQuality quality) override;
    void setClientSize(Size size) override;
    Size clientSize() const override;

private:
    void watchScreens();

    QPointer<GameWidget> m_widget;
    // What presenting threads use: set once, the widget outlives every present.
    GameWidget* const m_presentTo;
};

} // namespace platform
