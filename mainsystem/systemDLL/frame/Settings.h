#pragma once
// The player's settings: process-wide values loaded from the settings store once at
// start-up and read everywhere. Written only on the window thread (start-up, the settings
// dialog); read on every thread without a lock, so each is a relaxed atomic.
#include "base/ScanString.h"
#include "frame/SystemReport.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

// A process-wide value of the given width, read and written as a plain value.
template <typename T>
class SettingValue {
public:
    constexpr explicit SettingValue(T initial = T{}) : m_value(initial) {}
    operator T() const { return m_value.load(std::memory_order_relaxed); }
    SettingValue& operator=(T v) {
        m_value.store(v, std::memory_order_relaxed);
        return *this;
    }
    T get() const { return *this; }

private:
    std::atomic<T> m_value;
};

struct PlayerSettings {
    // In the order in which they are read and written.
    SettingValue<uint32_t> MMXUsed;
    SettingValue<uint32_t> FullScreen;
    SettingValue<uint32_t> SkipEffect;
    SettingValue<uint32_t> SkipHold;
    SettingValue<uint32_t> SkipMessage;
    SettingValue<uint32_t> SkipMode;
    SettingValue<uint32_t> shading;
    SettingValue<uint32_t> EditComment;
    SettingValue<uint16_t> MovieMode; // 1 play movies, 2 do not; a stored 0 reads as 2
    SettingValue<uint32_t> MovieSkip;
    SettingValue<uint32_t> Antialiasing;
    SettingValue<uint32_t> BackgroundTrans;
    SettingValue<uint32_t> MessageEffect;
    SettingValue<uint32_t> AutoHitret;
    SettingValue<uint32_t> HitretWait;
    SettingValue<uint32_t> VoiceSync;
    SettingValue<uint16_t> MessageSpeed;
    SettingValue<uint16_t> TimeOut;
    SettingValue<uint32_t> SkipStop;
    SettingValue<uint32_t> LogWheel;
    SettingValue<uint32_t> ExtraCG;
    // How the picture is scaled when the window is not its size: 0 smooth, 1 sharp,
    // 2 integer (anything else reads as sharp).
    SettingValue<uint32_t> ScaleQuality{1};

    // Not stored: changed by the settings dialog for this run only.
    SettingValue<uint32_t> debugMode;
    SettingValue<uint32_t> terminologyExplanation;
    SettingValue<uint32_t> terminologyColour{0x7F007F}; // 0x00BBGGRR
};

// The one set of settings of the process.
PlayerSettings& playerSettings();

// What the defaults depend on: the MMX capability and the CPU speed in MHz. A speed of 0
// is an x86 without a time-stamp counter, a slow machine; no speed at all (a processor of
// another kind, which has no identification to ask) gets the defaults of a fast machine.
struct MachineClass {
    bool mmx = false;
    std::optional<uint32_t> cpuMHz;
};
MachineClass machineClassOf(const frame::ProcessorInfo& processor);

// Every settings value to its default for the machine.
void applyDefaults(PlayerSettings& settings, const MachineClass& machine);

// Defaults, then every value found in the game's key (missing key or value: the default;
// nothing else is validated). The key is opened without being created.
void loadSettings(PlayerSettings& settings, std::string_view gameName, const MachineClass& machine);
// Creates or opens the key and writes every value; silent when the key cannot be created.
void saveSettings(const PlayerSettings& settings, std::string_view gameName);

// The window values of the same key: XPos, YPos, FullScreen (the start-up choice) and the
// client size the player gave the window, WindowWidth and WindowHeight.
struct WindowSettings {
    std::optional<int32_t> xPos;
    std::optional<int32_t> yPos;
    uint32_t fullScreen = 0;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
};
WindowSettings loadWindowSettings(std::string_view gameName);
void saveWindowPosition(std::string_view gameName, int32_t x, int32_t y);
void saveWindowSize(std::string_view gameName, int32_t width, int32_t height);
