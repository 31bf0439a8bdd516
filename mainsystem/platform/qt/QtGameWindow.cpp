#include "platform/qt/QtGameWindow.h"

#include "platform/Present.h"
#include "platform/StartupMark.h"
#include "platform/WindowThread.h"
#include "platform/qt/CommandEvent.h"
#include "platform/qt/KeyMap.h"
#include "platform/qt/WaylandSeat.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

namespace platform {

namespace {

MouseButton toButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Left;
    }
}

} // namespace

GameWidget::GameWidget(WindowListener& listener, int32_t width, int32_t height,
                       DoubleClicks clicks)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_listener(listener), m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_clicks(clicks), m_frame(m_width, m_height) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Resizable: the picture keeps its logical size and is scaled into the window.
    resize(m_width, m_height);
}

void GameWidget::present(const Surface& source, const Rect& rect) {
    QRect changed;
    {
        std::lock_guard lock(m_imageMutex);
        QImage& image = m_frame.image();
        const Rect done = convertToRgb32(source, rect, image.bits(),
                                         static_cast<int32_t>(image.bytesPerLine()), m_width, m_height);
        // Only the part of the window this rectangle reaches is scaled and repainted.
        changed = m_frame.presented(done);
    }
    if (!changed.isEmpty())
        scheduleUpdate(changed);
}

void GameWidget::scheduleUpdate(const QRect& r) {
    // Repaint on the window thread; the widget may be gone by the time it runs.
    QPointer<GameWidget> self(this);
    runOnWindowThread(
        [self, r] {
            if (!self)
                return;
            markFirstPresent();
            self->update(r);
        },
        Dispatch::Queued);
}

bool GameWidget::saveImage(const QString& path) {
    std::lock_guard lock(m_imageMutex);
    return m_frame.image().save(path, "PNG");
}

void GameWidget::relayout() {
    bool changed = false;
    {
        std::lock_guard lock(m_imageMutex);
        changed = m_frame.layout(size(), devicePixelRatioF(), m_quality);
    }
    if (changed)
        update();
}

void GameWidget::setScaleQuality(ScaleQuality quality) {
    m_quality = quality;
    relayout();
}

void GameWidget::setClientSize(Size s) {
    resize(std::max(s.width, 1), std::max(s.height, 1));
}

Size GameWidget::clientSize() const {
    const QSize s = m_fullScreen && m_normalSize.isValid() ? m_normalSize : size();
    return Size{s.width(), s.height()};
}

void GameWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

QPoint GameWidget::toWidget(Point logical) const {
    std::lock_guard lock(m_imageMutex);
    return m_frame.toWindow(logical);
}

Point GameWidget::toLogicalPoint(const QPoint& p) const {
    std::lock_guard lock(m_imageMutex);
    return m_frame.toLogical(QPointF(p));
}

// Full screen and the monitors ------------------------------------------------------------

QPoint GameWidget::frameOffset() const {
    return QPoint(m_frameMargins.left(), m_frameMargins.top());
}

void GameWidget::noteFrame() const {
    // A hidden window keeps the frame it had when it was last shown.
    if (m_fullScreen || (windowState() & Qt::WindowFullScreen))
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // No frame at all is what a window shows while its manager has not decorated it yet
    // (just after full screen); a window manager that draws none leaves the zero margins.
    if (!margins.isNull())
        m_frameMargins = margins;
}

QPoint GameWidget::framePosition() const {
    if (m_fullScreen)
        return m_windowedGeometry.topLeft() - frameOffset();
    // geometry() is what was asked for or reported last; the frame around it may not be
    // known yet.
    noteFrame();
    return geometry().topLeft() - frameOffset();
}

void GameWidget::moveFrameTo(const QPoint& topLeft) {
    if (m_fullScreen) {
        m_windowedGeometry.moveTopLeft(topLeft + frameOffset());
        return;
    }
    noteFrame();
    if (!isVisible() && m_frameMargins.isNull()) {
        // Not shown yet: Qt places the frame once the window manager has drawn it.
        move(topLeft);
        return;
    }
    setGeometry(QRect(topLeft + frameOffset(), size()));
}

