// The Qt window host on the offscreen platform: painting from the back buffer, input in
// logical coordinates, accelerators and commands, the popup menu, the window-thread
// dispatcher and message boxes from other threads.
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "platform/WindowThread.h"
#include "platform/qt/CommandEvent.h"
#include "platform/qt/KeyMap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

using namespace platform;

namespace {

// Turns the calls it gets into short strings in arrival order, so a test can compare a whole
// sequence at once and notice extra, missing or swapped events. Activation and file drops leave no
// entry, which keeps showing a window from adding to the expected lists.
struct RecordingListener : WindowListener {
    std::vector<std::string> events;
    void onMouseMove(int32_t x, int32_t y) override { add("move", x, y); }
    void onButtonDown(MouseButton b, int32_t x, int32_t y) override {
        add(b == MouseButton::Right ? "rdown" : "ldown", x, y);
    }
    void onButtonUp(MouseButton b, int32_t x, int32_t y) override { add(b == MouseButton::Right ? "rup" : "lup", x, y); }
    void onDoubleClick(MouseButton, int32_t x, int32_t y) override { add("dbl", x, y); }
    void onWheel(int32_t delta) override { events.push_back("wheel " + std::to_string(delta)); }
    void onKeyDown(uint32_t k) override { events.push_back("keydown " + std::to_string(k)); }
    void onKeyUp(uint32_t k) override { events.push_back("keyup " + std::to_string(k)); }
    // The prefix keeps the source of a command apart: the same id reads "menu 40015" from the menu
    // and "accel 40015" from the keyboard.
    void onCommand(uint16_t id, CommandSource s) override {
        events.push_back((s == CommandSource::Menu ? "menu " : "accel ") + std::to_string(id));
    }
    void onClose() override { events.push_back("close"); }
    void onActivate(bool) override {}
    void onActivateApp(bool) override {}
    void onDropFiles(const std::vector<std::string>&) override {}
    void add(const char* what, int32_t x, int32_t y) {
        events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

// Owns the window system for one test. The tests declare it before their window, so the window is
// destroyed first, while the system behind it still exists.
struct QtHost {
    QtHost() : system(createQtWindowSystem(true)) {}
    std::unique_ptr<WindowSystem> system;
};

// The cast relies on the Qt host's native handle being its QWidget; the tests use it to send
// events straight to the widget.
QWidget* widgetOf(Window& w) { return static_cast<QWidget*>(w.nativeHandle()); }

std::string tempPng(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("vn-window-") + name + ".png")).string();
}

} // namespace

