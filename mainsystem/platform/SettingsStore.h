#pragma once
// The settings store: the engine's registry. A key belongs to one application (the game
// name) under the organisation "korvane" and holds 32-bit values by name. The Qt store
// keeps each key as an INI file (QSettings, IniFormat) in the user's config folder:
// ~/.config/korvane/<game name>.ini. The memory store is for tests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SettingsKey {
public:
    virtual ~SettingsKey() = default;
    // Empty when the value is missing or is not a number.
    virtual std::optional<uint32_t> queryDword(std::string_view name) = 0;
    [[nodiscard]] virtual bool setDword(std::string_view name, uint32_t value) = 0;
};

enum class KeyOpen {
    Existing, // open the key only when it is there
    Create,   // open it, creating it when missing
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // application: the game name, code-page bytes. Null when the key is missing (Existing)
    // or cannot be created.
    virtual std::unique_ptr<SettingsKey> openKey(std::string_view application, KeyOpen mode) = 0;
    virtual bool deleteKey(std::string_view application) = 0;
};

// The process-wide store every subsystem uses; the Qt store unless one was set.
std::shared_ptr<SettingsStore> settingsStore();
void setSettingsStore(std::shared_ptr<SettingsStore> store);

// folder: where the organisation folder goes; empty for the user's config folder.
std::shared_ptr<SettingsStore> makeQtSettingsStore(std::string_view organisation = "korvane",
                                                   std::string_view folder = {});
std::shared_ptr<SettingsStore> makeMemorySettingsStore();

// The file name part for an application name: the name in UTF-8 with "\" and "/" as
// folder separators and every empty, "." or ".." part dropped, so that no game name can
// reach outside the organisation folder.
std::string settingsFileStem(std::string_view application);

// A stored text as a 32-bit value: decimal, 0x hexadecimal or octal, negative numbers
// wrap, wider numbers keep their low 32 bits; anything else is not a value.
std::optional<uint32_t> parseDword(std::string_view text);

} // namespace platform
