#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

TEST(SystemInfo, OsReleaseFields) {
    const platform::OsRelease r = platform::parseOsRelease(
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n# comment\nID=debian\n");
    EXPECT_EQ(r.name, "Debian GNU/Linux");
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
    EXPECT_EQ(mounts[2].mountPoint, "/media/my disc");
    EXPECT_EQ(mounts[2].type, "iso9660");
    struct Case {
        const char* path;
        const char* mount;
    };
    const Case cases[] = {
        {"/home/user/games/vn", "/home/user/games"},
        {"/home/user/gamesx", "/home"}, // a prefix of the name is not the folder
        {"/home", "/home"},
        {"/usr/share", "/"},
        {"/media/my disc/data", "/media/my disc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::mountPointOf(c.path, mounts), c.mount) << c.path;
}

TEST(SystemInfo, MachineFactsAreConsistent) {
    const platform::MemoryFacts m = platform::memoryFacts();
    EXPECT_GT(m.totalBytes, 0u);
    EXPECT_LE(m.availableBytes, m.totalBytes);
    const platform::FileSystemFacts f = platform::fileSystemFacts("/");
    EXPECT_EQ(f.mountPoint, "/");
    EXPECT_GT(f.totalBytes, 0u);
    EXPECT_LE(f.availableBytes, f.totalBytes);
#if defined(__x86_64__) || defined(__i386__)
    const auto leaf0 = platform::cpuid(0);
    ASSERT_TRUE(leaf0.has_value());
    EXPECT_GE(leaf0->eax, 1u);
    EXPECT_NE(platform::readTimeStampCounter(), 0u);
#endif
}
