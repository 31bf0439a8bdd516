// vnplay on real display servers: a Wayland compositor (weston's headless backend) and an X
// server (Xvfb), each started by the test and stopped after it. The game is grabbed from
// the display server itself, so what is checked is what reached the screen, not the back
// buffer.
#include "E2eSupport.h"
#include "platform/ChildProcess.h"

#include <QImage>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <thread>

// Rectangles in failure messages as x,y widthxheight.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

using e2e::Scratch;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Sets environment variables (an empty value removes one) for the programs this test
// starts, and puts the old values back.
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~EnvironmentOverride() {
        for (const auto& [name, old] : m_saved) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// vnplay started in the background; killed if the test ends before it does.
class Vnplay {
public:
    Vnplay(const std::vector<std::string>& args, const std::string& errorFile)
        : m_pid(e2e::spawnVnplay(args, errorFile)) {}
    ~Vnplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }
    void signal(int number) const { kill(m_pid, number); }
    // The exit status; -N when the process died of signal N. -1000 when it did not end
    // within the limit or could not be waited for (it is killed when the object goes).
    int wait(std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid)
                break;
            if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
                return -1000;
            std::this_thread::sleep_for(10ms);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
};

// Under AddressSanitizer the leak check needs whole allocation stacks and the project's
// suppressions to tell the display libraries' own kept allocations from ours.
std::vector<std::pair<std::string, std::string>> leakCheckSettings() {
    auto appended = [](const char* name, const std::string& option) {
        const char* old = std::getenv(name);
        const std::string value = old && *old ? std::string(old) + ":" : std::string();
        return std::pair<std::string, std::string>(name, value + option);
    };
    return {appended("ASAN_OPTIONS", "fast_unwind_on_malloc=0"),
            appended("LSAN_OPTIONS", "suppressions=" VN_SOURCE_DIR "/cmake/lsan.supp")};
}

// Under ThreadSanitizer, Qt's Wayland client (uninstrumented) releases a QReadWriteLock that Qt
// Core took, which the sanitizer reports as the unlock of an unlocked mutex; races stay checked.
std::pair<std::string, std::string> waylandThreadCheckSettings() {
    const char* old = std::getenv("TSAN_OPTIONS");
    return {"TSAN_OPTIONS", (old && *old ? std::string(old) + ":" : std::string()) + "report_mutex_bugs=0"};
}

std::vector<std::pair<std::string, std::string>> with(std::vector<std::pair<std::string, std::string>> a,
                                                      const std::vector<std::pair<std::string, std::string>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool traceHas(const std::string& trace, const std::string& prefix) {
    for (const std::string& line : e2e::lines(e2e::readFile(trace)))
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Until the trace holds a line starting with `prefix` (progress is waited for; the limit
// only keeps a broken run from hanging the test).
bool waitForTraceLine(const std::string& trace, const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (traceHas(trace, prefix))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Grabs until `painted` holds for the grab or the limit passes; the last grab.
template <typename Grab, typename Painted>
QImage grabUntil(Grab grab, Painted painted) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    QImage shot;
    do {
        shot = grab();
        if (!shot.isNull() && painted(shot))
            return shot;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return shot;
}

constexpr QRgb GameColour = qRgb(0x33, 0x66, 0xCC);

// A one-page game in the game's colour that waits for a click.
void writeColourGame(const Scratch& s, const std::string& name) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\t" + name + "\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt",
                    "<BACKGROUND src=\"#3366CC\">\n<WIPE effect=\"\" time=\"1\">\n看着。<K>\n");
}

// The 800 x 600 game full screen on a 1280 x 800 output: scaled to 1067 x 800 with black
// bars of 106 px left and right. (An X server draws its pointer in the middle.)
void expectLetterboxedGame(const QImage& shot) {
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    EXPECT_EQ(shot.pixel(640, 600), GameColour);
    EXPECT_EQ(shot.pixel(130, 20), GameColour);
    EXPECT_EQ(shot.pixel(1150, 20), GameColour);
    EXPECT_EQ(shot.pixel(40, 400), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(1240, 400), qRgb(0, 0, 0));
}

bool showsLetterboxedGame(const QImage& shot) {
    return shot.size() == QSize(1280, 800) && shot.pixel(640, 600) == GameColour &&
           shot.pixel(40, 400) == qRgb(0, 0, 0);
}

// weston with its headless backend, drawing with pixman so that its screenshooter has
// something to read, in a runtime folder of its own.
class Weston {
public:
    explicit Weston(const Scratch& s) : m_runtime(s.path() / "runtime"), m_log(s.file("weston.log")) {
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
        m_socket = "vn-wayland-" + std::to_string(::getpid());
        if (!testsupport::onPath("weston")) {
            m_failure = "weston is not installed (package weston)";
            return;
        }
        const std::vector<std::string> env = environmentWith({"XDG_RUNTIME_DIR=" + m_runtime.string()});
        if (!m_server.start({"weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                             "--width=1280", "--height=800", "--idle-time=0",
                             "--socket=" + m_socket, "--log=" + m_log},
                            env)) {
            m_failure = "weston could not be started";
            return;
        }
        // Its socket appears once it listens; a weston that gives up exits instead.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(m_runtime / m_socket)) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_failure = "weston did not open its socket within 20 s: " + e2e::readFile(m_log);
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        m_running = true;
    }

    bool running() const { return m_running; }
    const std::string& failure() const { return m_failure; }
    std::string runtime() const { return m_runtime.string(); }
    const std::string& socket() const { return m_socket; }

    // The output as the compositor composed it, through weston-screenshooter (which writes
    // wayland-screenshot-*.png into its working folder).
    QImage screenshot(const fs::path& folder) const {
        fs::remove_all(folder);
        fs::create_directories(folder);
        testsupport::ChildProcess shooter;
        const std::string command = "cd '" + folder.string() + "' && exec weston-screenshooter";
        if (!shooter.start({"sh", "-c", command},
                           environmentWith({"XDG_RUNTIME_DIR=" + m_runtime.string(),
                                            "WAYLAND_DISPLAY=" + m_socket})) ||
            shooter.wait() != 0)
            return {};
        for (const auto& entry : fs::directory_iterator(folder))
            return QImage(QString::fromStdString(entry.path().string()));
        return {};
    }

private:
    static std::vector<std::string> environmentWith(const std::vector<std::string>& set) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
                env.push_back(entry);
        }
        env.insert(env.end(), set.begin(), set.end());
        return env;
    }

    fs::path m_runtime;
    std::string m_log;
    std::string m_socket;
    testsupport::ChildProcess m_server;
    bool m_running = false;
    std::string m_failure;
};

} // namespace

