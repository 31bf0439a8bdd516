#pragma once
// The debugger library's interface: the functions a debugger library exports (all looked up
// by name, each optional: a missing one turns its report into nothing) and the engine's
// entry the library calls back.
//
// Texts are engine text, in the game's code page (VnDebugEngine::codePage), NUL-terminated.
// Reports come from the script thread and, for the window's creation and end, from the
// window thread or the engine's own helper thread: a library that shows a window queues
// what it is told to its own window thread and returns at once. Nothing a library
// returns is used, and an exception escaping an export is caught and ignored.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VN_DEBUG_ENGINE_VERSION 1

typedef struct VnDebugEngine {
    uint32_t size;    // sizeof(VnDebugEngine)
    uint32_t version; // VN_DEBUG_ENGINE_VERSION
    void* game;       // the same opaque pointer createDebugWindow receives
    int codePage;     // 932 or 936: the code page of every text
    // The variable request: sets the script variable `name` to `value` (a global of that
    // name when there is one, else a work variable, created when missing). Any thread; the
    // engine applies it at the script's next step, and the change comes back as
    // setDebugReg.
    void (*requestVariable)(void* game, const char* name, const char* value);
    // The jump: the script file at `path` (a file-system path in UTF-8) is loaded as a file
    // dropped onto the game window is, and the script goes on at `label` (engine text; null
    // or empty: the file's start). Any thread.
    void (*requestJump)(void* game, const char* path, const char* label);
} VnDebugEngine;

// Called once, before createDebugWindow; the record lives until destroyDebugWindow.
typedef void (*VnAttachDebugEngine)(const VnDebugEngine* engine);
// Once after loading. `gameWindow` is the engine's window handle (may be null).
typedef void (*VnCreateDebugWindow)(void* gameWindow, void* game);
// At the end of the script thread and at shut-down; the library may be unloaded after it.
typedef void (*VnDestroyDebugWindow)(void);
// Each executed tag (code 0 after a load).
typedef void (*VnSetDebugCode)(uint32_t code, const char* text);
// A variable created or changed; global is 1 for a global variable, 0 for a work variable.
typedef void (*VnSetDebugReg)(const char* name, const char* value, int32_t global);
// The script position: "file[label]" or "file".
typedef void (*VnSetDebugTitle)(const char* title);
typedef void (*VnSetDebugBackground)(const char* picture);
// slot 0 to 4; the slot's picture names joined by spaces (empty: the slot is empty).
typedef void (*VnSetDebugBustup)(int32_t slot, const char* pictures);
typedef void (*VnSetDebugGlass)(const char* first, const char* second, const char* third);
// The scene starts afresh (back to the menu script, a new game).
typedef void (*VnSetDebugReset)(void);

#ifdef __cplusplus
}
#endif
