// vnplay: the launcher. Changes into the game folder (the engine works relative to it),
// loads libsystem.so from beside itself, and calls run().
#include "vn/Run.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void usage(FILE* out) {
    std::fputs(
        "usage: vnplay [options] [GAME_DIR | GAME_DIR/game.ini]\n"
        "\n"
        "Plays the game in GAME_DIR (the folder that holds game.ini). Without one, a window\n"
        "lists the recent games and lets you pick or drop a game folder.\n"
        "\n"
        "options:\n"
        "  --window              start in a window (default)\n"
        "  --fullscreen          start in full screen\n"
        "  --scale smooth|sharp|integer\n"
        "                        how the picture is scaled to a window or screen of\n"
        "                        another size: smooth (bilinear), sharp (whole multiples,\n"
        "                        then bilinear; the default) or integer (whole multiples\n"
        "                        only, black around); for this run, over the setting\n"
        "  --codepage 932|936    code page of the game's text: 932 Japanese (Shift-JIS),\n"
        "                        936 Chinese (GBK); found from the game's files if not given\n"
        "  --headless            no window on screen and no sound device: for tests\n"
        "  --autoplay FILE       deliver the input acts of FILE at the game's waits\n"
        "  --trace FILE          write the engine's reports to FILE\n"
        "  --screenshot-on-exit PNG\n"
        "                        write the last screen to PNG when the game ends\n"
        "  --debugger LIBRARY    load this debugger library instead of the libdebug.so\n"
        "                        beside vnplay (a game's folder never supplies one)\n"
        "  --version             the version of vnplay and its engine\n"
        "  --help                this text\n"
        "\n"
        "exit status: 0 the game ended; 1 it could not be opened, an engine error ended it\n"
        "or a scripted run failed; 2 a bad command line; 3 the game cannot start (no game.ini,\n"
        "no start script, or a start script that is nowhere); 128 + N stopped by signal N\n"
        "(143 SIGTERM, 130 SIGINT: the game closes in order, a second signal ends it at once)\n",
        out);
}

// The link /proc/self/exe gives the real program file, so its neighbours are found even when
// vnplay is started through a symbolic link. The fallback is the working directory, so main has to
// call this before it changes folder.
std::filesystem::path programFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// Applied to the file options while they are parsed, this ties them to the folder vnplay was
// started in; main later moves into the game folder, where a relative path would mean something
// else. The file need not exist, and on an error the path is returned as given.
std::string absolute(const char* path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : p.string();
}

} // namespace