QScreen* GameWidget::screenUnderWindow() const {
    const QRect area = m_fullScreen ? m_windowedGeometry : geometry();
    if (QScreen* s = QGuiApplication::screenAt(area.center()))
        return s;
    if (QScreen* s = screen())
        return s;
    return QGuiApplication::primaryScreen();
}

void GameWidget::coverScreen() {
    QScreen* target = screenUnderWindow();
    if (!target)
        return;
    if (QWindow* w = windowHandle())
        w->setScreen(target);
    // Cover the screen also where no window manager carries out the full-screen state.
    setGeometry(target->geometry());
}

// After a monitor went away or changed: a full-screen window covers the monitor it now
// belongs to, and the window it goes back to is moved onto a remaining one.
void GameWidget::screensChanged() {
    const QRect area = m_fullScreen ? m_windowedGeometry : geometry();
    if (!QGuiApplication::screenAt(area.center())) {
        QScreen* s = m_fullScreen ? screen() : QGuiApplication::primaryScreen();
        if (!s)
            return;
        const QRect work = s->availableGeometry();
        QRect moved = area;
        moved.moveCenter(work.center());
        if (moved.top() - m_frameMargins.top() < work.top())
            moved.moveTop(work.top() + m_frameMargins.top());
        if (moved.left() - m_frameMargins.left() < work.left())
            moved.moveLeft(work.left() + m_frameMargins.left());
        if (m_fullScreen)
            m_windowedGeometry = moved;
        else
            setGeometry(moved);
    }
    if (m_fullScreen && isVisible()) {
        if (QScreen* s = screen())
            setGeometry(s->geometry());
    }
}

void GameWidget::setFullScreenMode(bool on) {
    if (on == m_fullScreen) {
        update();
        return;
    }
    if (on) {
        noteFrame();
        m_windowedGeometry = geometry();
        m_normalSize = size();
        m_fullScreen = true;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        coverScreen();
        if (isVisible())
            showFullScreen();
        else
            setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
        m_fullScreen = false;
        if (isVisible())
            showNormal();
        else
            setWindowState(windowState() & ~Qt::WindowFullScreen);
        // The client area exactly where it was, and at its size: the frame is not drawn yet,
        // so its own position would put the window a title bar too high.
        if (!m_windowedGeometry.isEmpty())
            setGeometry(m_windowedGeometry);
        else if (m_normalSize.isValid())
            resize(m_normalSize);
    }
    relayout();
    update();
}

void GameWidget::trackMenu(const std::vector<MenuItem>& items, Point clientPoint) {
    QMenu menu(this);
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromUtf8(item.text.data(), static_cast<int>(item.text.size())));
        a->setData(int{item.id});
        a->setEnabled(!item.grayed);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    m_openMenu = &menu;
    m_forcedChoice = -2;
    QAction* chosen = menu.exec(mapToGlobal(toWidget(clientPoint)));
    m_openMenu = nullptr;
    int32_t command = chosen ? chosen->data().toInt() : -1;
    if (m_forcedChoice != -2)
        command = m_forcedChoice;
    // As on Windows, the choice arrives after the menu is gone, through the event queue.
    if (command >= 0)
        QCoreApplication::postEvent(this, new CommandEvent(static_cast<uint16_t>(command), CommandSource::Menu));
}

void GameWidget::closeMenu(int32_t command) {
    if (!m_openMenu)
        return;
    // A player can only pick an item that is enabled.
    int32_t choice = -1;
    for (QAction* a : m_openMenu->actions()) {
        if (!a->isSeparator() && a->isEnabled() && a->data().toInt() == command)
            choice = command;
    }
    m_forcedChoice = choice;
    m_openMenu->close();
}

bool GameWidget::event(QEvent* e) {
    if (e->type() == CommandEvent::type()) {
        auto* c = static_cast<CommandEvent*>(e);
        m_listener.onCommand(c->id(), c->source());
        return true;
    }
    return QWidget::event(e);
}