// Full screen under Wayland: the popup menu, the settings dialog and the close question
// work, the output shows the game scaled with black bars, and the game ends cleanly both
// when the player closes it and when it is told to stop (leaving full screen on the way
// out used to crash on a compositor without an input seat).
TEST(DisplayServerRun, WaylandFullScreenPaintsTheOutputAndQuitsCleanly) {
    Scratch s;
    Weston weston(s);
    if (!weston.running())
        GTEST_SKIP() << weston.failure();
    writeColourGame(s, "wayland");
    EnvironmentOverride env(with({{"QT_QPA_PLATFORM", "wayland"},
                                  {"WAYLAND_DISPLAY", weston.socket()},
                                  {"XDG_RUNTIME_DIR", weston.runtime()},
                                  {"DISPLAY", ""},
                                  waylandThreadCheckSettings()},
                                 leakCheckSettings()));

    // Closed by the player, after a popup menu and a dialog.
    s.write("acts.txt", "rclick 400 300\nmenu 40019\nkey Ctrl+T\ncontrol 2\nquit\n");
    {
        Vnplay vnplay({"--fullscreen", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                       s.file("game")},
                      s.file("err"));
        ASSERT_TRUE(vnplay.started());
        EXPECT_EQ(vnplay.wait(), 0) << e2e::readFile(s.file("err"));
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        for (const char* expected : {"wait\tmenu", "dialog\t106\t", "dialog-end\t106\t2",
                                     "box\t是否要退出游戏返回操作系统？\tyes"})
            EXPECT_TRUE(traceHas(s.file("trace"), expected)) << expected << "\n" << e2e::join(trace);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "end\tquit");
    }

    // Waiting for the player: grabbed from the compositor, then stopped by a signal.
    s.write("acts2.txt", "screenshot back.png\nsleep 60000\n");
    Vnplay vnplay({"--fullscreen", "--autoplay", s.file("acts2.txt"), "--trace", s.file("trace2"),
                   s.file("game")},
                  s.file("err2"));
    ASSERT_TRUE(vnplay.started());
    ASSERT_TRUE(waitForTraceLine(s.file("trace2"), "input\tscreenshot")) << e2e::readFile(s.file("err2"));
    const QImage shot = grabUntil([&] { return weston.screenshot(s.path() / "shots"); }, showsLetterboxedGame);
    expectLetterboxedGame(shot);
    vnplay.signal(SIGTERM);
    EXPECT_EQ(vnplay.wait(), 128 + SIGTERM) << e2e::readFile(s.file("err2"));
    EXPECT_EQ(e2e::lines(e2e::readFile(s.file("trace2"))).back(), "end\tsignal");
    // The back buffer holds the logical screen, unscaled.
    const QImage back(QString::fromStdString(s.file("back.png")));
    ASSERT_EQ(back.size(), QSize(800, 600));
    EXPECT_EQ(back.pixel(400, 300), GameColour);
}

