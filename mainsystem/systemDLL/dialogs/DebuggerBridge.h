#pragma once
// The bridge to the optional debugger library (vn/Debugger.h): loaded at start from the one
// file the launcher names, it hears what the engine reports (executed tags, variables, the
// script position, the scene) and can ask for a variable to be set.
//
// Absent, it costs nothing: no report sink is registered and every report is skipped.
// Present, each report is one call into the library; the unload waits at most
// UnloadBound for calls in progress on other threads, and keeps the library mapped when
// one is still running in it rather than pull the code from under it.
#include "vn/Debugger.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OCGame;

namespace dialogs {

class DebuggerBridge {
public:
    static constexpr std::chrono::milliseconds UnloadBound{1000};
    // How long the start waits for createDebugWindow before it goes on without it.
    static constexpr std::chrono::milliseconds CreateBound{1000};

    DebuggerBridge();
    ~DebuggerBridge();
    DebuggerBridge(const DebuggerBridge&) = delete;
    DebuggerBridge& operator=(const DebuggerBridge&) = delete;

    // Loads exactly that file; false with the loader's reason when it is no library.
    bool load(const std::string& path, std::string& error);
    bool present() const;
    // Hands the library the engine record (attachDebugEngine) and calls createDebugWindow,
    // on a thread of its own; waits for it at most CreateBound.
    void createWindow(void* gameWindow, const VnDebugEngine& engine);
    // Starts passing the engine's reports (report::emit) to the library.
    void listen();

    void code(uint32_t code, const char* text);
    void variable(const char* name, const char* value, bool global);
    void title(const char* text);
    void background(const char* picture);
    void bustup(int32_t slot, const char* pictures);
    void glass(const char* first, const char* second, const char* third);
    void reset();
    // One engine report: "tag", "var", "title", "bg", "bustup" and "glass" are the
    // debugger's; every other kind is not.
    void forward(std::string_view kind, const std::vector<std::string>& fields);

    void destroyWindow();
    // destroyDebugWindow, the wait for calls in progress, the release. True when the
    // library was released; false when nothing was loaded or a call still runs in it.
    bool unload();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

// Fills the debugger hooks of the game: the load at start (the launcher's file, a clear
// error on stderr and in the reports when it is no library), the reports, the variable
// request, the window's end and the unload.
void attachDebugger(OCGame& game);

} // namespace dialogs