TEST(Letterbox, KeepsTheAspectAndMapsBack) {
    struct Case {
        int32_t outW, outH;
        Rect box;
    };
    // The smaller of the two scales decides. For 1920 x 1080 they are 2.4 and 1.8, so the picture
    // is 1440 x 1080 and 480 columns are left over, 240 a side; the box is given as left, top,
    // right, bottom. An output without width gives an empty box.
    const Case cases[] = {
        {1920, 1080, {240, 0, 1680, 1080}}, // wider: bars left and right
        {800, 1000, {0, 200, 800, 800}},    // taller: bars top and bottom
        {800, 600, {0, 0, 800, 600}},
        {0, 600, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letterbox(800, 600, c.outW, c.outH), c.box) << c.outW << "x" << c.outH;
    // At scale 1.8 the last output pixel maps to 1439 / 1.8 = 799.4, hence 799, still inside the
    // picture. Left of the box, -240 / 1.8 = -133.3 becomes -134: it rounds down, not towards
    // zero, or else a point one pixel into the bar would count as column 0.
    const Rect box = letterbox(800, 600, 1920, 1080);
    EXPECT_EQ(toLogical({240, 0}, box, 800, 600), (Point{0, 0}));
    EXPECT_EQ(toLogical({1679, 1079}, box, 800, 600), (Point{799, 599}));
    EXPECT_EQ(toLogical({960, 540}, box, 800, 600), (Point{400, 300}));
    EXPECT_EQ(toLogical({0, 0}, box, 800, 600), (Point{-134, 0})); // in the bar: off the screen
}

TEST(KeyMap, QtKeysToVirtualKeys) {
    struct Case {
        int qt;
        uint32_t vk;
    };
    // Return and the keypad's Enter share code 13, letters and digits are their own ASCII codes,
    // and a key without a virtual key, such as the accented letter, gives 0.
    const Case cases[] = {
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16}, {Qt::Key_Control, 17},
        {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_Left, 37},  {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},  {Qt::Key_Down, 40},  {Qt::Key_Menu, 93},  {Qt::Key_A, 'A'},
        {Qt::Key_Z, 'Z'},     {Qt::Key_5, '5'},    {Qt::Key_F1, 112},   {Qt::Key_Eacute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromQtKey(c.qt), c.vk) << c.qt;
    // Alt and F10 do have codes here; keeping them from the listener is the window's work, which
    // the next test checks.
    EXPECT_EQ(virtualKeyFromQtKey(Qt::Key_Alt), vk::Alt);
    EXPECT_EQ(virtualKeyFromQtKey(Qt::Key_F10), vk::F10);
}

TEST(QtWindow, SystemKeysNeverReachTheKeyHandler) {
    QtHost host;
    RecordingListener listener;
    auto window = host.system->createWindow(listener, 100, 100, DoubleClicks::Off);
    window->setAccelerators({{'S', 40001}});
    window->show();
    QWidget* w = widgetOf(*window);
    // Key events as the window system sends them, with the modifiers held at the time.
    struct Key {
        bool down;
        int key;
        // The modifiers as the event reports them: the press of Alt already includes Alt, its
        // release no longer does.
        Qt::KeyboardModifiers held;
    };
    const auto alt = Qt::AltModifier;
    const auto none = Qt::NoModifier;
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::vector<std::string> events;
    };
    // A key pressed while Alt is held must stay silent on its release too, even if Alt has gone up
    // by then. The modifiers of the release alone cannot tell that, so the window has to remember
    // how the key went down.
    const Case cases[] = {
        {"Alt alone", {{true, Qt::Key_Alt, alt}, {false, Qt::Key_Alt, none}}, {}},
        {"F10", {{true, Qt::Key_F10, none}, {false, Qt::Key_F10, none}}, {}},
        {"Alt+Space",
         {{true, Qt::Key_Alt, alt}, {true, Qt::Key_Space, alt}, {false, Qt::Key_Space, alt}, {false, Qt::Key_Alt, none}},
         {}},
        {"Alt+Enter", {{true, Qt::Key_Return, alt}, {false, Qt::Key_Return, alt}}, {}},
        {"Ctrl+Alt+S is no accelerator",
         {{true, Qt::Key_S, Qt::ControlModifier | alt}, {false, Qt::Key_S, Qt::ControlModifier | alt}},
         {}},
        {"Alt let go before the key", {{true, Qt::Key_Space, alt}, {false, Qt::Key_Space, none}}, {}},
        {"F11 is an ordinary key", {{true, Qt::Key_F11, none}, {false, Qt::Key_F11, none}}, {"keydown 122", "keyup 122"}},
        {"Ctrl+S stays the accelerator",
         {{true, Qt::Key_S, Qt::ControlModifier}, {false, Qt::Key_S, Qt::ControlModifier}},
         {"accel 40001", "keyup 83"}},
        // Shift held before Alt: its release still arrives and ends hold-skip.
        {"Shift, then Alt",
         {{true, Qt::Key_Shift, Qt::ShiftModifier},
          {true, Qt::Key_Alt, Qt::ShiftModifier | alt},
          {false, Qt::Key_Shift, alt},
          {false, Qt::Key_Alt, none}},
         {"keydown 16", "keyup 16"}},
    };
    // One window serves all the cases, so whatever it remembers about held keys carries over. Each
    // sequence therefore releases the keys it pressed, apart from modifiers that appear just as
    // flags.
    for (const Case& c : cases) {
        listener.events.clear();
        for (const Key& k : c.keys) {
            // Sending the event directly delivers it before the call returns. "accel 40001" ahead
            // of "keyup 83" thus shows that the accelerator fires during the key press and takes
            // the place of its "keydown".
            QKeyEvent e(k.down ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.held);
            QCoreApplication::sendEvent(w, &e);
        }
        // Runs whatever was posted, so that a late event counts against this case and is not lost
        // when the next one clears the list.
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.events, c.events) << c.what;
    }
}

