/*
 * Collects facts about the machine and lays them out as the text of the system report. The
 * processor is identified through a replaceable set of probe functions and the result is cached
 * under a mutex; its speed and MMX flag are also what the settings defaults use. The other facts
 * come from the platform layer, and systemReportText turns a filled SystemFacts into lines. Sound
 * output is asked through a probe that another part of the program can register.
 */
#include "frame/SystemReport.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#ifndef VN_ENGINE_VERSION
// Stands in when the build defines no version.
#define VN_ENGINE_VERSION "0.0.0"
#endif

namespace frame {

namespace {

std::mutex g_soundProbeMutex;
std::function<bool()> g_soundProbe;

// Formats twice: the first pass only measures, the second writes into a string of that length. The
// + 1 lets snprintf put its terminator where the string keeps its own. A formatting error gives an
// empty string. Arguments go through C varargs, so strings must be passed as c_str().
std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

} // namespace

ProcessorProbe machineProcessorProbe() {
    return ProcessorProbe{platform::cpuid, platform::readTimeStampCounter, platform::sleepMs, platform::tickUs};
}

ProcessorInfo identifyProcessor(const ProcessorProbe& probe) {
    ProcessorInfo info;
    // Without CPUID the result keeps identified false, which later means "speed unknown" rather
    // than "slow".
    const auto leaf0 = probe.cpuid(0);
    if (!leaf0)
        return info;
    info.identified = true;
    // EAX of leaf 0 is the highest basic leaf. At 0 there is no leaf 1 to ask, so the processor
    // counts as identified but has no description.
    if (leaf0->eax == 0)
        return info;
    // The vendor string is spelt in EBX, EDX, ECX.
    char vendor[13] = {};
    // Twelve characters from three registers; the thirteenth byte stays 0 and ends the string.
    std::memcpy(vendor, &leaf0->ebx, 4);
    std::memcpy(vendor + 4, &leaf0->edx, 4);
    std::memcpy(vendor + 8, &leaf0->ecx, 4);
    const auto leaf1 = probe.cpuid(1);
    if (!leaf1)
        return info;
    // The low 12 bits hold three fields of four bits: 0x673 is family 6, model 7, stepping 3. The
    // extended family and model bits higher up are not added in.
    const uint32_t signature = leaf1->eax;
    const uint32_t stepping = signature & 0xF;
    const uint32_t model = (signature >> 4) & 0xF;
    const uint32_t family = (signature >> 8) & 0xF;
    // In EDX of leaf 1, bit 23 reports MMX and bit 4 the time-stamp counter.
    info.mmx = (leaf1->edx >> 23) & 1;
    const bool hasTsc = (leaf1->edx >> 4) & 1;
    if (hasTsc) {
        // Counter ticks per microsecond are MHz. The clock times the sleep itself, so a
        // sleep that runs long (a busy machine) does not make the processor look faster.
        const uint64_t startUs = probe.clockUs ? probe.clockUs() : 0;
        const uint64_t before = probe.readTimeStampCounter();
        probe.sleepMs(SpeedSampleMs);
        const uint64_t after = probe.readTimeStampCounter();
        // Without a clock the nominal sleep time has to do.
        const uint64_t elapsedUs = probe.clockUs ? probe.clockUs() - startUs : uint64_t{SpeedSampleMs} * 1000;
        // 150,000,000 ticks in 50,000 microseconds give 3000 MHz. The tests prevent a division by
        // zero and, if the counter went backwards, an unsigned difference that wraps to a huge
        // number; the speed then keeps its default.
        if (elapsedUs != 0 && after > before)
            info.speedMHz = static_cast<uint32_t>(std::min<uint64_t>((after - before) / elapsedUs, UINT32_MAX));
    }
    info.description = format("%s Family %d Model %d Stepping %d", vendor, static_cast<int>(family),
                              static_cast<int>(model), static_cast<int>(stepping));
    if (info.speedMHz != 0)
        info.description += format(" %dMHz", static_cast<int>(info.speedMHz));
    return info;
}

namespace {
std::mutex g_processorMutex;
std::optional<ProcessorInfo> g_processor;
} // namespace

ProcessorInfo processorInfo() {
    // The lock is held during the measurement, so callers arriving together wait for one sample
    // instead of each taking their own. Later calls get a copy of the cached result.
    std::lock_guard lock(g_processorMutex);
    if (!g_processor)
        g_processor = identifyProcessor(machineProcessorProbe());
    return *g_processor;
}

void setProcessorProbe(const ProcessorProbe& probe) {
    std::lock_guard lock(g_processorMutex);
    // Measures at once and replaces the cached result; copies handed out earlier don't change.
    g_processor = identifyProcessor(probe);
}

std::string osNameFrom(const platform::OsRelease& r) {
    std::string name;
    if (!r.name.empty()) {
        name = r.name + " ";
        if (!r.version.empty())
            name += r.version + " ";
    }
    if (!r.kernelName.empty()) {
        name += r.kernelName + " " + r.kernelRelease;
        name += " (Build " + r.kernelBuild + ")";
    }
    return name;
}

const std::string& osName() {
    static const std::string name = osNameFrom(platform::osRelease());
    return name;
}

// The result has the major version in the high byte and the minor in the low one: 0x801 reads as
// 8.1, 0x700 as 7.0. Without a window system sound makes no difference.
uint32_t displayVersion(bool windowSystem, bool soundOutput) {
    // The window system is what DirectDraw and DirectInput gave (up to 7.0); sound output
    // is the rest of what 8.1 stood for.
    if (!windowSystem)
        return 0;
    return soundOutput ? 0x801u : 0x700u;
}

void setSoundOutputProbe(std::function<bool()> probe) {
    std::lock_guard lock(g_soundProbeMutex);
    g_soundProbe = std::move(probe);
}

bool soundOutputAvailable() {
    std::function<bool()> probe;
    {
        std::lock_guard lock(g_soundProbeMutex);
        // Copied under the lock and called after it is released, so a slow probe doesn't block
        // setSoundOutputProbe, nor does one that calls it deadlock. With no probe registered,
        // sound counts as available.
        probe = g_soundProbe;
    }
    return probe ? probe() : true;
}

uint32_t directXVersion() {
    return displayVersion(platform::windowSystemAvailable(), soundOutputAvailable());
}

SystemFacts gatherSystemFacts() {
    SystemFacts f;
    f.osName = osName();
    f.processor = processorInfo().description;
    f.desktop = platform::desktopFacts();
    f.display = platform::displayFacts();
    f.memory = platform::memoryFacts();
    // If the current directory can't be read, the path is empty and no exception is thrown.
    std::error_code ec;
    f.gameFileSystem = platform::fileSystemFacts(std::filesystem::current_path(ec).string());
    return f;
}

std::string systemReportText(const SystemFacts& f) {
    std::string desktop = "桌面: " + (f.desktop.session.empty() ? std::string("无") : f.desktop.session);
    if (!f.desktop.desktop.empty())
        desktop += " (" + f.desktop.desktop + ")";
    if (!f.desktop.windowPlatform.empty())
        desktop += "  窗口系统: " + f.desktop.windowPlatform;
    std::string screen = format("屏幕分辨率: %d×%d %dBits", f.display.width, f.display.height, f.display.depth);
    if (f.display.refreshHz != 0)
        screen += format(" 屏幕刷新率 %dHz", f.display.refreshHz);
    // Shifting by 10 turns bytes into KB and by 20 into MB, rounding down: 8589934592 bytes show
    // as 8388608 KB. This line brings its own line break, so a blank line follows it in the
    // report.
    const std::string memory = format("内存   可用空间: %" PRIu64 "KB ／ 总容量: %" PRIu64 "KB\r\n",
                                      f.memory.availableBytes >> 10, f.memory.totalBytes >> 10);
    std::string where = f.gameFileSystem.mountPoint;
    if (!f.gameFileSystem.type.empty())
        where += " (" + f.gameFileSystem.type + ")";
    const std::string disk = format("系统驱动器信息:  %s  可用空间: %" PRIu64 " MB ／ 总容量: %" PRIu64 " MB",
                                    where.c_str(), f.gameFileSystem.availableBytes >> 20,
                                    f.gameFileSystem.totalBytes >> 20);
    const std::string sound = "声音输出: " + (f.soundOutput.empty() ? std::string("无") : f.soundOutput);
    return f.osName + "\r\n" + f.processor + "\r\n" + desktop + "\r\n" + screen + "\r\n" + memory + "\r\n" +
           disk + "\r\n" + sound;
}

std::string systemReportText() { return systemReportText(gatherSystemFacts()); }

std::string engineFileVersion() { return VN_ENGINE_VERSION; }

} // namespace frame
