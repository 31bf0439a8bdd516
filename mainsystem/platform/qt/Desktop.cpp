// The desktop facilities through Qt: QProcess, QDesktopServices and QtDBus. Every Qt call
// runs on the window thread (runOnWindowThread); waiting for a started program happens on
// the caller's thread by watching its /proc entry, so the window thread never blocks on it.
#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/Desktop.h"
#include "platform/WindowThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

// A detached program has been reparented away from us: it has ended when its /proc entry
// is gone or holds a zombie that its new parent has not collected yet.
bool processEnded(qint64 pid) {
    // A missing stat file alone is not taken as the end: kill with signal 0 sends nothing and only
    // asks whether the pid exists. Just ESRCH counts as ended, so any other failure keeps the
    // caller waiting.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    std::string line;
    std::getline(stat, line);
    // The line reads "1234 (name) S ...", and the name may itself hold spaces or brackets, so the
    // state letter is found from the last bracket. For "1234 (a) b) Z 1" the last ')' is followed
    // by a space and then Z, a zombie. A line too short to hold a state counts as still running.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Applies to each bus call and again to the wait for the portal's signal, so setWallpaper can
// spend it twice: up to about 6 seconds.
constexpr int BusTimeoutMs = 3000;

// The outcome of one portal request: its Response signal (0 done, 1 cancelled by the
// user, 2 failed).
class PortalResponse : public QObject {
    Q_OBJECT
public:
    // Empty until the signal arrives, which keeps "no answer yet" apart from code 0, success.
    std::optional<uint> code;
    // Set only while setWallpaper waits in its local loop; null means a response is just recorded.
    QEventLoop* loop = nullptr;

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap&) {
        code = response;
        if (loop)
            loop->quit();
    }
};

} // namespace

// Starts the program on the window thread, then polls for its end on the calling thread. When
// giveWay answers true only the waiting stops; the program keeps running and the result still says
// started.
ProgramRun runProgram(const std::string& hostPath, ProgramWait wait, const std::function<bool()>& giveWay) {
    ProgramRun run;
    qint64 pid = 0;
    runOnWindowThread([&] {
        const QString program = QString::fromStdString(hostPath);
        QProcess process;
        process.setProgram(program);
        process.setArguments({});
        // The program starts in its own folder, so files it opens by relative path are found
        // beside it.
        process.setWorkingDirectory(QFileInfo(program).absolutePath());
        process.setStandardInputFile(QProcess::nullDevice());
        run.started = process.startDetached(&pid);
        if (!run.started)
            run.error = process.errorString().toStdString();
    });
    // A pid of 0 or less names no single process, so there is nothing to watch.
    if (!run.started || wait == ProgramWait::No || pid <= 0)
        return run;
    while (!processEnded(pid)) {
        if (giveWay && giveWay())
            break;
        sleepMs(20);
    }
    return run;
}

// Strict parsing turns a malformed address into an invalid URL, which is refused before the
// desktop is asked. True means only that the request was handed over, not that a page loaded.
bool openWebAddress(const std::string& address) {
    bool opened = false;
    runOnWindowThread([&] {
        const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
        opened = url.isValid() && QDesktopServices::openUrl(url);
    });
    return opened;
}

// Pure text work on the contents of user-dirs.dirs, with home passed in. The last assignment wins,
// even a bad one: a later relative value clears an earlier good folder, and the default is used.
std::string picturesFolderFrom(std::string_view userDirs, const std::string& home) {
    // The file is shell assignments, one a line: XDG_PICTURES_DIR="$HOME/Pictures". Only a
    // value that is absolute or starts with $HOME/ names a folder; "$HOME" alone means none.
    std::string answer;
    size_t at = 0;
    // With <= an empty text still makes one harmless pass. At the last line end becomes the size,
    // so at moves to size + 1 and the loop ends.
    while (at <= userDirs.size()) {
        size_t end = userDirs.find('\n', at);
        if (end == std::string_view::npos)
            end = userDirs.size();
        std::string_view line = userDirs.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        // Dropping five characters keeps the slash: with home "/home/u", "$HOME/Pictures" becomes
        // "/home/u" + "/Pictures".
        if (line.substr(0, 6) == "$HOME/" && !home.empty())
            answer = home + std::string(line.substr(5));
        else if (!line.empty() && line.front() == '/')
            answer = std::string(line);
        else
            answer.clear();
    }
    // Trailing slashes go before the comparison with home, so "$HOME/" is recognised as the home
    // folder itself and falls through to the default. A lone "/" is kept.
    while (answer.size() > 1 && answer.back() == '/')
        answer.pop_back();
    if (!answer.empty() && answer != home)
        return answer;
    return home.empty() ? std::string() : home + "/Pictures";
}

// An unreadable file leaves the text empty, which gives the Pictures folder under home, or an
// empty string when HOME is not set either.
std::string picturesFolder() {
    const char* home = std::getenv("HOME");
    const std::string homeFolder = home ? home : "";
    // What xdg-user-dir reads: $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were not set.
    const std::string file = (config && config[0] == '/' ? std::string(config) : homeFolder + "/.config") +
                             "/user-dirs.dirs";
    std::vector<uint8_t> bytes;
    std::string text;
    if (readWholeFile(file, bytes, 64 * 1024))
        text.assign(bytes.begin(), bytes.end());
    return picturesFolderFrom(text, homeFolder);
}