TEST(Present, ConvertsBottomUpBgrToTopDownRgbInTheRectangleOnly) {
    // The surface holds three bytes a pixel in the order blue, green, red, which is why the second
    // pixel starts at byte 3.
    Surface s(4, 3);
    // Top row, second pixel: blue 1, green 2, red 3.
    uint8_t* p = s.rowFromTop(0) + 3;
    p[0] = 1;
    p[1] = 2;
    p[2] = 3;
    // Converted pixels have 0xFF in the top byte, so this filler cannot be mistaken for one.
    std::vector<uint32_t> image(4 * 3, 0xDEADBEEF);
    // The right edge 9 lies beyond both pictures and is cut to 4. The 16 is the length of a target
    // row in bytes, 4 pixels of 4 bytes.
    const Rect done = convertToRgb32(s, {1, 0, 9, 1}, reinterpret_cast<uint8_t*>(image.data()), 16, 4, 3);
    EXPECT_EQ(done, (Rect{1, 0, 4, 1})); // clipped to the pictures
    EXPECT_EQ(image[1], 0xFF030201u);
    // The untouched pixels of the surface are black, and black is written with full alpha as well.
    EXPECT_EQ(image[2], 0xFF000000u);
    EXPECT_EQ(image[0], 0xDEADBEEFu); // outside the rectangle: untouched
    // Index 4 is the first pixel of the second row: a rectangle one row high must not run on into
    // it.
    EXPECT_EQ(image[4], 0xDEADBEEFu);
}

TEST(QtWindow, PresentedPixelsAreWhatTheScreenshotShows) {
    QtHost host;
    RecordingListener listener;
    auto window = host.system->createWindow(listener, 64, 48, DoubleClicks::Off);
    Surface back(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = back.rowFromTop(y) + x * 3;
            // The factors keep the gradients within a byte, at most 63 * 4 = 252 and 47 * 5 = 235,
            // so a pixel's colour tells its position. Swapped channels or flipped rows would
            // change the values checked below.
            px[0] = static_cast<uint8_t>(x * 4); // blue
            px[1] = static_cast<uint8_t>(y * 5); // green
            px[2] = 200;                         // red
        }
    }
    // Presented from another thread, as the compositor does.
    std::thread presenter([&] { window->presentRect(back, {0, 0, 32, 48}); });
    // This thread handles no events while it waits here, so presentRect has to finish without the
    // window thread's help.
    presenter.join();
    const std::string path = tempPng("present");
    ASSERT_TRUE(window->saveScreenshot(path));
    QImage shot(QString::fromStdString(path));
    // The picture is already in memory, and removing the file before the checks means a failed one
    // leaves nothing behind.
    std::filesystem::remove(path);
    ASSERT_EQ(shot.size(), QSize(64, 48));
    // x 10 gives blue 40 and y 20 gives green 100, while red is 200 everywhere; x 40 lies outside
    // the 32 columns presented.
    EXPECT_EQ(shot.pixel(10, 20), qRgb(200, 100, 40));
    EXPECT_EQ(shot.pixel(40, 20), qRgb(0, 0, 0)); // not presented yet
}