int main(int argc, char** argv) {
    // The braces zero the struct, so an option not given reaches the engine as zero or null unless
    // a default is set here.
    VnLaunch launch{};
    launch.size = sizeof launch;
    launch.version = VN_LAUNCH_VERSION;
    launch.codePage = VN_CODEPAGE_AUTO;
    int showCommand = VN_SW_SHOWNORMAL;
    // launch later takes c_str() pointers into the option strings, so these must outlive the call
    // of run() and must not change once the pointers are taken.
    std::string gameDir, autoplay, trace, screenshot, scale, debugger;

    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i on to the value, so the loop does not see it as an argument of its own. Whatever
        // follows is taken: "--trace --window" names a trace file "--window". With nothing left
        // the process ends with status 2.
        auto needValue = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vnplay: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("vnplay %s\n", VNPLAY_VERSION);
            return 0;
        } else if (a == "--window") {
            showCommand = VN_SW_SHOWNORMAL;
        } else if (a == "--fullscreen") {
            showCommand = VN_SW_SHOWMAXIMIZED;
        } else if (a == "--codepage") {
            // A value that is not a number becomes 0 and is refused by the same test.
            launch.codePage = std::atoi(needValue("--codepage"));
            if (launch.codePage != 932 && launch.codePage != 936) {
                std::fprintf(stderr, "vnplay: --codepage takes 932 or 936\n");
                return 2;
            }
        } else if (a == "--scale") {
            scale = needValue("--scale");
            if (scale != "smooth" && scale != "sharp" && scale != "integer") {
                std::fprintf(stderr, "vnplay: --scale takes smooth, sharp or integer\n");
                return 2;
            }
        } else if (a == "--headless") {
            launch.headless = 1;
        } else if (a == "--autoplay") {
            autoplay = absolute(needValue("--autoplay"));
        } else if (a == "--trace") {
            trace = absolute(needValue("--trace"));
        } else if (a == "--screenshot-on-exit") {
            screenshot = absolute(needValue("--screenshot-on-exit"));
        } else if (a == "--debugger") {
            debugger = absolute(needValue("--debugger"));
        } else if (!a.empty() && a[0] == '-') {
            // Reached after the known options have been compared, so a remaining argument with a
            // dash ends here. A folder whose name starts with a dash can be given as ./-name.
            std::fprintf(stderr, "vnplay: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        } else if (gameDir.empty()) {
            gameDir = argv[i];
        } else {
            std::fprintf(stderr, "vnplay: only one game folder, please (%s)\n", argv[i]);
            return 2;
        }
    }
    // A game.ini named on the command line stands for its folder.
    if (!gameDir.empty()) {
        std::error_code ec;
        const std::filesystem::path given(gameDir);
        std::string leaf = given.filename().string();
        // Lower case, so that GAME.INI matches too; the cast to unsigned char is needed because
        // tolower is undefined for negative values other than EOF.
        for (char& c : leaf)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // It has to be a regular file, so a folder named game.ini is still taken as a folder.
        // "games/a/game.ini" becomes "games/a"; a bare "game.ini" has no parent and becomes ".".
        if (leaf == "game.ini" && std::filesystem::is_regular_file(given, ec))
            gameDir = given.has_parent_path() ? given.parent_path().string() : std::string(".");
    }
    // Without a game folder the engine opens the game chooser first.
    launch.chooseGame = gameDir.empty() ? 1 : 0;
    // One of the three variables is enough, even if it is set to nothing. QT_QPA_PLATFORM counts
    // because it can select a Qt platform that needs no display.
    const bool noDisplay = !launch.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                           !std::getenv("QT_QPA_PLATFORM");
    // This case must come before the general one below, which would otherwise catch it: a missing
    // folder is a command line error with status 2, not 1.
    if (launch.chooseGame && noDisplay) {
        std::fputs("vnplay: no display for the game chooser: name a game folder\n\n", stderr);
        usage(stderr);
        return 2;
    }
    // Qt would end the process on its own with a line of its own; say what to do instead.
    if (noDisplay) {
        std::fputs("vnplay: no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set): "
                   "play it on a desktop, under xvfb-run, or with --headless and --autoplay\n",
                   stderr);
        return 1;
    }

    const auto here = programFolder();
    // Kept in a named string because launch.iconPath points into it during run().
    const std::string icon = (here / "vnplay-icon.png").string();
    launch.iconPath = std::filesystem::exists(icon) ? icon.c_str() : nullptr;
    launch.autoplayPath = autoplay.empty() ? nullptr : autoplay.c_str();
    launch.tracePath = trace.empty() ? nullptr : trace.c_str();
    launch.screenshotOnExit = screenshot.empty() ? nullptr : screenshot.c_str();
    launch.scaleQuality = scale.empty() ? nullptr : scale.c_str();
    // The debugger library comes from the program's folder or the command line, never from
    // the game's folder: a game's files cannot bring code into the engine.
    if (debugger.empty()) {
        std::error_code ec;
        const std::string beside = (here / "libdebug.so").string();
        // With the error code the test answers false for a missing file and does not throw; the
        // debugger path then stays null.
        if (std::filesystem::is_regular_file(beside, ec))
            debugger = beside;
    }
    launch.debuggerPath = debugger.empty() ? nullptr : debugger.c_str();

    // The option paths were made absolute above, so the move does not disturb them. When the
    // chooser is to be shown, the process stays in the folder it was started in.
    if (!gameDir.empty() && chdir(gameDir.c_str()) != 0) {
        std::fprintf(stderr, "vnplay: cannot open the game folder %s: %s\n", gameDir.c_str(),
                     std::strerror(errno));
        return 1;
    }

    const std::string library = (here / "libsystem.so").string();
    // The path contains a slash, so dlopen loads this file and does not search the library path.
    // RTLD_NOW resolves the functions at once, so a missing one fails here and not in the middle
    // of the game; RTLD_LOCAL keeps the engine's symbols from libraries loaded later.
    void* engine = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        std::fprintf(stderr, "vnplay: cannot load the engine: %s\n", dlerror());
        return 1;
    }
    auto runFn = reinterpret_cast<VnRunFunction>(dlsym(engine, "run"));
    if (!runFn) {
        std::fprintf(stderr, "vnplay: libsystem.so has no run(): %s\n", dlerror());
        return 1;
    }
    // The outcome comes back in launch: the chosen folder, the start problem with its message, and
    // the exit status with its own.
    runFn(&launch, showCommand, "vnplay");
    if (launch.chooseGame)
        gameDir = launch.chosenFolder;
    // Tested before exitStatus, so a game that could not start gives 3 whatever exitStatus holds.
    if (launch.startProblem != VN_START_OK) {
        std::fprintf(stderr, "vnplay: the game in %s cannot start: %s\n", absolute(gameDir.c_str()).c_str(),
                     launch.startMessage);
        // What else went wrong on the way (a box nobody answered) is said too.
        if (launch.exitMessage[0] && !std::strstr(launch.startMessage, launch.exitMessage))
            std::fprintf(stderr, "vnplay: %s\n", launch.exitMessage);
        return 3;
    }
    if (launch.exitStatus != 0) {
        // The general text stands in when the engine left no message.
        std::fprintf(stderr, "vnplay: %s\n",
                     launch.exitMessage[0] ? launch.exitMessage : "the game ended with an error");
        return launch.exitStatus;
    }
    return 0;
}
