#pragma once
// What the desktop does for the game: starting a program, opening a web address in the
// player's browser, the pictures folder and the wallpaper, the power supply. Paths are
// host paths (UTF-8, "/"). Nothing here goes through a shell.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// ---- programs
enum class ProgramWait { UntilExit, No };

struct ProgramRun {
    bool started = false;
    std::string error; // why it did not start (UTF-8), empty when it started
};

// Starts the program at hostPath directly (no shell, no arguments, its own folder as the
// working folder), detached from the engine so that it outlives the game. With
// ProgramWait::UntilExit the call returns once the program has ended, or as soon as
// giveWay answers true (asked about every 20 ms; the program then runs on by itself).
ProgramRun runProgram(const std::string& hostPath, ProgramWait wait,
                      const std::function<bool()>& giveWay = {});

// ---- web addresses
// Hands the address to the desktop's browser (window thread); false when the desktop
// refused it.
bool openWebAddress(const std::string& address);

// ---- pictures folder and wallpaper
// The user's pictures folder as xdg-user-dir names it (XDG_PICTURES_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs) when that is a folder other
// than the home folder, else $HOME/Pictures. Empty when there is no home folder.
std::string picturesFolder();
// The same from the text of user-dirs.dirs and the home folder.
std::string picturesFolderFrom(std::string_view userDirs, const std::string& home);

enum class WallpaperResult { Set, NoPortal, Refused };
// Asks the desktop portal (org.freedesktop.portal.Wallpaper on the session bus) to make
// the picture file the desktop background. Set once the portal's request reports it done;
// Refused when the portal says no, the request reports cancelled or failed or never ends,
// or the file cannot be opened; NoPortal when no portal answers the call.
WallpaperResult setWallpaper(const std::string& hostPath, std::string* why = nullptr);

// ---- power
struct PowerState {
    bool onMains = false;
    bool hasBattery = false;
    int32_t percent = 100; // charge of the battery (batteries), 0 to 100
};
// UPower over the system bus when it answers, else the power_supply folder of sysfs.
PowerState powerState();
// Where powerState() reads from, for tests; an empty source gives the system's again.
void setPowerStateSource(std::function<PowerState()> source);
// The power_supply folder alone: every "Mains"/"USB" supply that is online counts as mains
// power; the batteries' charge is the lowest "capacity" of those present.
PowerState powerStateFromSysfs(const std::string& folder = "/sys/class/power_supply");

} // namespace platform
