/*
 * Checks how the system report identifies the processor, names the operating system, lays out its
 * text and numbers the display version. The processor tests go through a ProcessorProbe whose
 * callbacks answer from made-up CPUID leaves, a counter and a clock, and the other tests pass in
 * plain structs or flags, so the results do not depend on the machine. Counter and clock advance
 * only inside the probe's sleep, which makes the speed a plain division of the numbers given to
 * probe().
 */
#include "frame/SystemReport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Leaf 0 returns the highest leaf in EAX and the vendor name in the order EBX, EDX, ECX, so
// "GenuineIntel" is split into "Genu", "ineI" and "ntel". The name must have at least 12
// characters, because exactly that many bytes are copied.
platform::CpuidRegisters vendorLeaf(const char* vendor, uint32_t maxLeaf) {
    platform::CpuidRegisters r;
    r.eax = maxLeaf;
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

// A processor of family 6 model 0xA stepping 3, with the given feature flags and a
// counter that advances `ticks` over the short sleep, which the steady clock sees last
// `sleptUs`.
frame::ProcessorProbe probe(uint32_t maxLeaf, uint32_t features, uint64_t ticks, int* sleeps = nullptr,
                            uint64_t sleptUs = frame::SpeedSampleMs * 1000) {
    // Shared pointers, because the callbacks outlive this function and the sleep must move the
    // very counter and clock that the other two read.
    auto counter = std::make_shared<uint64_t>(0xFFFFFFF0u); // the low 32 bits wrap meanwhile
    auto clock = std::make_shared<uint64_t>(123'456'789);
    frame::ProcessorProbe p;
    p.cpuid = [=](uint32_t leaf) -> std::optional<platform::CpuidRegisters> {
        if (leaf == 0)
            return vendorLeaf("GenuineIntel", maxLeaf);
        // With maxLeaf 0 the vendor is still answered but leaf 1 is refused.
        if (leaf > maxLeaf)
            return std::nullopt;
        platform::CpuidRegisters r;
        // Stepping sits in bits 0-3, model in bits 4-7 and family in bits 8-11, so 0x6A3 reads as
        // 3, 10 and 6.
        r.eax = 0x6A3;
        r.edx = features;
        return r;
    };
    p.readTimeStampCounter = [counter] { return *counter; };
    p.clockUs = [clock] { return *clock; };
    p.sleepMs = [counter, clock, ticks, sleeps, sleptUs](uint32_t ms) {
        EXPECT_EQ(ms, frame::SpeedSampleMs);
        *counter += ticks;
        *clock += sleptUs;
        if (sleeps)
            ++*sleeps;
    };
    return p;
}

// Positions of the two feature flags in EDX of leaf 1.
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kTsc = 1u << 4;

} // namespace