void GameWidget::paintEvent(QPaintEvent* e) {
    // The ratio changes when the window moves to a screen of another scale.
    relayout();
    QPainter p(this);
    std::lock_guard lock(m_imageMutex);
    m_frame.paint(p, e->rect());
}

void GameWidget::mouseMoveEvent(QMouseEvent* e) {
    std::unique_lock lock(m_imageMutex);
    const Point p = m_frame.toLogical(e->position());
    lock.unlock();
    m_listener.onMouseMove(p.x, p.y);
}

void GameWidget::mousePressEvent(QMouseEvent* e) {
    // Clicks on the black bars beside the picture do nothing.
    bool inside = false;
    Point p;
    {
        std::lock_guard lock(m_imageMutex);
        p = m_frame.toLogical(e->position(), &inside);
    }
    if (inside)
        m_listener.onButtonDown(toButton(e->button()), p.x, p.y);
}

void GameWidget::mouseReleaseEvent(QMouseEvent* e) {
    const Point p = toLogicalPoint(e->position().toPoint());
    m_listener.onButtonUp(toButton(e->button()), p.x, p.y);
}

void GameWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // A window without double clicks sees the second press as a press.
    if (m_clicks == DoubleClicks::Off) {
        mousePressEvent(e);
        return;
    }
    bool inside = false;
    Point p;
    {
        std::lock_guard lock(m_imageMutex);
        p = m_frame.toLogical(e->position(), &inside);
    }
    if (inside)
        m_listener.onDoubleClick(toButton(e->button()), p.x, p.y);
}

void GameWidget::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta != 0)
        m_listener.onWheel(delta);
}

void GameWidget::keyPressEvent(QKeyEvent* e) {
    const uint32_t key = virtualKeyFromQtKey(e->key());
    if (key == 0)
        return;
    if (isSystemKey(key, (e->modifiers() & Qt::AltModifier) != 0)) {
        // Neither a key of the game nor an accelerator (those are Ctrl without Alt).
        if (key < m_systemKeysDown.size())
            m_systemKeysDown.set(key);
        return;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        for (const Accelerator& a : m_accelerators) {
            if (a.virtualKey == key) {
                // Translated accelerators never reach the key handler, as on Windows.
                CommandEvent command(a.command, CommandSource::Accelerator);
                QCoreApplication::sendEvent(this, &command);
                return;
            }
        }
    }
    m_listener.onKeyDown(key);
}

void GameWidget::keyReleaseEvent(QKeyEvent* e) {
    // Qt repeats a held key as release/press pairs; Windows repeats only the key down.
    if (e->isAutoRepeat())
        return;
    const uint32_t key = virtualKeyFromQtKey(e->key());
    if (key == 0)
        return;
    // The release of a key pressed without Alt always arrives, so that letting go of
    // Shift ends hold-skip even while Alt is down.
    if (key < m_systemKeysDown.size() && m_systemKeysDown.test(key)) {
        m_systemKeysDown.reset(key);
        return;
    }
    if (key == vk::Alt || key == vk::F10)
        return;
    m_listener.onKeyUp(key);
}

void GameWidget::closeEvent(QCloseEvent* e) {
    // The engine decides (it may ask first) and destroys the window itself.
    e->ignore();
    m_listener.onClose();
}

void GameWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange)
        m_listener.onActivate(isActiveWindow());
    QWidget::changeEvent(e);
}

void GameWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void GameWidget::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    if (!paths.empty()) {
        e->acceptProposedAction();
        m_listener.onDropFiles(paths);
    }
}

QtGameWindow::QtGameWindow(WindowListener& listener, int32_t width, int32_t height,
                           DoubleClicks clicks)
    : m_widget(new GameWidget(listener, width, height, clicks)), m_presentTo(m_widget.data()) {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_widget,
                     [&listener](Qt::ApplicationState state) {
                         listener.onActivateApp(state == Qt::ApplicationActive);
                     });
    watchScreens();
}

