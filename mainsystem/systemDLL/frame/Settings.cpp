/*
 * Moves the player's settings and the window's place and size between memory and the game's key in
 * the settings store. Loading lays down defaults chosen by processor speed and then overwrites
 * them with the values found; saving walks the same table, kEntries, so both directions agree on
 * names and widths. The window values have functions of their own but share the key, including the
 * FullScreen name.
 */
#include "frame/Settings.h"

#include "platform/SettingsStore.h"

#include <limits>
#include <variant>

namespace {

using Wide = SettingValue<uint32_t> PlayerSettings::*;
using Narrow = SettingValue<uint16_t> PlayerSettings::*;

// A stored name and the member it belongs to. The variant records whether that member has 32 or 16
// bits, since the two need different pointer-to-member types.
struct Entry {
    const char* name;
    std::variant<Wide, Narrow> member;
};

// The stored values, in the order in which they are read and written.
constexpr Entry kEntries[] = {
    {"MMXUsed", &PlayerSettings::MMXUsed},
    {"FullScreen", &PlayerSettings::FullScreen},
    {"SkipEffect", &PlayerSettings::SkipEffect},
    {"SkipHold", &PlayerSettings::SkipHold},
    {"SkipMessage", &PlayerSettings::SkipMessage},
    {"SkipMode", &PlayerSettings::SkipMode},
    {"shading", &PlayerSettings::shading},
    {"EditComment", &PlayerSettings::EditComment},
    {"MovieMode", &PlayerSettings::MovieMode},
    {"MovieSkip", &PlayerSettings::MovieSkip},
    {"Antialiasing", &PlayerSettings::Antialiasing},
    {"BackgroundTrans", &PlayerSettings::BackgroundTrans},
    {"MessageEffect", &PlayerSettings::MessageEffect},
    {"AutoHitret", &PlayerSettings::AutoHitret},
    {"HitretWait", &PlayerSettings::HitretWait},
    {"VoiceSync", &PlayerSettings::VoiceSync},
    {"MessageSpeed", &PlayerSettings::MessageSpeed},
    {"TimeOut", &PlayerSettings::TimeOut},
    {"SkipStop", &PlayerSettings::SkipStop},
    {"LogWheel", &PlayerSettings::LogWheel},
    {"ExtraCG", &PlayerSettings::ExtraCG},
    {"ScaleQuality", &PlayerSettings::ScaleQuality},
};

} // namespace

PlayerSettings& playerSettings() {
    // Built on the first call, which the language makes thread-safe.
    static PlayerSettings settings;
    return settings;
}

MachineClass machineClassOf(const frame::ProcessorInfo& processor) {
    MachineClass machine;
    machine.mmx = processor.mmx;
    // An unidentified processor leaves cpuMHz empty, which is not the same as an identified one
    // with speed 0: applyDefaults treats the first as fast and the second as slow.
    if (processor.identified)
        machine.cpuMHz = processor.speedMHz;
    return machine;
}

void applyDefaults(PlayerSettings& s, const MachineClass& machine) {
    // A missing speed becomes the largest number, so all the slow-machine tests below fail.
    const uint32_t mhz = machine.cpuMHz.value_or(std::numeric_limits<uint32_t>::max());
    s.MMXUsed = machine.mmx ? 1u : 0u;
    s.FullScreen = 0;
    // The three speed limits differ. At 210 MHz effects are skipped and MessageSpeed is 0, yet
    // MovieMode is 1; at 0 MHz MovieMode is 2 as well; at 300 MHz the values are 0, 3 and 1.
    s.SkipEffect = mhz <= 250 ? 1u : 0u;
    s.SkipHold = 0;
    s.SkipMessage = 0;
    s.SkipMode = 0;
    s.shading = 1;
    s.EditComment = 1;
    s.MovieMode = static_cast<uint16_t>(mhz < 200 ? 2 : 1);
    s.MovieSkip = 0;
    s.Antialiasing = 1;
    s.BackgroundTrans = 1;
    s.MessageEffect = 0;
    s.AutoHitret = 1;
    s.HitretWait = 0;
    s.VoiceSync = 1;
    s.MessageSpeed = static_cast<uint16_t>(mhz <= 220 ? 0 : 3);
    s.TimeOut = 20;
    s.SkipStop = 0;
    s.LogWheel = 1;
    s.ExtraCG = 0;
    s.ScaleQuality = 1;
}

