/*
 * Gathers facts about the machine from CPU instructions, /proc and /etc texts, system calls and
 * Qt. Parsing is kept apart from reading: osRelease, fileSystemFacts and desktopFacts fetch the
 * live source and pass it to parseOsRelease, parseMounts or desktopFactsFrom, which work on
 * whatever they are given. A source that fails leaves its fields at their empty or zero defaults,
 * or gives way to a second source, so callers get partial facts instead of an error.
 */
#include "platform/SystemInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VN_HAVE_CPUID 1
#endif

namespace platform {

namespace {

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of 0. A file that can't be opened gives an empty string, just as an empty one does.
std::string readWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Strips one matching pair of outer quotes first, then drops each escaping backslash and keeps the
// character after it: "a\"b" becomes a"b. A lone backslash at the very end is kept.
std::string unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size())
            ++i;
        out += v[i];
    }
    return out;
}

// Calls fn with each line of the text (without its line feed).
template <typename Fn>
void forEachLine(std::string_view text, Fn fn) {
    size_t start = 0;
    // A last line without a line feed is still delivered, while a text that ends in one gives no
    // extra empty line. Blank lines in between do reach fn.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string decodeMountField(std::string_view field) {
    const auto isOct = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; anything else is copied as it
        // stands. For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() &&
            isOct(field[i + 1]) && isOct(field[i + 2]) && isOct(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the three digits; the loop's own increment passes the backslash.
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::optional<CpuidRegisters> cpuid(uint32_t leaf) {
#ifdef VN_HAVE_CPUID
    CpuidRegisters r;
    // Fails when the processor does not support the requested leaf, so the registers are handed
    // out only after a real answer.
    if (!__get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx))
        return std::nullopt;
    return r;
#else
    (void)leaf;
    return std::nullopt;
#endif
}

uint64_t readTimeStampCounter() {
#ifdef VN_HAVE_CPUID
    return __rdtsc();
#else
    return 0;
#endif
}

OsRelease parseOsRelease(std::string_view text) {
    OsRelease r;
    // Held aside because VERSION_ID may come before or after VERSION in the text; the choice
    // between them waits until the whole text is read.
    std::string versionId;
    forEachLine(text, [&](std::string_view line) {
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || line.empty() || line[0] == '#')
            return;
        std::string_view key = line.substr(0, eq);
        // The split is at the first '=', so a value may itself contain further ones.
        std::string value = unquote(line.substr(eq + 1));
        if (key == "NAME")
            r.name = value;
        else if (key == "VERSION")
            r.version = value;
        else if (key == "VERSION_ID")
            versionId = value;
    });
    if (r.version.empty())
        r.version = versionId;
    return r;
}

OsRelease osRelease() {
    std::string text = readWhole("/etc/os-release");
    // A missing, unreadable or empty first file leads to the second. If both give nothing, the
    // parsed fields stay empty and uname still fills in the kernel's.
    if (text.empty())
        text = readWhole("/usr/lib/os-release");
    OsRelease r = parseOsRelease(text);
    utsname u{};
    if (uname(&u) == 0) {
        r.kernelName = u.sysname;
        r.kernelRelease = u.release;
        r.kernelBuild = u.version;
    }
    return r;
}

bool windowSystemAvailable() {
    // The cast yields null both when no application exists and when it is a plain QCoreApplication
    // without a GUI. It is tested first so that the screen is asked for only with a GUI
    // application running.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::primaryScreen() != nullptr;
}

DisplayFacts displayFacts() {
    if (!windowSystemAvailable())
        return DisplayFacts{};
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    // Adding 0.5 before the truncating cast rounds to the nearest whole rate: 59.94 becomes 60.
    return DisplayFacts{g.width(), g.height(), screen->depth(),
                        static_cast<int32_t>(screen->refreshRate() + 0.5)};
}

MemoryFacts memoryFacts() {
    MemoryFacts m;
    // MemAvailable counts reclaimable caches, which is what "available" means to a player.
    const std::string meminfo = readWhole("/proc/meminfo");
    // The table gives kibibytes: "MemTotal: 16384 kB" becomes 16384 * 1024 = 16777216 bytes.
    // strtoull skips the padding and stops at the unit. A name that is not found gives 0.
    auto field = [&](std::string_view name) -> uint64_t {
        size_t at = meminfo.find(name);
        if (at == std::string::npos)
            return 0;
        return std::strtoull(meminfo.c_str() + at + name.size(), nullptr, 10) * 1024u;
    };
    m.totalBytes = field("MemTotal:");
    m.availableBytes = field("MemAvailable:");
    // Without a total from /proc/meminfo both numbers come from sysinfo, so they stay consistent
    // with each other. Here freeram leaves out reclaimable caches and tends to be lower than
    // MemAvailable. The casts come before the multiplication to keep it in 64 bits.
    if (m.totalBytes == 0) {
        struct sysinfo si{};
        if (sysinfo(&si) == 0) {
            m.totalBytes = static_cast<uint64_t>(si.totalram) * si.mem_unit;
            m.availableBytes = static_cast<uint64_t>(si.freeram) * si.mem_unit;
        }
    }
    return m;
}

