#pragma once
// What the machine reports about itself: processor identification and time-stamp counter,
// the operating system's release, the screen, memory, file systems. Everything here only
// reads the system.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The processor identification instruction (x86); empty where there is none.
std::optional<CpuidRegisters> cpuid(uint32_t leaf);
// The time-stamp counter; 0 where there is none.
uint64_t readTimeStampCounter();

struct OsRelease {
    std::string name;          // os-release NAME ("Debian GNU/Linux")
    std::string version;       // os-release VERSION ("12 (bookworm)"), or VERSION_ID
    std::string kernelName;    // uname sysname ("Linux")
    std::string kernelRelease; // uname release ("6.1.0-18-amd64")
    std::string kernelBuild;   // uname version ("#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1")
};
// /etc/os-release (else /usr/lib/os-release) and uname.
OsRelease osRelease();
// The fields of an os-release text (KEY=VALUE lines, values optionally quoted).
OsRelease parseOsRelease(std::string_view text);

struct DisplayFacts {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;     // bits per pixel
    int32_t refreshHz = 0; // 0 when unknown
};
// The primary screen; zeros without a window system.
DisplayFacts displayFacts();
// True when a window system is up (the window host created its application).
bool windowSystemAvailable();

struct MemoryFacts {
    uint64_t availableBytes = 0;
    uint64_t totalBytes = 0;
};
MemoryFacts memoryFacts();

struct FileSystemFacts {
    std::string mountPoint;      // where the file system holding the path is mounted
    std::string type;            // its type as the mount table names it ("ext4", "tmpfs")
    uint64_t availableBytes = 0; // to an unprivileged user
    uint64_t totalBytes = 0;
};
FileSystemFacts fileSystemFacts(const std::string& path);

struct MountEntry {
    std::string mountPoint;
    std::string type;
};
// The entries of a /proc/self/mounts text (octal escapes such as \040 decoded).
std::vector<MountEntry> parseMounts(std::string_view text);
// The longest mount point that holds the absolute path.
std::string mountPointOf(std::string_view absolutePath, const std::vector<MountEntry>& mounts);
// The entry of that mount point (the last one mounted there); "/" with no type when none.
MountEntry mountOf(std::string_view absolutePath, const std::vector<MountEntry>& mounts);

struct DesktopFacts {
    std::string session; // "Wayland", "X11", or empty without a graphical session
    std::string desktop; // XDG_CURRENT_DESKTOP ("GNOME", "KDE"), may be empty
    std::string windowPlatform; // the window system plugin the game uses ("xcb", "wayland", "offscreen")
};
// From the session's environment: XDG_SESSION_TYPE first, then WAYLAND_DISPLAY, then
// DISPLAY. getenv answers null for a variable that is not set.
DesktopFacts desktopFactsFrom(const char* (*getenv)(const char*));
// With the window system plugin when the window host is up.
DesktopFacts desktopFacts();

} // namespace platform
