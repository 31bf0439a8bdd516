/*
 * Feeds fixed text and a made-up environment to the parsers for the system's release file, its
 * mount table and its desktop session, so those results are the same on whichever machine runs
 * them. The mount lookups work on the list the mount parser returned, so a parsing mistake shows
 * up in them as well. The last test asks the real machine instead, where exact values are unknown,
 * and checks how the values relate to one another.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <string>

TEST(SystemInfo, OsReleaseFields) {
    const platform::OsRelease r = platform::parseOsRelease(
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n# comment\nID=debian\n");
    EXPECT_EQ(r.name, "Debian GNU/Linux");
    // VERSION_ID and VERSION are both present; the fuller VERSION is reported, with its quotes
    // removed.
    EXPECT_EQ(r.version, "12 (bookworm)");
    // Without VERSION the version id stands in.
    EXPECT_EQ(platform::parseOsRelease("NAME=Arch\nVERSION_ID='rolling'\n").version, "rolling");
    EXPECT_TRUE(platform::parseOsRelease("").name.empty());
}

TEST(SystemInfo, MountsAndTheFileSystemHoldingAPath) {
    const auto mounts = platform::parseMounts(
        "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /home ext4 rw 0 0\n"
        "/dev/sr0 /media/my\\040disc iso9660 ro 0 0\n/dev/sdc1 /home/user/games xfs rw 0 0\n");
    ASSERT_EQ(mounts.size(), 4u);
    // A mount table writes a space in a path as the octal escape \040. If it were not undone, the
    // lookup of "/media/my disc/data" below would fall back to "/".
    EXPECT_EQ(mounts[2].mountPoint, "/media/my disc");
    EXPECT_EQ(mounts[2].type, "iso9660");
    struct Case {
        const char* path;
        const char* mount;
        const char* type;
    };
    // The deepest mount point holding the path wins: "/home/user/games/vn" lies under "/", "/home"
    // and "/home/user/games", and the last is the answer.
    const Case cases[] = {
        {"/home/user/games/vn", "/home/user/games", "xfs"},
        {"/home/user/gamesx", "/home", "ext4"}, // a prefix of the name is not the folder
        {"/home", "/home", "ext4"},
        {"/usr/share", "/", "ext4"},
        {"/media/my disc/data", "/media/my disc", "iso9660"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::mountPointOf(c.path, mounts), c.mount) << c.path;
        const platform::MountEntry m = platform::mountOf(c.path, mounts);
        EXPECT_EQ(m.mountPoint, c.mount) << c.path;
        EXPECT_EQ(m.type, c.type) << c.path;
    }
    // A later mount over the same point is the one in use.
    const auto stacked = platform::parseMounts("/dev/sda1 / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n"
                                               "overlay /tmp overlay rw 0 0\n");
    EXPECT_EQ(platform::mountOf("/tmp/game", stacked).type, "overlay");
}

TEST(SystemInfo, DesktopSessionFromTheEnvironment) {
    struct Case {
        const char* sessionType;
        const char* wayland;
        const char* display;
        const char* desktop;
        const char* session;
    };
    const Case cases[] = {
        {"wayland", nullptr, ":0", "GNOME", "Wayland"}, // the session type wins over DISPLAY
        {"X11", "wayland-0", ":0", "KDE", "X11"},
        {nullptr, "wayland-0", ":0", nullptr, "Wayland"}, // no type: the Wayland socket first
        {"tty", nullptr, ":1", nullptr, "X11"},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"", "", "", "", ""},
    };
    // Static storage lets the lambda below read the current case without a capture.
    static const Case* current = nullptr;
    for (const Case& c : cases) {
        current = &c;
        const platform::DesktopFacts d = platform::desktopFactsFrom([](const char* name) -> const char* {
            const std::string n = name;
            if (n == "XDG_SESSION_TYPE") return current->sessionType;
            if (n == "WAYLAND_DISPLAY") return current->wayland;
            if (n == "DISPLAY") return current->display;
            if (n == "XDG_CURRENT_DESKTOP") return current->desktop;
            return nullptr;
        });
        EXPECT_EQ(d.session, c.session) << (c.sessionType ? c.sessionType : "(unset)");
        // An unset variable must end up as an empty string, so null becomes "" before the
        // comparison.
        EXPECT_EQ(d.desktop, c.desktop ? c.desktop : "");
    }
}

TEST(SystemInfo, MachineFactsAreConsistent) {
    const platform::MemoryFacts m = platform::memoryFacts();
    EXPECT_GT(m.totalBytes, 0u);
    EXPECT_LE(m.availableBytes, m.totalBytes);
    const platform::FileSystemFacts f = platform::fileSystemFacts("/");
    EXPECT_EQ(f.mountPoint, "/");
    EXPECT_FALSE(f.type.empty());
    EXPECT_GT(f.totalBytes, 0u);
    EXPECT_LE(f.availableBytes, f.totalBytes);
#if defined(__x86_64__) || defined(__i386__)
    // CPUID leaf 0 returns the highest basic leaf in EAX, so 1 or more means that leaf 1 can be
    // queried too.
    const auto leaf0 = platform::cpuid(0);
    ASSERT_TRUE(leaf0.has_value());
    EXPECT_GE(leaf0->eax, 1u);
    EXPECT_NE(platform::readTimeStampCounter(), 0u);
#endif
}