namespace {

// Xvfb with its screen kept as an XWD file in a folder (-fbdir), so that what the server
// shows can be read at any time, and openbox managing its windows (frames, full screen).
class XServer {
public:
    explicit XServer(const Scratch& s) : m_fbdir(s.path() / "fb") {
        fs::create_directories(m_fbdir);
        if (!m_server.start({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-fbdir", m_fbdir.string(),
                             "-screen", "0", "1280x800x24"}))
            return;
        const std::optional<std::string> display = m_server.readLine(20s);
        if (!display || display->empty())
            return;
        m_display = ":" + *display;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        env.push_back("DISPLAY=" + m_display);
        m_managed = m_windowManager.start({"openbox", "--sm-disable"}, env) && waitForWindowManager();
    }

    const std::string& display() const { return m_display; }
    bool managed() const { return m_managed; }

    // The screen as the server holds it: an XWD file, header in big-endian order, then
    // the colour map, then the pixels.
    QImage grab() const {
        const std::string data = e2e::readFile((m_fbdir / "Xvfb_screen0").string());
        auto field = [&](size_t i) -> uint32_t {
            if (data.size() < (i + 1) * 4)
                return 0;
            const auto* b = reinterpret_cast<const unsigned char*>(data.data() + i * 4);
            return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        };
        const uint32_t headerSize = field(0), version = field(1), width = field(4), height = field(5),
                       byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                       colours = field(19);
        if (version != 7 || bitsPerPixel != 32 || width == 0 || height == 0)
            return {};
        const size_t pixels = size_t{headerSize} + size_t{colours} * 12;
        if (data.size() < pixels + size_t{bytesPerLine} * height)
            return {};
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        for (uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(data.data() + pixels + size_t{bytesPerLine} * y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = row + x * 4;
                const uint32_t v = byteOrder == 0 ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16)
                                                  : (uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16);
                out[x] = 0xFF000000u | v;
            }
        }
        return image;
    }

private:
    // Until a window manager has announced itself on the root window
    // (_NET_SUPPORTING_WM_CHECK), so that it frames the game's window from the start.
    bool waitForWindowManager() const {
        xcb_connection_t* c = xcb_connect(m_display.c_str(), nullptr);
        if (!c || xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        static const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        bool announced = false;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (atom && !announced && std::chrono::steady_clock::now() < deadline) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            announced = p && xcb_get_property_value_length(p) > 0;
            free(p);
            if (!announced)
                std::this_thread::sleep_for(10ms);
        }
        free(atom);
        xcb_disconnect(c);
        return announced;
    }

    fs::path m_fbdir;
    testsupport::ChildProcess m_server;
    testsupport::ChildProcess m_windowManager;
    std::string m_display;
    bool m_managed = false;
};

// Where the game's colour shows on the screen: the bounding box of its pixels.
QRect gameArea(const QImage& shot) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (row[x] == GameColour)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

} // namespace

// Under X11 with a window manager: full screen covers the screen with the game scaled and
// black bars, and leaving it puts the window back exactly where it was (it used to come
// back a title bar higher, since the frame is not drawn yet when the window returns).
TEST(DisplayServerRun, X11FullScreenPaintsTheScreenAndTheWindowReturnsInPlace) {
    Scratch s;
    XServer x(s);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (package xvfb)";
    ASSERT_TRUE(x.managed()) << "openbox did not start (package openbox)";
    writeColourGame(s, "x11");
    EnvironmentOverride env(
        with({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", ""}}, leakCheckSettings()));
    // Each state is held for 5 s, so that a busy machine still grabs it before the next act.
    s.write("acts.txt", "screenshot a.png\nsleep 5000\nkey Ctrl+F\nscreenshot b.png\nsleep 5000\n"
                        "key Ctrl+F\nscreenshot c.png\nsleep 5000\nquit\n");
    Vnplay vnplay({"--autoplay", s.file("acts.txt"), "--trace", s.file("trace"), s.file("game")}, s.file("err"));
    ASSERT_TRUE(vnplay.started());

    ASSERT_TRUE(waitForTraceLine(s.file("trace"), "input\tscreenshot a.png")) << e2e::readFile(s.file("err"));
    const QImage windowed = grabUntil([&] { return x.grab(); },
                                      [](const QImage& shot) { return gameArea(shot).size() == QSize(800, 600); });
    const QRect before = gameArea(windowed);
    ASSERT_EQ(before.size(), QSize(800, 600));

    ASSERT_TRUE(waitForTraceLine(s.file("trace"), "input\tscreenshot b.png"));
    expectLetterboxedGame(grabUntil([&] { return x.grab(); }, showsLetterboxedGame));

    ASSERT_TRUE(waitForTraceLine(s.file("trace"), "input\tscreenshot c.png"));
    QRect returned; // where the window was last seen
    grabUntil([&] { return x.grab(); },
              [&](const QImage& shot) {
                  const QRect area = gameArea(shot);
                  if (area.size() == QSize(800, 600))
                      returned = area;
                  return area == before;
              });
    EXPECT_EQ(returned, before);

    EXPECT_EQ(vnplay.wait(), 0) << e2e::readFile(s.file("err"));
    EXPECT_EQ(e2e::lines(e2e::readFile(s.file("trace"))).back(), "end\tquit");
}