// Asks the desktop portal to set the picture and waits for its verdict. NoPortal means nobody
// could take the request; Refused means the picture, the user or the portal stopped it.
WallpaperResult setWallpaper(const std::string& hostPath, std::string* why) {
    WallpaperResult result = WallpaperResult::NoPortal;
    std::string reason;
    runOnWindowThread([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            reason = "no session bus";
            return;
        }
        const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            result = WallpaperResult::Refused;
            reason = "the picture cannot be opened";
            return;
        }
        // The reply only names the request; the portal's answer comes as the request's
        // Response signal. The request's path follows from our token, so we listen on it
        // before calling.
        static std::atomic<unsigned> requests{0};
        // The counter makes each token unique within the process and the pid tells processes
        // apart: vn1234_1, then vn1234_2.
        const QString token = QStringLiteral("vn%1_%2").arg(::getpid()).arg(++requests);
        // The portal builds the request path from the caller's bus name without its colon and with
        // dots as underscores: ":1.42" becomes "1_42".
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        const QString request = QStringLiteral("org.freedesktop.portal.Request");
        const QString signal = QStringLiteral("Response");
        // The string-based connection finds the slot by this exact signature, so it must change
        // together with onResponse.
        const char* slot = SLOT(onResponse(uint, QVariantMap));
        PortalResponse response;
        bus.connect(service, handle, request, signal, &response, slot);
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.freedesktop.portal.Wallpaper"),
                                                           QStringLiteral("SetWallpaperFile"));
        QVariantMap options;
        options.insert(QStringLiteral("show-preview"), false);
        options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
        options.insert(QStringLiteral("handle_token"), token);
        // The picture travels as an open descriptor, so the portal does not have to reach the path
        // itself.
        call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
        ::close(fd); // the descriptor object holds its own copy
        const QDBusMessage reply = bus.call(call, QDBus::Block, BusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const QString replied =
                reply.arguments().isEmpty() ? QString() : reply.arguments().front().value<QDBusObjectPath>().path();
            if (!replied.isEmpty() && replied != handle) {
                // A portal that ignores the token names its own request.
                bus.disconnect(service, handle, request, signal, &response, slot);
                handle = replied;
                bus.connect(service, handle, request, signal, &response, slot);
            }
            // Signals are delivered through the event loop, so a local one runs here until
            // onResponse or the timer quits it. User input is held back meanwhile, so a click
            // cannot start other work inside this call.
            if (!response.code) {
                QEventLoop loop;
                response.loop = &loop;
                QTimer::singleShot(BusTimeoutMs, &loop, &QEventLoop::quit);
                loop.exec(QEventLoop::ExcludeUserInputEvents);
                // The loop is about to be destroyed; a late response must not reach it.
                response.loop = nullptr;
            }
            bus.disconnect(service, handle, request, signal, &response, slot);
            // An empty optional never equals 0, so a timeout is not mistaken for success.
            if (response.code == 0u) {
                result = WallpaperResult::Set;
                return;
            }
            result = WallpaperResult::Refused;
            reason = !response.code     ? "the portal gave no response"
                     : *response.code == 1 ? "the player cancelled"
                                           : "the portal failed";
            return;
        }
        bus.disconnect(service, handle, request, signal, &response, slot);
        const QString error = reply.errorName();
        reason = (error + QStringLiteral(": ") + reply.errorMessage()).toStdString();
        // These errors mean that no portal with this method answered. Any other error came from
        // something that did answer, and counts as Refused.
        const bool absent = error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
                            error == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
        result = absent ? WallpaperResult::NoPortal : WallpaperResult::Refused;
    });
    // Written on every outcome; after success it is an empty string.
    if (why)
        *why = reason;
    return result;
}

namespace {

// One property of a UPower object, or an invalid QVariant.
QVariant upowerProperty(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UPower"), path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, BusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

} // namespace

namespace {
std::mutex g_powerMutex;
std::function<PowerState()> g_powerSource;
} // namespace

// An empty function removes the replacement, and powerState asks the system again.
void setPowerStateSource(std::function<PowerState()> source) {
    std::lock_guard lock(g_powerMutex);
    g_powerSource = std::move(source);
}

PowerState powerState() {
    std::function<PowerState()> source;
    {
        // The source is copied under the lock and called outside it, so it may take its time or
        // call setPowerStateSource without a deadlock.
        std::lock_guard lock(g_powerMutex);
        source = g_powerSource;
    }
    if (source)
        return source();
    // Filled only once the bus has answered OnBattery; every earlier return leaves it empty and
    // leads to the sysfs reading.
    std::optional<PowerState> fromBus;
    runOnWindowThread([&] {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        const QVariant onBattery = upowerProperty(bus, QStringLiteral("/org/freedesktop/UPower"),
                                                  QStringLiteral("org.freedesktop.UPower"),
                                                  QStringLiteral("OnBattery"));
        if (!onBattery.isValid())
            return;
        const QString display = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
        const QString device = QStringLiteral("org.freedesktop.UPower.Device");
        PowerState s;
        s.onMains = !onBattery.toBool();
        const QVariant present = upowerProperty(bus, display, device, QStringLiteral("IsPresent"));
        const QVariant type = upowerProperty(bus, display, device, QStringLiteral("Type"));
        const QVariant percent = upowerProperty(bus, display, device, QStringLiteral("Percentage"));
        // Type 2 is a battery; the display device of a machine without one is not present.
        s.hasBattery = present.toBool() && type.toUInt() == 2;
        // The fraction is cut off, not rounded: 79.6 gives 79. Without a valid reading percent
        // keeps its default.
        if (s.hasBattery && percent.isValid())
            s.percent = static_cast<int32_t>(percent.toDouble());
        fromBus = s;
    });
    return fromBus ? *fromBus : powerStateFromSysfs();
}

} // namespace platform

#include "Desktop.moc"
