// A debugger library that writes down every call it gets, so that a test can read what the
// engine told it (testDebuggerLog) and make the variable request as a window would.
#include "vn/Debugger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex g_lock;
std::string g_log;
const VnDebugEngine* g_engine = nullptr;
void* g_game = nullptr;
std::condition_variable g_released;
bool g_release = false;
bool g_creating = false;

// One line each, with line breaks, tabs and backslashes escaped as the trace writes them.
void note(const std::string& line) {
    std::lock_guard guard(g_lock);
    for (char c : line) {
        switch (c) {
        case '\r': g_log += "\\r"; break;
        case '\n': g_log += "\\n"; break;
        case '\t': g_log += "\\t"; break;
        case '\\': g_log += "\\\\"; break;
        default: g_log += c;
        }
    }
    g_log += '\n';
}
} // namespace

EXPORT const char* testDebuggerLog() {
    static std::string copy;
    std::lock_guard guard(g_lock);
    copy = g_log;
    return copy.c_str();
}

EXPORT void testDebuggerClear() {
    std::lock_guard guard(g_lock);
    g_log.clear();
}

// Whether createDebugWindow is still running (the slow variant), and its release.
EXPORT int testDebuggerCreating() {
    std::lock_guard guard(g_lock);
    return g_creating ? 1 : 0;
}
EXPORT void testDebuggerRelease() {
    std::lock_guard guard(g_lock);
    g_release = true;
    g_released.notify_all();
}

// The variable request, as the window makes it.
EXPORT void testDebuggerRequest(const char* name, const char* value) {
    if (g_engine && g_engine->requestVariable)
        g_engine->requestVariable(g_engine->game, name, value);
}

#ifndef TEST_DEBUGGER_PARTIAL
EXPORT void attachDebugEngine(const VnDebugEngine* engine) {
    g_engine = engine;
    note("engine " + std::to_string(engine->size == sizeof(VnDebugEngine)) + " " +
         std::to_string(engine->codePage) + " " + std::to_string(engine->game != nullptr));
}
#endif

EXPORT void createDebugWindow(void*, void* game) {
    g_game = game;
    // TEST_DEBUGGER_MARK names a file written when the window is made, for a test that runs
    // the library in another process.
    if (const char* mark = std::getenv("TEST_DEBUGGER_MARK"))
        if (FILE* f = std::fopen(mark, "w"))
            std::fclose(f);
    note(std::string("create ") + (game && g_engine && game == g_engine->game ? "same game" : "game"));
#ifdef TEST_DEBUGGER_THROWING
    throw std::runtime_error("no window today");
#endif
#ifdef TEST_DEBUGGER_SLOW
    // As a window that takes 10 s to come up, unless the test lets it go first.
    std::unique_lock guard(g_lock);
    g_creating = true;
    g_released.wait_for(guard, std::chrono::seconds(10), [] { return g_release; });
    g_creating = false;
#endif
}

EXPORT void destroyDebugWindow() { note("destroy"); }

EXPORT void setDebugCode(uint32_t code, const char* text) {
    note("code " + std::to_string(code) + " " + text);
#ifdef TEST_DEBUGGER_THROWING
    throw std::runtime_error("no log today");
#endif
}

// A script variable "ask" holding "NAME VALUE" makes the library ask for NAME to be set.
EXPORT void setDebugReg(const char* name, const char* value, int32_t global) {
    note(std::string("reg ") + name + "=" + value + " " + std::to_string(global));
    const std::string v = value;
    // "goto" holding a label asks for the jump to that label of the file TEST_DEBUGGER_JUMP_FILE.
    if (!g_engine || v.empty())
        return;
    const char* jumpFile = std::getenv("TEST_DEBUGGER_JUMP_FILE");
    if (std::string(name) == "goto" && jumpFile && g_engine->requestJump)
        g_engine->requestJump(g_engine->game, jumpFile, v.c_str());
    if (std::string(name) != "ask" || v.find(' ') == std::string::npos)
        return;
    g_engine->requestVariable(g_engine->game, v.substr(0, v.find(' ')).c_str(), v.substr(v.find(' ') + 1).c_str());
}

#ifndef TEST_DEBUGGER_PARTIAL
EXPORT void setDebugTitle(const char* title) { note(std::string("title ") + title); }
EXPORT void setDebugBackground(const char* picture) { note(std::string("bg ") + picture); }
#endif

EXPORT void setDebugBustup(int32_t slot, const char* pictures) {
    note("bustup " + std::to_string(slot) + " " + pictures);
}

EXPORT void setDebugGlass(const char* first, const char* second, const char* third) {
    note(std::string("glass ") + first + "|" + second + "|" + third);
}

EXPORT void setDebugReset() { note("reset"); }