void QtGameWindow::watchScreens() {
    // Qt gives a window whose monitor went away another screen first; look afterwards.
    auto later = [widget = m_widget] {
        QMetaObject::invokeMethod(
            widget, [widget] {
                if (widget)
                    widget->screensChanged();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, m_widget, later);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, m_widget, later);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, m_widget, later);
    auto watchGeometry = [this, later](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, m_widget, later);
    };
    for (QScreen* s : QGuiApplication::screens())
        watchGeometry(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, m_widget, watchGeometry);
}

QtGameWindow::~QtGameWindow() { delete m_widget.data(); }

void QtGameWindow::setTitle(std::string_view utf8) {
    if (m_widget)
        m_widget->setWindowTitle(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

void QtGameWindow::setIcon(std::string_view pngPath) {
    if (m_widget && !pngPath.empty())
        m_widget->setWindowIcon(QIcon(QString::fromUtf8(pngPath.data(), static_cast<int>(pngPath.size()))));
}

void QtGameWindow::show() {
    if (m_widget)
        m_widget->show();
}

void QtGameWindow::hide() {
    if (m_widget)
        m_widget->hide();
}

bool QtGameWindow::isVisible() const { return m_widget && m_widget->isVisible(); }

void QtGameWindow::activate() {
    if (!m_widget)
        return;
    // Offscreen windows have no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_widget->raise();
    m_widget->activateWindow();
    m_widget->setFocus();
}

void QtGameWindow::setPosition(Point topLeft) {
    if (m_widget)
        m_widget->moveFrameTo(QPoint(topLeft.x, topLeft.y));
}

Point QtGameWindow::position() const {
    if (!m_widget)
        return Point{};
    const QPoint p = m_widget->framePosition();
    return Point{p.x(), p.y()};
}

void QtGameWindow::setFullScreen(bool on) {
    if (m_widget)
        m_widget->setFullScreenMode(on);
}

bool QtGameWindow::isFullScreen() const { return m_widget && m_widget->fullScreenMode(); }

void QtGameWindow::setAcceptDrops(bool on) {
    if (m_widget)
        m_widget->setAcceptDrops(on);
}

void QtGameWindow::setAccelerators(std::vector<Accelerator> table) {
    if (m_widget)
        m_widget->setAccelerators(std::move(table));
}

void QtGameWindow::trackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint) {
    if (m_widget)
        m_widget->trackMenu(items, clientPoint);
}

bool QtGameWindow::popupMenuOpen() const { return m_widget && m_widget->menuOpen(); }

void QtGameWindow::closePopupMenu(int32_t command) {
    if (m_widget)
        m_widget->closeMenu(command);
}

void QtGameWindow::setCursorPos(Point clientPoint) {
    if (m_widget)
        QCursor::setPos(m_widget->mapToGlobal(m_widget->toWidget(clientPoint)));
}

void QtGameWindow::setCursorHidden(bool hidden) {
    if (!m_widget)
        return;
    if (hidden)
        m_widget->setCursor(Qt::BlankCursor);
    else
        m_widget->unsetCursor();
}

void QtGameWindow::repaint() {
    if (m_widget)
        m_widget->repaint();
}

void QtGameWindow::closeInputMethod() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !waylandHasSeat())
        return;
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        im->reset();
        im->hide();
    }
}

bool QtGameWindow::saveScreenshot(const std::string& path) {
    return m_widget && m_widget->saveImage(QString::fromStdString(path));
}

void QtGameWindow::postCommand(uint16_t id, CommandSource source) {
    if (m_widget)
        QCoreApplication::postEvent(m_widget, new CommandEvent(id, source));
}

void QtGameWindow::setScaleQuality(ScaleQuality quality) {
    if (m_widget)
        m_widget->setScaleQuality(quality);
}

void QtGameWindow::setClientSize(Size size) {
    if (m_widget)
        m_widget->setClientSize(size);
}

Size QtGameWindow::clientSize() const { return m_widget ? m_widget->clientSize() : Size{}; }

void QtGameWindow::presentRect(const Surface& source, const Rect& rect) {
    // The widget is deleted on the window thread only after presenting has stopped.
    m_presentTo->present(source, rect);
}

} // namespace platform
