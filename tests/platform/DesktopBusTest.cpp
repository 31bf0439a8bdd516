// The desktop services over a real D-Bus: a private bus daemon stands in for both the
// session and the system bus, and fake services answer on it from their own connection on
// their own thread (the calls under test block on the test's thread, so the fakes must not
// need it). The wallpaper goes to a fake desktop portal, the power state comes from a fake
// UPower.
#include "ChildProcess.h"

#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::PowerState;
using platform::WallpaperResult;

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString UPowerService = QStringLiteral("org.freedesktop.UPower");
const QString UPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString DisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

// Sets how far FakePortal::handleMessage takes a wallpaper call. NoWallpaper turns it away before
// it is recorded; in the other modes it is recorded first, so the length of calls shows whether a
// request got through to the portal.
enum class PortalMode {
    Answer,      // a request handle, then the Response signal with the outcome
    Fail,        // an error reply of the portal's own
    NoWallpaper, // a portal without the Wallpaper interface
    Silent,      // takes the call and never answers
    NoResponse,  // a request handle and then nothing
};

// Filled in by FakePortal::handleMessage on the service thread and read by the tests under the
// portal's mutex. The fields keep their empty defaults when a call does not carry exactly three
// arguments.
struct PortalCall {
    QString parentWindow;
    std::string file; // what the descriptor refers to
    QVariantMap options;
};

// org.freedesktop.portal.Wallpaper.SetWallpaperFile as the portal serves it: the reply is
// a request object, the outcome comes afterwards as its Response signal (0: done).
class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Runs on the service thread. Returning false leaves the message to Qt, which answers with an
    // error; returning true claims it, even when no reply has been sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Held for the whole call, because the test thread changes mode and response_ and reads
        // calls. A test that kept this mutex while calling setWallpaper would block the portal it
        // is waiting for.
        std::lock_guard lock(mutex);
        if (message.interface() != QStringLiteral("org.freedesktop.portal.Wallpaper") ||
            message.member() != QStringLiteral("SetWallpaperFile") ||
            mode == PortalMode::NoWallpaper)
            return false; // the bus answers UnknownMethod/UnknownInterface
        const QList<QVariant> args = message.arguments();
        PortalCall call;
        if (args.size() == 3) {
            call.parentWindow = args[0].toString();
            // The temporary shares its descriptor with the value inside args, so fd stays open
            // while the link below is read.
            const int fd = args[1].value<QDBusUnixFileDescriptor>().fileDescriptor();
            std::error_code ec;
            // The kernel's link for an open descriptor gives the file's resolved path, so the test
            // learns which file was passed without reading its contents. On failure ec takes the
            // error and the path stays empty.
            call.file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
            // A map inside a message arrives as a still marshalled QDBusArgument, which qdbus_cast
            // unpacks.
            call.options = qdbus_cast<QVariantMap>(args[2]);
        }
        // Recorded before the mode is looked at, so that Silent and Fail calls are counted too.
        calls.push_back(call);
        // Claimed but left without a reply: the caller has to run into its own timeout, which
        // D-Bus reports as NoReply.
        if (mode == PortalMode::Silent)
            return true;
        if (mode == PortalMode::Fail) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                         QStringLiteral("no background to set")));
            return true;
        }
        // Builds the request path by the portal convention: the sender's unique name without its
        // colon and with dots as underscores. Sender :1.42 with handle_token abc gives
        // /org/freedesktop/portal/desktop/request/1_42/abc, a path the caller can work out before
        // it calls.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString token = call.options.value(QStringLiteral("handle_token")).toString();
        // The current call is already in calls, so the first one without a token gets t1.
        if (token.isEmpty())
            token = QStringLiteral("t%1").arg(calls.size());
        const QString handle =
            PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
        // The handle goes out before the Response signal. Both travel over the same connection,
        // which keeps their order.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        if (mode == PortalMode::NoResponse)
            return true;
        // Addressed to the caller's unique name rather than broadcast to the whole bus.
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            message.service(), handle, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        // The signal carries an unsigned code and a map of results. response_ is a uint so that it
        // is marshalled with that type.
        response << response_ << QVariantMap();
        connection.send(response);
        return true;
    }

    // Guards mode, response_ and calls, which the test thread and the service thread share.
    std::mutex mutex;
    PortalMode mode = PortalMode::Answer;
    // The tests use 0 for done, 1 for cancelled by the player and 2 for another failure.
    uint response_ = 0;
    std::vector<PortalCall> calls;
};