TEST(SystemReport, ProcessorIdentification) {
    int sleeps = 0;
    // Ticks per microsecond are megahertz: 30,000,000 ticks over the 10,000 microseconds of the
    // sample give 3000, and over 20,000 they give 1500.
    frame::ProcessorInfo fast = frame::identifyProcessor(probe(1, kMmx | kTsc, 30'000'000ull, &sleeps));
    EXPECT_EQ(fast.description, "GenuineIntel Family 6 Model 10 Stepping 3 3000MHz");
    EXPECT_EQ(fast.speedMHz, 3000u);
    EXPECT_TRUE(fast.mmx);
    EXPECT_EQ(sleeps, 1);
    // A sleep that ran twice as long (a busy machine) is timed, not assumed.
    EXPECT_EQ(frame::identifyProcessor(probe(1, kTsc, 30'000'000ull, nullptr, 20'000)).speedMHz, 1500u);

    sleeps = 0;
    // Without the counter flag there is nothing to time, so the sleep is skipped, the speed stays
    // 0 and the description ends after the stepping.
    frame::ProcessorInfo noCounter = frame::identifyProcessor(probe(1, kMmx, 0, &sleeps));
    EXPECT_EQ(noCounter.description, "GenuineIntel Family 6 Model 10 Stepping 3");
    EXPECT_EQ(noCounter.speedMHz, 0u);
    EXPECT_EQ(sleeps, 0);

    EXPECT_TRUE(fast.identified);
    EXPECT_TRUE(noCounter.identified);

    // A vendor answer alone is enough to count as identified, though the description stays empty.
    // When even leaf 0 gives nothing, as below, the processor is not identified.
    const frame::ProcessorInfo noLeaf1 = frame::identifyProcessor(probe(0, kTsc, 0));
    EXPECT_TRUE(noLeaf1.description.empty());
    EXPECT_TRUE(noLeaf1.identified);
    frame::ProcessorProbe none;
    none.cpuid = [](uint32_t) { return std::optional<platform::CpuidRegisters>{}; };
    const frame::ProcessorInfo other = frame::identifyProcessor(none); // not an x86
    EXPECT_TRUE(other.description.empty());
    EXPECT_FALSE(other.identified);
}

TEST(SystemReport, OperatingSystemName) {
    platform::OsRelease r{"Debian GNU/Linux", "12 (bookworm)", "Linux", "6.1.0-18-amd64",
                          "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"};
    EXPECT_EQ(frame::osNameFrom(r),
              "Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 (Build #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1)");
    r.version.clear();
    // rfind with position 0 tests for a prefix: an empty version must not leave a double space
    // behind.
    EXPECT_EQ(frame::osNameFrom(r).rfind("Debian GNU/Linux Linux 6.1.0-18-amd64", 0), 0u);
    EXPECT_EQ(frame::osNameFrom(platform::OsRelease{}), "");
}

TEST(SystemReport, ReportText) {
    frame::SystemFacts f;
    f.osName = "OS";
    f.processor = "CPU 2400MHz";
    f.desktop = {"Wayland", "GNOME", "xcb"};
    f.display = {1920, 1080, 24, 60};
    // Free amount first, then the total. Both are given in bytes and printed in KB, so 2048 * 1024
    // appears as 2048KB; the file system's 5 << 20 appears as 5 MB.
    f.memory = {2048 * 1024, 4096 * 1024};
    f.gameFileSystem = {"/home", "ext4", 5ull << 20, 9ull << 20};
    f.soundOutput = "sdl:pulseaudio";
    EXPECT_EQ(frame::systemReportText(f),
              "OS\r\nCPU 2400MHz\r\n桌面: Wayland (GNOME)  窗口系统: xcb\r\n"
              "屏幕分辨率: 1920×1080 24Bits 屏幕刷新率 60Hz\r\n"
              "内存   可用空间: 2048KB ／ 总容量: 4096KB\r\n\r\n"
              "系统驱动器信息:  /home (ext4)  可用空间: 5 MB ／ 总容量: 9 MB\r\n"
              "声音输出: sdl:pulseaudio");
    // What is unknown is left out or said to be missing, never a stray separator.
    f.display.refreshHz = 0;
    f.desktop = {};
    f.gameFileSystem.type.clear();
    f.soundOutput.clear();
    const std::string bare = frame::systemReportText(f);
    // A refresh rate of 0 takes its whole label away, so the line ends right after the colour
    // depth.
    EXPECT_NE(bare.find("24Bits\r\n"), std::string::npos);
    EXPECT_NE(bare.find("\r\n桌面: 无\r\n"), std::string::npos);
    EXPECT_NE(bare.find("系统驱动器信息:  /home  可用空间"), std::string::npos);
    EXPECT_TRUE(bare.ends_with("\r\n声音输出: 无")) << bare;
}

TEST(SystemReport, DisplayVersionOfTheStartUpCheck) {
    // The full value needs both flags. Without the second it is lower, and without the first it is
    // 0 whatever the second says.
    EXPECT_EQ(frame::displayVersion(true, true), 0x801u);
    EXPECT_LT(frame::displayVersion(true, false), 0x801u);
    EXPECT_EQ(frame::displayVersion(false, true), 0u);
}