TEST(QtWindow, InputArrivesInLogicalCoordinatesAndAsVirtualKeys) {
    QtHost host;
    RecordingListener listener;
    auto window = host.system->createWindow(listener, 200, 100, DoubleClicks::Off);
    window->setAccelerators({{'S', 40001}});
    window->show();
    QWidget* w = widgetOf(*window);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier); // the accelerator, not a key
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier); // no accelerator: a key
    // This window has no double clicks: the second press of one is a press.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dbl);
    // QTest presses Ctrl as a key of its own and moves the mouse; the rest in order.
    std::vector<std::string> got;
    // The Ctrl key has code 17, and a move is recognised by the start of its string, since its
    // coordinates follow.
    for (const std::string& e : listener.events) {
        if (e.rfind("move", 0) != 0 && e != "keydown 17" && e != "keyup 17")
            got.push_back(e);
    }
    // The key up of a translated accelerator still arrives, as on Windows.
    EXPECT_EQ(got, (std::vector<std::string>{"ldown 20,30", "lup 20,30", "keydown 13", "keyup 13", "accel 40001",
                                             "keyup 83", "keydown 81", "keyup 81", "ldown 5,5"}));

    // In full screen the picture is letterboxed and the mouse maps back.
    listener.events.clear();
    // The resize afterwards sets the shape of the output, so the test does not depend on the size
    // of the screen.
    window->setFullScreen(true);
    w->resize(800, 200); // a wide screen: the 200 x 100 picture is 400 x 200 in the middle
    QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(400, 100));
    ASSERT_FALSE(listener.events.empty());
    // The scale is 2 and the picture starts at x 200: (400 - 200) / 2 = 100 and 100 / 2 = 50. Just
    // the last event is compared, as moves may come before the press.
    EXPECT_EQ(listener.events.back(), "rdown 100,50");

    // A resized window letterboxes the same way; the bars take no clicks and the mouse
    // over them stays on the picture's edge.
    window->setFullScreen(false);
    w->resize(300, 300); // the picture is 300 x 150, 75 from the top
    listener.events.clear();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
    QTest::mouseMove(w, QPoint(299, 10));
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    // At scale 1.5 the move to (299, 10) gives x 199 and a y of -43, which is held at 0. The press
    // at y 20 falls in the bar and leaves no entry; the one at y 150 gives (150 - 75) / 1.5 = 50.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"move 199,0", "ldown 100,50"}));
}

TEST(QtWindow, CommandsPassTheEventFilterAndCloseIsTheListenersToDecide) {
    QtHost host;
    RecordingListener listener;
    auto window = host.system->createWindow(listener, 100, 100, DoubleClicks::Off);
    window->show();
    struct Filter : QObject {
        std::vector<int> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            // The type has to be checked before the cast, since the filter sees every event of the
            // widget.
            if (e->type() == CommandEvent::type())
                seen.push_back(static_cast<CommandEvent*>(e)->id());
            // False passes the event on; true would swallow the command before it reached the
            // listener.
            return false;
        }
    } filter;
    widgetOf(*window)->installEventFilter(&filter);
    // The command travels through Qt's event queue, so it takes a round of event processing before
    // the filter and then the listener see it.
    window->postCommand(40013, CommandSource::Menu);
    QCoreApplication::processEvents();
    EXPECT_EQ(filter.seen, std::vector<int>{40013});
    EXPECT_EQ(listener.events, std::vector<std::string>{"menu 40013"});

    // Qt hides a widget whose close event is accepted. The window staying visible shows that the
    // event was turned down after the listener was told.
    widgetOf(*window)->close();
    EXPECT_EQ(listener.events.back(), "close");
    EXPECT_TRUE(window->isVisible()); // closing is the engine's decision
}