// The test table fills this by position, so the order of the fields matters: {true, true, 2, 7.0}
// is a battery that is present, in use and at 7 %.
struct UPowerState {
    bool onBattery = false;
    bool present = false;
    uint type = 0; // 2: a battery
    double percentage = 0;
};

// The UPower properties our code reads, through org.freedesktop.DBus.Properties.Get.
class FakeUPower : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // One object serves both the UPower root and the display device, so the message's path and the
    // interface asked for together decide which properties exist. Calls other than a two-argument
    // Get are left unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") ||
            message.member() != QStringLiteral("Get") || message.arguments().size() != 2)
            return false;
        const QString interface = message.arguments()[0].toString();
        const QString name = message.arguments()[1].toString();
        // Stays invalid when the path, interface or property name is unknown; that is what selects
        // the error reply further down.
        QVariant value;
        std::lock_guard lock(mutex);
        if (message.path() == UPowerPath && interface == UPowerService) {
            if (name == QStringLiteral("OnBattery"))
                value = state.onBattery;
        } else if (message.path() == DisplayDevicePath &&
                   interface == QStringLiteral("org.freedesktop.UPower.Device")) {
            // State is worked out from onBattery instead of being stored, so the two cannot
            // contradict each other.
            if (name == QStringLiteral("IsPresent"))
                value = state.present;
            else if (name == QStringLiteral("Type"))
                value = state.type;
            else if (name == QStringLiteral("Percentage"))
                value = state.percentage;
            else if (name == QStringLiteral("State"))
                value = uint(state.onBattery ? 2 : 1);
        }
        if (!value.isValid()) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("No such property")));
            return true;
        }
        // Get is declared to return a variant, hence the QDBusVariant wrapper; the bare value
        // would give the reply a different signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    std::mutex mutex;
    UPowerState state;
};

// The fake services' own connection, its objects and its event loop, on one thread. Jobs
// go over through our own mutex and a pipe that wakes the loop, so that the thread
// sanitizer sees every hand-over (it does not see Qt's own).
class FakeServices : public QThread {
public:
    // Returns after run() has published its objects, so connected(), portal() and upower() can
    // then be used without a lock. If the pipe cannot be made, the thread does not start and
    // connected() stays false, which SetUp checks before it touches the portal.
    explicit FakeServices(const QString& address) : m_address(address) {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        start();
        std::unique_lock lock(m_mutex);
        // The predicate covers a thread that became ready before this wait began, as well as
        // spurious wake-ups.
        m_changed.wait(lock, [&] { return m_ready; });
    }

    ~FakeServices() override {
        if (isRunning()) {
            // Sent as a job, quit() is called from inside the event loop, so exec() is certain to
            // be running when it arrives.
            onServiceThread([this] { quit(); });
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_finished; });
        }
        // Joins the thread before the pipe is closed, since the notifier in run() watches its read
        // end until run() returns.
        wait();
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

    // The state at start-up: run() sets it once and does not follow a later loss of the bus.
    bool connected() const { return m_connected; }
    // Refers to an object on the stack of run(), valid from the end of the constructor until the
    // destructor stops the loop.
    FakePortal& portal() { return *m_portal; }
    FakeUPower& upower() { return *m_upower; }

    // Owns or gives up a well-known name on the bus; true when the bus then says so.
    bool own(const QString& name, bool owned) {
        bool done = false;
        // Capturing by reference works because onServiceThread blocks until the job has run, so
        // done and the parameters outlive it.
        onServiceThread([&] {
            // Looks up the connection that run() opened under this name; it does not open another.
            QDBusConnection bus(QStringLiteral("fake-services"));
            if (owned)
                bus.registerService(name);
            else
                bus.unregisterService(name);
            // The bus itself is asked, not the return value of the registration. Giving up a name
            // that nobody owns therefore counts as success, which TearDown and the table's first
            // wallpaper row rely on.
            done = bus.interface()->isServiceRegistered(name).value() == owned;
        });
        return done;
    }