void loadSettings(PlayerSettings& settings, std::string_view gameName, const MachineClass& machine) {
    // Must come first: the loop below leaves a member alone when its value isn't stored, and a
    // missing key returns at once.
    applyDefaults(settings, machine);
    auto key = platform::settingsStore()->openKey(gameName, platform::KeyOpen::Existing);
    if (!key)
        return;
    for (const Entry& e : kEntries) {
        const std::optional<uint32_t> stored = key->queryDword(e.name);
        if (!stored)
            continue;
        // The stored values are 32 bits wide throughout; a 16-bit member keeps the low half, so
        // 0x10003 is read as 3.
        if (const Wide* wide = std::get_if<Wide>(&e.member))
            settings.*(*wide) = *stored;
        else
            settings.*(std::get<Narrow>(e.member)) = static_cast<uint16_t>(*stored); // cut to 16 bits
    }
    // Runs after the cut to 16 bits, so a stored 0x10000 also ends up as 2.
    if (settings.MovieMode == 0)
        settings.MovieMode = 2;
}

void saveSettings(const PlayerSettings& settings, std::string_view gameName) {
    auto key = platform::settingsStore()->openKey(gameName, platform::KeyOpen::Create);
    if (!key)
        return;
    for (const Entry& e : kEntries) {
        uint32_t value = 0;
        if (const Wide* wide = std::get_if<Wide>(&e.member))
            value = settings.*(*wide);
        else
            value = settings.*(std::get<Narrow>(e.member)); // widened
        // Values written before the failure stay in the store; the later ones keep what they had.
        if (!key->setDword(e.name, value))
            return; // a store that cannot be written stays silent
    }
}

WindowSettings loadWindowSettings(std::string_view gameName) {
    WindowSettings w;
    auto key = platform::settingsStore()->openKey(gameName, platform::KeyOpen::Existing);
    if (!key)
        return w;
    // Positions are stored unsigned and cast back, so an x of -8, saved as 0xFFFFFFF8, returns as
    // -8. A missing value stays empty and can be told from 0.
    if (auto x = key->queryDword("XPos"))
        w.xPos = static_cast<int32_t>(*x);
    if (auto y = key->queryDword("YPos"))
        w.yPos = static_cast<int32_t>(*y);
    if (auto f = key->queryDword("FullScreen"))
        w.fullScreen = *f;
    // The signed comparison also refuses stored values from 0x80000000 up, which would turn into
    // negative sizes.
    auto width = key->queryDword("WindowWidth");
    auto height = key->queryDword("WindowHeight");
    // A size counts only whole and with pixels in it.
    if (width && height && static_cast<int32_t>(*width) > 0 && static_cast<int32_t>(*height) > 0) {
        w.width = static_cast<int32_t>(*width);
        w.height = static_cast<int32_t>(*height);
    }
    return w;
}

void saveWindowPosition(std::string_view gameName, int32_t x, int32_t y) {
    auto key = platform::settingsStore()->openKey(gameName, platform::KeyOpen::Create);
    if (!key)
        return;
    if (key->setDword("XPos", static_cast<uint32_t>(x)))
        (void)key->setDword("YPos", static_cast<uint32_t>(y));
}

void saveWindowSize(std::string_view gameName, int32_t width, int32_t height) {
    // Keeps the last good size in the store, as loadWindowSettings would ignore such a pair
    // anyway.
    if (width <= 0 || height <= 0)
        return;
    auto key = platform::settingsStore()->openKey(gameName, platform::KeyOpen::Create);
    if (!key)
        return;
    if (key->setDword("WindowWidth", static_cast<uint32_t>(width)))
        (void)key->setDword("WindowHeight", static_cast<uint32_t>(height));
}