std::vector<MountEntry> parseMounts(std::string_view text) {
    std::vector<MountEntry> entries;
    forEachLine(text, [&](std::string_view line) {
        // device mountpoint type options dump pass
        size_t a = line.find(' ');
        if (a == std::string_view::npos)
            return;
        size_t b = line.find(' ', a + 1);
        if (b == std::string_view::npos)
            return;
        // Only two separators are required: when nothing follows the type, c is npos and the type
        // runs to the end of the line. "tmpfs /run tmpfs rw 0 0" gives the point "/run" and the
        // type "tmpfs".
        size_t c = line.find(' ', b + 1);
        std::string_view point = line.substr(a + 1, b - a - 1);
        std::string_view type = line.substr(b + 1, (c == std::string_view::npos ? line.size() : c) - b - 1);
        entries.push_back(MountEntry{decodeMountField(point), std::string(type)});
    });
    return entries;
}

std::string mountPointOf(std::string_view absolutePath, const std::vector<MountEntry>& mounts) {
    std::string best = "/";
    for (const MountEntry& m : mounts) {
        const std::string& p = m.mountPoint;
        // The character after the prefix must be a slash, so "/home" holds "/home/a" but not
        // "/homework". The root is tested apart because its own slash already ends the prefix.
        const bool holds = p == "/" || absolutePath == p ||
                           (absolutePath.size() > p.size() && absolutePath.substr(0, p.size()) == p &&
                            absolutePath[p.size()] == '/');
        if (holds && p.size() > best.size())
            best = p;
    }
    return best;
}

MountEntry mountOf(std::string_view absolutePath, const std::vector<MountEntry>& mounts) {
    MountEntry found{mountPointOf(absolutePath, mounts), {}};
    // Runs through the whole list without stopping at a match, so the last one wins.
    for (const MountEntry& m : mounts)
        if (m.mountPoint == found.mountPoint)
            found.type = m.type; // a later mount on the same point hides the earlier one
    return found;
}

// Taking the lookup as a parameter lets a caller supply an environment of its own; desktopFacts
// passes the process's. windowPlatform is left empty here.
DesktopFacts desktopFactsFrom(const char* (*getenv)(const char*)) {
    auto value = [getenv](const char* name) {
        const char* v = getenv(name);
        return std::string(v ? v : "");
    };
    DesktopFacts d;
    std::string type = value("XDG_SESSION_TYPE");
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any other session type, such as "tty", falls through to the display variables. Wayland is
    // tested before X11 there because a Wayland session commonly sets DISPLAY too, for X11
    // programs.
    if (type == "wayland")
        d.session = "Wayland";
    else if (type == "x11")
        d.session = "X11";
    else if (!value("WAYLAND_DISPLAY").empty())
        d.session = "Wayland";
    else if (!value("DISPLAY").empty())
        d.session = "X11";
    d.desktop = value("XDG_CURRENT_DESKTOP");
    return d;
}

DesktopFacts desktopFacts() {
    DesktopFacts d = desktopFactsFrom([](const char* name) -> const char* { return std::getenv(name); });
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        d.windowPlatform = QGuiApplication::platformName().toStdString();
    return d;
}

FileSystemFacts fileSystemFacts(const std::string& path) {
    FileSystemFacts f;
    std::error_code ec;
    // Resolves symbolic links so that the path is matched against the mount it really lies on;
    // trailing parts need not exist. On an error the path is used as given.
    const std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
    const MountEntry mount = mountOf(ec ? path : canonical, parseMounts(readWhole("/proc/self/mounts")));
    f.mountPoint = mount.mountPoint;
    f.type = mount.type;
    struct statvfs st{};
    // When this fails, for example because the path does not exist, the sizes stay 0 although the
    // mount point and type are already filled in.
    if (statvfs(path.c_str(), &st) == 0) {
        // Block counts are in units of f_frsize, not f_bsize.
        f.availableBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        f.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    }
    return f;
}

} // namespace platform