private:
    // Runs fn on the service thread and waits for it.
    void onServiceThread(std::function<void()> fn) {
        // Held until the wait below releases it, so the service thread cannot take the job before
        // this thread is ready to be notified. A job must not call this method itself: it runs
        // with m_mutex already locked.
        std::unique_lock lock(m_mutex);
        m_job = std::move(fn);
        const char wake = 1;
        if (::write(m_wake[1], &wake, 1) != 1)
            return;
        // An empty m_job is the sign of completion, as the service thread clears it after the call
        // returns.
        m_changed.wait(lock, [&] { return !m_job; });
    }

    // Connects, registers the fakes, publishes them, serves until quit() and then takes everything
    // down in reverse. The fakes are locals, so they have to be unregistered before this function
    // returns.
    void run() override {
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_address, QStringLiteral("fake-services"));
        // Created here rather than in the constructor so that both fakes belong to this thread and
        // their messages are handled in its loop.
        FakePortal portal;
        FakeUPower upower;
        bus.registerVirtualObject(PortalPath, &portal);
        // SubPath makes the object answer for paths below its own as well, which is how calls to
        // DisplayDevicePath reach it.
        bus.registerVirtualObject(UPowerPath, &upower, QDBusConnection::SubPath);
        QSocketNotifier wake(m_wake[0], QSocketNotifier::Read);
        QObject::connect(&wake, &QSocketNotifier::activated, [&] {
            char byte;
            // Takes one byte for each job, matching the single byte that onServiceThread writes; a
            // byte left behind would fire the notifier again.
            if (::read(m_wake[0], &byte, 1) != 1)
                return;
            std::lock_guard lock(m_mutex);
            if (m_job)
                m_job();
            m_job = nullptr;
            m_changed.notify_all();
        });
        {
            // The pointers are set under the mutex together with m_ready, so the constructor
            // cannot see one without the other.
            std::lock_guard lock(m_mutex);
            m_connected = bus.isConnected();
            m_portal = &portal;
            m_upower = &upower;
            m_ready = true;
        }
        m_changed.notify_all();
        exec();
        bus.unregisterObject(PortalPath);
        bus.unregisterObject(UPowerPath, QDBusConnection::UnregisterTree);
        // Drops the name from Qt's list of connections; the connection itself lives on until the
        // local copy in bus is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-services"));
        std::lock_guard lock(m_mutex);
        m_portal = nullptr;
        m_upower = nullptr;
        m_finished = true;
        m_changed.notify_all();
    }

    const QString m_address;
    // -1 marks an end that was not opened, which the destructor skips.
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // A single slot: empty means that no job is waiting or running.
    std::function<void()> m_job;
    bool m_ready = false;
    bool m_finished = false;
    bool m_connected = false;
    FakePortal* m_portal = nullptr;
    FakeUPower* m_upower = nullptr;
};