TEST(QtWindow, PopupMenuChoiceArrivesAsAMenuCommandAfterTheMenuCloses) {
    QtHost host;
    RecordingListener listener;
    auto window = host.system->createWindow(listener, 100, 100, DoubleClicks::Off);
    window->show();
    // After the id and the text come the flags for a separator and for a greyed entry. The part of
    // the text behind the tab is the shortcut.
    std::vector<MenuItem> items{{40019, "取消(&C)"}, {0, "", true}, {40015, "快进\tCtrl+N"},
                                {40016, "回想模式\tCtrl+M", false, true}};
    struct Case {
        int32_t choose;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {40015, {"menu 40015"}},
        {40016, {}}, // greyed: a player cannot pick it
        {-1, {}},
    };
    for (const Case& c : cases) {
        listener.events.clear();
        bool wasOpen = false;
        // trackPopupMenu returns once the menu has closed, so the choice has to be scheduled
        // beforehand; the timer fires in the menu's own event loop.
        QTimer::singleShot(10, [&] {
            wasOpen = window->popupMenuOpen();
            window->closePopupMenu(c.choose);
        });
        window->trackPopupMenu(items, {10, 10});
        EXPECT_TRUE(wasOpen);
        EXPECT_FALSE(window->popupMenuOpen());
        EXPECT_TRUE(listener.events.empty()); // nothing before the menu is gone
        // The chosen command was posted and is delivered here, when the menu is no longer open and
        // the listener may act freely.
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.events, c.expected) << c.choose;
    }
}

TEST(WindowThread, BlockingCallsRunOnTheWindowThreadAndGiveWayToTheQuit) {
    QtHost host;
    const Qt::HANDLE windowThread = QThread::currentThreadId();
    std::atomic<bool> ranThere{false};
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        EXPECT_FALSE(onWindowThread());
        runOnWindowThread([&] { ranThere = QThread::currentThreadId() == windowThread; });
        // An exception on the window thread reaches the caller.
        EXPECT_THROW(runOnWindowThread([] { throw std::runtime_error("x"); }), std::runtime_error);
        returned = true;
    });
    // The calls of the other thread run while this one handles events. Joining straight away would
    // leave both waiting for each other.
    while (!returned)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    caller.join();
    EXPECT_TRUE(ranThere);
    EXPECT_TRUE(onWindowThread());

    // The window thread does not take the call (it is shutting down): the caller gives way
    // at the quit request, and the abandoned call never runs.
    std::atomic<bool> ran{false};
    std::atomic<bool> gaveWay{false};
    std::thread blocked([&] {
        runOnWindowThread([&] { ran = true; });
        gaveWay = true;
    });
    // Sleeping handles no events, so the call stays queued and its caller blocked; the pause gives
    // that thread time to get there.
    QTest::qSleep(30);
    EXPECT_FALSE(gaveWay);
    host.system->requestQuit();
    blocked.join();
    EXPECT_TRUE(gaveWay);
    // Gives the abandoned call a chance to run. It must not: its caller has returned, and what
    // such a call captured by reference may be gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QtMessageBox, ShownOnTheWindowThreadForAnyThreadWithItsButtons) {
    QtHost host;
    // -1 stands for no answer yet, and the loop below ends as soon as the other thread stores one.
    std::atomic<int> answer{-1};
    std::thread asker([&] {
        answer = static_cast<int>(messageBoxUtf8("退出？", "标题", mb::YesNo | mb::Topmost));
    });
    QString text, title;
    bool topmost = false;
    int buttons = 0;
    // The box runs its own loop on this thread; a timer inside it plays the player.
    QTimer player;
    // The timer polls because the box appears at some later moment; until then there is no active
    // modal widget and the cast gives null. The details are read before the click, which ends the
    // box.
    QObject::connect(&player, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            title = box->windowTitle();
            topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            buttons = static_cast<int>(box->buttons().size());
            box->button(QMessageBox::No)->click();
        }
    });
    player.start(5);
    while (answer < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    asker.join();
    EXPECT_EQ(answer, static_cast<int>(Answer::No));
    EXPECT_EQ(text.toStdString(), "退出？");
    EXPECT_EQ(title.toStdString(), "标题");
    EXPECT_TRUE(topmost);
    EXPECT_EQ(buttons, 2);
}

