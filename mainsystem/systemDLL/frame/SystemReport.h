#pragma once
// What the engine knows about the machine: the processor and its speed (which set the
// slow-machine defaults), the operating system's name, the display version the start-up
// check wants, and the report text of the settings dialog's version tab.
#include "platform/SystemInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace frame {

// Where the processor facts come from; tests give their own.
struct ProcessorProbe {
    std::function<std::optional<platform::CpuidRegisters>(uint32_t leaf)> cpuid;
    std::function<uint64_t()> readTimeStampCounter;
    std::function<void(uint32_t ms)> sleepMs;
    // Microseconds of a steady clock; without it the sleep is taken to last what it asked.
    std::function<uint64_t()> clockUs;
};
// The speed is the counter's advance over a short sleep timed by the steady clock.
inline constexpr uint32_t SpeedSampleMs = 10;
ProcessorProbe machineProcessorProbe();

struct ProcessorInfo {
    std::string description; // "%s Family %d Model %d Stepping %d" [+ " %dMHz"]; empty when unknown
    uint32_t speedMHz = 0;   // 0 when unknown (no time-stamp counter)
    bool mmx = false;
    // The processor answered the identification instruction: an x86. Elsewhere no speed is
    // measured at all, which says nothing about how fast the machine is.
    bool identified = false;
};
// Leaf 0 for the vendor and the highest leaf, leaf 1 for the signature and the MMX and
// time-stamp-counter flags, the counter over SpeedSampleMs for the speed.
ProcessorInfo identifyProcessor(const ProcessorProbe& probe);

// The process-wide processor facts, identified once with the machine's probe (the first
// call blocks for about SpeedSampleMs).
ProcessorInfo processorInfo();
// Identifies the processor anew with another probe (tests, machines without a counter).
void setProcessorProbe(const ProcessorProbe& probe);

// The operating system's name, built as the engine builds it on Windows: the product
// name, then the build ("Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 (Build #1 ...)").
std::string osNameFrom(const platform::OsRelease& release);
const std::string& osName();

// The display version of the start-up check: 0x801 when the window system and sound
// output are there (what DirectX 8.1 gave the engine), lower when a piece is missing.
uint32_t displayVersion(bool windowSystem, bool soundOutput);
uint32_t directXVersion();
// Whether sound output can be had; the sound device registers its own answer. Without one
// the answer is yes: the null output always exists.
void setSoundOutputProbe(std::function<bool()> probe);
bool soundOutputAvailable();

struct SystemFacts {
    std::string osName;
    std::string processor; // with the measured speed when there is one
    platform::DesktopFacts desktop;
    platform::DisplayFacts display;
    platform::MemoryFacts memory;
    platform::FileSystemFacts gameFileSystem;
    std::string soundOutput; // the output the sound device plays through ("sdl:pulseaudio"), may be empty
};
// The machine's facts; the game folder is the current folder. The sound output is the
// caller's to fill: only the sound device knows it.
SystemFacts gatherSystemFacts();

// The version tab's report (UTF-8), lines joined with CR LF: the operating system, the
// processor, the desktop session, the screen, the memory, the game folder's file system
// and the sound output.
std::string systemReportText(const SystemFacts& facts);
std::string systemReportText();

// The engine file's version, shown beside the report.
std::string engineFileVersion();

} // namespace frame
