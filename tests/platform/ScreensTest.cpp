// The game window and the monitors, on the offscreen platform with monitors added and taken
// away at run time (its configuration can be changed while it runs): full screen covers the
// monitor the window is on, and a monitor unplugged in full screen leaves the window on the
// remaining one.
#include "platform/Window.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <gtest/gtest.h>

// Rectangles in failure messages as x,y widthxheight.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

using namespace platform;

namespace {

struct QuietListener : WindowListener {
    void onMouseMove(int32_t, int32_t) override {}
    void onButtonDown(MouseButton, int32_t, int32_t) override {}
    void onButtonUp(MouseButton, int32_t, int32_t) override {}
    void onDoubleClick(MouseButton, int32_t, int32_t) override {}
    void onWheel(int32_t) override {}
    void onKeyDown(uint32_t) override {}
    void onKeyUp(uint32_t) override {}
    void onCommand(uint16_t, CommandSource) override {}
    void onClose() override {}
    void onActivate(bool) override {}
    void onActivateApp(bool) override {}
    void onDropFiles(const std::vector<std::string>&) override {}
};

QJsonObject screenEntry(const char* name, int x, int y, int width, int height) {
    return QJsonObject{{"name", name}, {"x", x}, {"y", y}, {"width", width}, {"height", height},
                       {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1.0}};
}

// Replaces the offscreen platform's monitors (matched by name: the first one keeps the
// name of the platform's own screen, so it stays and only changes its geometry).
void setMonitors(const QJsonArray& screens) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    ASSERT_NE(native, nullptr);
    using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto set = reinterpret_cast<SetConfiguration>(native->nativeResourceForIntegration("setConfiguration"));
    ASSERT_NE(set, nullptr) << "the offscreen platform takes no configuration";
    set(QJsonObject{{"windowFrameMargins", false}, {"screens", screens}}, native);
    QCoreApplication::processEvents();
}

QRect geometryOf(Window& w) { return static_cast<QWidget*>(w.nativeHandle())->geometry(); }

// Lets queued work (the window's answer to a monitor change) run.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

TEST(Screens, FullScreenCoversTheMonitorOfTheWindowAndSurvivesItsUnplugging) {
    auto system = createQtWindowSystem(true);
    setMonitors({screenEntry("", 0, 0, 1280, 800), screenEntry("right", 1280, 0, 1024, 768)});
    ASSERT_EQ(QGuiApplication::screens().size(), 2);

    QuietListener listener;
    auto window = system->createWindow(listener, 800, 600, DoubleClicks::Off);
    window->setPosition(Point{1400, 100});
    window->show();
    settle();
    ASSERT_EQ(geometryOf(*window).topLeft(), QPoint(1400, 100));

    window->setFullScreen(true);
    settle();
    EXPECT_EQ(geometryOf(*window), QRect(1280, 0, 1024, 768));

    // The right monitor goes while the game is full screen: the game covers the other one.
    setMonitors({screenEntry("", 0, 0, 1280, 800)});
    settle();
    EXPECT_EQ(geometryOf(*window), QRect(0, 0, 1280, 800));

    // Back in the window, the game is on the remaining monitor, not where it was.
    window->setFullScreen(false);
    settle();
    const QRect back = geometryOf(*window);
    EXPECT_EQ(back.size(), QSize(800, 600));
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(back)) << back.x() << "," << back.y();

    // A monitor that shrinks under a full-screen window is covered at its new size.
    window->setFullScreen(true);
    settle();
    setMonitors({screenEntry("", 0, 0, 1024, 768)});
    settle();
    EXPECT_EQ(geometryOf(*window), QRect(0, 0, 1024, 768));

    window.reset();
    setMonitors({screenEntry("", 0, 0, 800, 800)});
}