// The daemon, the fake services and the application object are shared by the whole suite. The
// tests differ in which well-known names the fakes own and in what state they are given.
class DesktopBus : public ::testing::Test {
protected:
    // Gives up quietly at the first step that fails. SetUp then turns what is absent into a skip
    // or a failure for each test.
    static void SetUpTestSuite() {
        if (!testsupport::onPath("dbus-daemon"))
            return;
        s_folder = fs::temp_directory_path() / ("vn-bus-" + std::to_string(::getpid()));
        fs::create_directories(s_folder);
        const fs::path config = s_folder / "bus.conf";
        // The policy lets a client own any name, so the fakes may claim the names of the real
        // services. The stream closes at the end of the statement, before the daemon reads the
        // file.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << (s_folder / "bus").string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        // With --nofork the child stays the daemon itself, so ending the child ends the bus. The
        // address it prints is the line read below.
        s_daemon = new testsupport::ChildProcess;
        if (!s_daemon->start({"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                              "--nopidfile", "--print-address"}))
            return;
        const std::optional<std::string> address = s_daemon->readLine(std::chrono::seconds(10));
        if (!address || address->empty())
            return;
        s_address = *address;
        // Before Qt's first use of either bus: both are this daemon.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", s_address.c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.c_str(), 1);
        // An application object made elsewhere is reused and s_app stays null, so the teardown
        // does not delete it. argc and argv are static because QCoreApplication keeps referring to
        // them.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_platform";
            static char* argv[] = {name, nullptr};
            s_app = new QCoreApplication(argc, argv);
        }
        s_services = new FakeServices(QString::fromStdString(s_address));
    }

    static void TearDownTestSuite() {
        // The services go first, while the daemon still runs, so they can unregister and
        // disconnect from a live bus.
        delete s_services;
        s_services = nullptr;
        delete s_daemon; // ends the daemon
        s_daemon = nullptr;
        // The window tests that follow in the same process make their own QApplication.
        delete s_app;
        s_app = nullptr;
        std::error_code ec;
        fs::remove_all(s_folder, ec);
    }

    void SetUp() override {
        if (!testsupport::onPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        ASSERT_FALSE(s_address.empty()) << "the private bus daemon did not start";
        ASSERT_TRUE(s_services && s_services->connected());
        // Clears what the previous test left in the portal. The UPower state is not reset here;
        // the tests that need it set it themselves.
        std::lock_guard lock(s_services->portal().mutex);
        s_services->portal().calls.clear();
        s_services->portal().mode = PortalMode::Answer;
        s_services->portal().response_ = 0;
    }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no services.
        // Releasing both names lets the next test start with neither on the bus.
        if (s_services) {
            s_services->own(PortalService, false);
            s_services->own(UPowerService, false);
        }
    }

    static FakeServices& services() { return *s_services; }

    // Two bytes are enough, because the fake portal looks at the path behind the descriptor and
    // not at the picture.
    static fs::path wallFile() {
        const fs::path file = s_folder / "wall.bmp";
        std::ofstream(file, std::ios::binary) << "BM";
        return file;
    }

    static inline fs::path s_folder;
    static inline std::string s_address;
    static inline testsupport::ChildProcess* s_daemon = nullptr;
    static inline QCoreApplication* s_app = nullptr;
    static inline FakeServices* s_services = nullptr;
};

} // namespace

TEST_F(DesktopBus, WallpaperReachesThePortalWithTheFile) {
    ASSERT_TRUE(services().own(PortalService, true));
    const fs::path file = wallFile();
    std::string why;
    EXPECT_EQ(platform::setWallpaper(file.string(), &why), WallpaperResult::Set) << why;
    std::lock_guard lock(services().portal().mutex);
    ASSERT_EQ(services().portal().calls.size(), 1u);
    const PortalCall& call = services().portal().calls.front();
    // The path read from the descriptor has its symbolic links resolved, so the expected one must
    // be canonical too.
    EXPECT_EQ(call.file, fs::canonical(file).string());
    EXPECT_EQ(call.parentWindow, QString());
    EXPECT_EQ(call.options.value(QStringLiteral("set-on")).toString(),
              QStringLiteral("background"));
    // A missing option would give an invalid QVariant, which does not equal false, so the option
    // has to be sent explicitly.
    EXPECT_EQ(call.options.value(QStringLiteral("show-preview")), QVariant(false));
}

TEST_F(DesktopBus, WallpaperFallsBackWhenThePortalDoesNotSetIt) {
    struct Case {
        const char* name;
        bool portalOnBus;
        PortalMode mode;
        uint response; // the outcome the Response signal carries
        bool fileExists;
        WallpaperResult result;
        const char* why; // part of the reason given
    };
    // NoPortal covers a missing service, a missing interface and a call without a reply. Refused
    // covers a portal that took the request without completing it, and a file that cannot be
    // opened. The last column is matched as a substring, so "Unknown" accepts either UnknownMethod
    // or UnknownInterface.
    const Case cases[] = {
        {"no portal on the bus", false, PortalMode::Answer, 0, true, WallpaperResult::NoPortal,
         "ServiceUnknown"},
        {"a portal without the wallpaper", true, PortalMode::NoWallpaper, 0, true,
         WallpaperResult::NoPortal, "Unknown"},
        {"the portal's own error", true, PortalMode::Fail, 0, true, WallpaperResult::Refused,
         "no background to set"},
        {"the player cancelled", true, PortalMode::Answer, 1, true, WallpaperResult::Refused,
         "cancelled"},
        {"the portal could not", true, PortalMode::Answer, 2, true, WallpaperResult::Refused,
         "failed"},
        {"no picture file", true, PortalMode::Answer, 0, false, WallpaperResult::Refused,
         "cannot be opened"},
        {"a portal that never answers", true, PortalMode::Silent, 0, true,
         WallpaperResult::NoPortal, "NoReply"},
        {"a request that never ends", true, PortalMode::NoResponse, 0, true,
         WallpaperResult::Refused, "no response"},
    };
    for (const Case& c : cases) {
        {
            // The lock ends with this block, before setWallpaper is called, because the portal
            // needs the same mutex to answer.
            std::lock_guard lock(services().portal().mutex);
            services().portal().mode = c.mode;
            services().portal().response_ = c.response;
            services().portal().calls.clear();
        }
        ASSERT_TRUE(services().own(PortalService, c.portalOnBus)) << c.name;
        const fs::path file = c.fileExists ? wallFile() : s_folder / "missing.bmp";
        std::string why;
        EXPECT_EQ(platform::setWallpaper(file.string(), &why), c.result) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        std::lock_guard lock(services().portal().mutex);
        // A call is recorded if the name is owned, the file could be opened and the interface
        // exists. The silent portal therefore expects 1 and the missing picture 0.
        const size_t expectedCalls =
            c.portalOnBus && c.fileExists && c.mode != PortalMode::NoWallpaper ? 1 : 0;
        EXPECT_EQ(services().portal().calls.size(), expectedCalls) << c.name;
    }
}

TEST_F(DesktopBus, PowerStateFromUPower) {
    struct Case {
        const char* name;
        UPowerState upower;
        PowerState expected;
    };
    // Without a usable battery the level is reported as 100 whatever the percentage says: the
    // first row turns 0.0 into 100, the last turns 40.0 into 100. The last row still counts as off
    // mains, since that comes from OnBattery alone.
    const Case cases[] = {
        {"a desktop on mains", {false, false, 0, 0.0}, {true, false, 100}},
        {"a laptop charging", {false, true, 2, 55.0}, {true, true, 55}},
        {"on a battery above the level", {true, true, 2, 80.0}, {false, true, 80}},
        {"on a low battery", {true, true, 2, 7.0}, {false, true, 7}},
        {"an empty battery", {true, true, 2, 0.0}, {false, true, 0}},
        {"a display device that is no battery", {true, true, 3, 40.0}, {false, false, 100}},
    };
    // Owned once for all rows; the state alone changes, so each powerState() call has to read the
    // properties afresh.
    ASSERT_TRUE(services().own(UPowerService, true));
    for (const Case& c : cases) {
        {
            std::lock_guard lock(services().upower().mutex);
            services().upower().state = c.upower;
        }
        const PowerState s = platform::powerState();
        EXPECT_EQ(s.onMains, c.expected.onMains) << c.name;
        EXPECT_EQ(s.hasBattery, c.expected.hasBattery) << c.name;
        EXPECT_EQ(s.percent, c.expected.percent) << c.name;
    }
}

TEST_F(DesktopBus, PowerStateWithoutUPowerComesFromSysfs) {
    // UPower would say "on a battery at 3 %": without it on the bus the answer is the
    // kernel's own list.
    {
        std::lock_guard lock(services().upower().mutex);
        services().upower().state = {true, true, 2, 3.0};
    }
    // The kernel's answer depends on the machine running the test, so the expected values are read
    // from it rather than written down.
    const PowerState sysfs = platform::powerStateFromSysfs();
    const PowerState s = platform::powerState();
    EXPECT_EQ(s.onMains, sysfs.onMains);
    EXPECT_EQ(s.hasBattery, sysfs.hasBattery);
    EXPECT_EQ(s.percent, sysfs.percent);
    // The same machine with UPower answering: the fake's state, so the two paths differ.
    ASSERT_TRUE(services().own(UPowerService, true));
    const PowerState bus = platform::powerState();
    EXPECT_FALSE(bus.onMains);
    EXPECT_EQ(bus.percent, 3);
}