// Standard buttons speak the game's language: Qt's own translations for the code page.
TEST(QtMessageBox, StandardButtonsAreInTheLanguageOfTheCodePage) {
    struct Case {
        int codePage;
        uint32_t style;
        std::vector<std::string> texts; // of the buttons, in the order Qt lays them out
    };
    const Case cases[] = {
        {936, mb::YesNoCancel, {"是", "否", "取消"}},
        {936, mb::AbortRetryIgnore, {"中止", "重试", "忽略"}},
        {932, mb::YesNoCancel, {"はい", "いいえ", "キャンセル"}},
        {932, mb::AbortRetryIgnore, {"中止", "再試行", "無視"}},
    };
    for (const Case& c : cases) {
        // The code page is set before the window system is created, and each case gets a new one,
        // so no language is carried over from the case before.
        setAnsiCodePage(c.codePage);
        QtHost host;
        std::atomic<bool> done{false};
        std::thread asker([&] {
            (void)messageBoxUtf8("?", "", c.style);
            done = true;
        });
        std::vector<std::string> texts;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Collects the texts once: a tick before the box is up, or after the texts were read,
            // does nothing.
            if (!box || !texts.empty())
                return;
            for (QAbstractButton* b : box->buttons()) {
                // Without the accelerator: "是(&Y)" reads "是", "&Yes" reads "Yes".
                QString t = b->text();
                t.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
                texts.push_back(t.toStdString());
            }
            // Which button is clicked does not matter, as the answer is ignored; the click lets
            // the asking thread go on.
            box->buttons().last()->click();
        });
        player.start(5);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        asker.join();
        // Both lists are sorted, so the comparison covers which texts appear and not how the
        // buttons are arranged.
        std::vector<std::string> sorted = texts, wanted = c.texts;
        std::sort(sorted.begin(), sorted.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(sorted, wanted) << c.codePage;
    }
    // The code page is shared by the whole process, so the last case's 932 must not remain set for
    // later tests.
    setAnsiCodePage(936);
}

// Before a game is known (the game chooser) Qt speaks the player's locale: English without
// a translation, Japanese under ja_JP, whatever the code page.
TEST(QtMessageBox, TheLocaleChoosesTheLanguageBeforeAGame) {
    struct Case {
        const char* locale;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"C", {"Cancel", "No", "Yes"}},
        {"ja_JP.UTF-8", {"いいえ", "キャンセル", "はい"}},
    };
    // With this code page the buttons would be Chinese, as in the test above, so English or
    // Japanese texts prove that the locale decided.
    setAnsiCodePage(936);
    for (const Case& c : cases) {
        const char* saved = std::getenv("LANGUAGE");
        // A copy is needed because setting the variable again may invalidate the pointer getenv
        // returned.
        const std::string previous = saved ? saved : "";
        // Both variables are set, so that a value inherited from the environment of the test run
        // does not choose the language.
        setenv("LANGUAGE", c.locale, 1);
        setenv("LC_ALL", c.locale, 1);
        std::vector<std::string> texts;
        {
            // Created after the locale is set, and destroyed at the end of this block, before the
            // environment is put back.
            const auto system = createQtWindowSystem(true, QtLanguage::Locale);
            std::atomic<bool> done{false};
            std::thread asker([&] {
                (void)messageBoxUtf8("?", "", mb::YesNoCancel);
                done = true;
            });
            QTimer player;
            QObject::connect(&player, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !texts.empty())
                    return;
                for (QAbstractButton* b : box->buttons()) {
                    QString t = b->text();
                    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
                    texts.push_back(t.toStdString());
                }
                box->buttons().last()->click();
            });
            player.start(5);
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            asker.join();
        }
        unsetenv("LC_ALL");
        // The old pointer now just tells whether the variable existed; the text comes from the
        // copy. A variable that was unset is removed again, which is not the same as leaving it
        // empty.
        if (saved)
            setenv("LANGUAGE", previous.c_str(), 1);
        else
            unsetenv("LANGUAGE");
        std::vector<std::string> wanted = c.texts;
        std::sort(texts.begin(), texts.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(texts, wanted) << c.locale;
    }
}
