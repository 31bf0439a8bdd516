#pragma once
// The engine library's one export and what the launcher hands it.
//
// On Windows the first argument of run() was the launcher's module, used only for its
// icon. Here it points to a VnLaunch record: the icon file and the launcher's options.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VN_LAUNCH_VERSION 2
#define VN_CODEPAGE_AUTO 0

typedef struct VnLaunch {
    uint32_t size;                // sizeof(VnLaunch), for compatibility checks
    uint32_t version;             // VN_LAUNCH_VERSION
    const char* iconPath;         // the window icon ("icon 200"), a PNG file; may be null
    int codePage;                 // 932, 936, or VN_CODEPAGE_AUTO: found from the game's files
    int headless;                 // 1: offscreen window system, null sound output
    const char* autoplayPath;     // --autoplay FILE or null
    const char* tracePath;        // --trace FILE or null
    const char* screenshotOnExit; // --screenshot-on-exit PNG or null
    const char* scaleQuality;     // --scale smooth|sharp|integer for this run, or null
    int exitStatus;               // written by run(): 0, or non-zero when the run failed
    char exitMessage[512];        // written by run(): why, in UTF-8 (empty when fine)
    int chooseGame;               // 1: no game folder was given, the player chooses one first
    char chosenFolder[4096];      // written by run(): the folder the player chose (UTF-8)
    int startProblem;             // written by run(): VN_START_OK or why the game could not start
    char startMessage[4096];      // written by run(): that reason for the player, in UTF-8
    const char* debuggerPath;     // the debugger library to load, or null for none
} VnLaunch;

// Why a game could not start (VnLaunch::startProblem).
#define VN_START_OK 0
#define VN_START_NO_GAME_INI 1       // the folder has no game.ini
#define VN_START_NO_START_KEY 2      // game.ini names no start script
#define VN_START_SCRIPT_MISSING 3    // the start script resolves to nothing

// nCmdShow values the engine understands (the Windows numbers).
#define VN_SW_SHOWNORMAL 1
#define VN_SW_SHOWMAXIMIZED 3

typedef int (*VnRunFunction)(void* instance, int nCmdShow, const char* title);

// Always answers 0, as the engine always did; launchers read VnLaunch::exitStatus.
int run(void* instance, int nCmdShow, const char* title);

#ifdef __cplusplus
}
#endif
