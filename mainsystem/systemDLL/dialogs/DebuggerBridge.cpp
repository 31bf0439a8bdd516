/*
 * Loads an optional library, looks up its entry points and passes engine reports to it, counting
 * the calls that are running inside. attachDebugger puts all this behind the game's hooks; the
 * load hook runs load, createWindow and listen in that order, since the last two do nothing before
 * a load. The state sits in a Core held by shared pointers, so the window-making thread and the
 * report sink may outlive the bridge. unload first shuts out new reports, then ends the debug
 * window and waits for the count to reach zero before it lets the library go.
 */
#include "dialogs/DebuggerBridge.h"

#include "base/Report.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "frame/Run.h"
#include "platform/CodePage.h"
#include "platform/Module.h"
#include "platform/Window.h"
#include "runtime/ScriptRequests.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace dialogs {

struct DebuggerBridge::Core {
    std::unique_ptr<platform::Module> module;
    VnAttachDebugEngine attachDebugEngine = nullptr;
    VnCreateDebugWindow createDebugWindow = nullptr;
    VnDestroyDebugWindow destroyDebugWindow = nullptr;
    VnSetDebugCode setDebugCode = nullptr;
    VnSetDebugReg setDebugReg = nullptr;
    VnSetDebugTitle setDebugTitle = nullptr;
    VnSetDebugBackground setDebugBackground = nullptr;
    VnSetDebugBustup setDebugBustup = nullptr;
    VnSetDebugGlass setDebugGlass = nullptr;
    VnSetDebugReset setDebugReset = nullptr;
    // The record handed to the library; it must outlive every call.
    VnDebugEngine engine{};

    std::atomic<bool> loaded{false};
    // The id of the report sink; 0 means none is registered.
    int sink = 0;

    // Calls running in the library; the unload waits for none. Once closing is set (under
    // the lock) no report enters any more.
    std::mutex lock;
    std::condition_variable idle;
    // Calls entered and not yet left. Guarded by the lock, as closing is.
    int busy = 0;
    bool closing = false;

    // The test and the count share one lock, so a report is either refused after close() or seen
    // by waitIdle. Each true must be matched by one leave().
    bool enter(bool evenWhenClosing) {
        std::lock_guard guard(lock);
        if (closing && !evenWhenClosing)
            return false;
        ++busy;
        return true;
    }
    void leave() {
        std::lock_guard guard(lock);
        if (--busy == 0)
            idle.notify_all();
    }
    void close() {
        std::lock_guard guard(lock);
        closing = true;
    }
    // Returns at once when nothing runs; false when the bound passed with a call still inside.
    bool waitIdle(std::chrono::milliseconds bound) {
        std::unique_lock guard(lock);
        return idle.wait_for(guard, bound, [this] { return busy == 0; });
    }

    // A call into the library; whatever it throws ends there. Reports are refused once the
    // unload has begun; the window's end is not.
    template <typename Fn, typename... Args>
    void call(bool evenWhenClosing, Fn fn, Args... args) {
        // The pointer is tested first, so a missing entry point never raises the count.
        if (!fn || !enter(evenWhenClosing))
            return;
        try {
            fn(args...);
        } catch (...) {
        }
        // Stands after the catch so that a call that throws gives its count back too; otherwise
        // every later unload would run into its bound.
        leave();
    }
    template <typename Fn, typename... Args>
    void report(Fn fn, Args... args) {
        call(false, fn, args...);
    }

    // Turns the text fields of a report into typed arguments; a missing field is passed as "". For
    // example "tag" with the fields "1F" and "x" calls setDebugCode(31, "x"), as the code is read
    // as hexadecimal, while the slot of "bustup" is decimal. The pointers lead into `fields` and
    // hold only during the call.
    void forward(std::string_view kind, const std::vector<std::string>& fields) {
        auto field = [&fields](size_t i) { return i < fields.size() ? fields[i].c_str() : ""; };
        if (kind == "tag")
            report(setDebugCode, static_cast<uint32_t>(std::strtoul(field(0), nullptr, 16)), field(1));
        else if (kind == "var")
            report(setDebugReg, field(0), field(1), int32_t{std::string_view(field(2)) == "1" ? 1 : 0});
        else if (kind == "title")
            report(setDebugTitle, field(0));
        else if (kind == "bg")
            report(setDebugBackground, field(0));
        else if (kind == "bustup")
            report(setDebugBustup, static_cast<int32_t>(std::strtol(field(0), nullptr, 10)), field(1));
        else if (kind == "glass")
            report(setDebugGlass, field(0), field(1), field(2));
    }
};

DebuggerBridge::DebuggerBridge() : m_core(std::make_shared<Core>()) {}

DebuggerBridge::~DebuggerBridge() { unload(); }

bool DebuggerBridge::load(const std::string& path, std::string& error) {
    Core& c = *m_core;
    // With a library already loaded this succeeds without looking at the path.
    if (c.loaded)
        return true;
    c.module = platform::loadModuleFile(path, error);
    if (!c.module)
        return false;
    const platform::Module& m = *c.module;
    // An entry point that comes back null is skipped by Core::call, so it needs no check here.
    c.attachDebugEngine = m.function<VnAttachDebugEngine>("attachDebugEngine");
    c.createDebugWindow = m.function<VnCreateDebugWindow>("createDebugWindow");
    c.destroyDebugWindow = m.function<VnDestroyDebugWindow>("destroyDebugWindow");
    c.setDebugCode = m.function<VnSetDebugCode>("setDebugCode");
    c.setDebugReg = m.function<VnSetDebugReg>("setDebugReg");
    c.setDebugTitle = m.function<VnSetDebugTitle>("setDebugTitle");
    c.setDebugBackground = m.function<VnSetDebugBackground>("setDebugBackground");
    c.setDebugBustup = m.function<VnSetDebugBustup>("setDebugBustup");
    c.setDebugGlass = m.function<VnSetDebugGlass>("setDebugGlass");
    c.setDebugReset = m.function<VnSetDebugReset>("setDebugReset");
    {
        std::lock_guard guard(c.lock);
        // An earlier unload leaves closing set; without this, a library loaded afterwards would
        // have its reports refused.
        c.closing = false;
    }
    // Stored last, with release order: a thread that sees true through present() also sees the
    // pointers set above.
    c.loaded.store(true, std::memory_order_release);
    return true;
}

bool DebuggerBridge::present() const { return m_core->loaded.load(std::memory_order_acquire); }

void DebuggerBridge::createWindow(void* gameWindow, const VnDebugEngine& engine) {
    std::shared_ptr<Core> core = m_core;
    if (!core->loaded)
        return;
    // The library is given a pointer to this record, so it is copied into the Core, which outlives
    // this call even when the wait below gives up.
    core->engine = engine;
    void* game = engine.game;
    // A library that takes long to make its window, or never comes back, holds neither the
    // start nor the shut-down longer than the bounds: the call runs on a thread of its own,
    // counted as a call in progress until it returns.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> created = done->get_future();
    // Counted before the thread starts and until both calls are over. Otherwise an unload that
    // came before the first call, or between the two, would find the library idle and release it.
    core->enter(true);
    std::thread([core, done, gameWindow, game] {
        core->call(true, core->attachDebugEngine, static_cast<const VnDebugEngine*>(&core->engine));
        core->call(true, core->createDebugWindow, gameWindow, game);
        // Given back before the promise is set, so whoever sees the window made finds this count
        // already gone.
        core->leave();
        done->set_value();
    }).detach();
    // The result is not looked at: finished or not, the start goes on after CreateBound.
    created.wait_for(CreateBound);
}

void DebuggerBridge::listen() {
    std::shared_ptr<Core> core = m_core;
    // A second sink would pass each report twice. A sink that an unload had to leave behind also
    // counts, and serves again after the next load.
    if (!core->loaded || core->sink)
        return;
    // After the unload the sink may outlive the bridge (see unload): it then passes nothing.
    core->sink = report::addSink([core](std::string_view kind, const std::vector<std::string>& fields) {
        core->forward(kind, fields);
    });
}

// Before a load the pointer is null and after an unload closing is set; call drops the report
// either way, so the callers of these methods need not ask present() first.
void DebuggerBridge::code(uint32_t code, const char* text) { m_core->report(m_core->setDebugCode, code, text); }

void DebuggerBridge::variable(const char* name, const char* value, bool global) {
    m_core->report(m_core->setDebugReg, name, value, int32_t{global ? 1 : 0});
}

void DebuggerBridge::title(const char* text) { m_core->report(m_core->setDebugTitle, text); }

void DebuggerBridge::background(const char* picture) { m_core->report(m_core->setDebugBackground, picture); }

void DebuggerBridge::bustup(int32_t slot, const char* pictures) {
    m_core->report(m_core->setDebugBustup, slot, pictures);
}

void DebuggerBridge::glass(const char* first, const char* second, const char* third) {
    m_core->report(m_core->setDebugGlass, first, second, third);
}

void DebuggerBridge::reset() { m_core->report(m_core->setDebugReset); }

void DebuggerBridge::forward(std::string_view kind, const std::vector<std::string>& fields) {
    m_core->forward(kind, fields);
}

void DebuggerBridge::destroyWindow() {
    // Refused once the unload has begun, which makes its own last call.
    Core& c = *m_core;
    c.call(false, c.destroyDebugWindow);
}

bool DebuggerBridge::unload() {
    Core& c = *m_core;
    if (!c.loaded)
        return false;
    // Must come before the wait: reports that kept entering could hold the count above zero.
    c.close();
    // The true lets this one call past the gate just closed.
    c.call(true, c.destroyDebugWindow);
    const bool idle = c.waitIdle(UnloadBound);
    c.loaded = false;
    if (!idle) {
        // A call still runs in the library: its code stays mapped, and the sink stays (it
        // passes nothing now) since removing it would wait for that call too.
        c.module->keepMapped();
        c.module.reset();
        return false;
    }
    if (c.sink) {
        // Removed before the module goes, and only once the library is idle.
        report::removeSink(c.sink);
        c.sink = 0;
    }
    c.module.reset();
    return true;
}

namespace {

// The engine's entry for the library's variable request: served on the window thread as
// the variable request message was, then stored by the script thread.
void requestVariableFromDebugger(void* game, const char* name, const char* value) {
    if (!game || !name)
        return;
    OCGame& g = *static_cast<OCGame*>(game);
    ScanString n(name);
    ScanString v(value ? value : "");
    // Without an application there is no queue to post to, so the hook is called directly on the
    // calling thread.
    if (OCGameApplication* app = theApplication())
        app->postVariableRequest(std::move(n), std::move(v));
    else
        callHook(g.hooks.dialogs.setVariable, n, v);
}

void requestJumpFromDebugger(void* game, const char* path, const char* label) {
    if (!game || !path)
        return;
    OCGame& g = *static_cast<OCGame*>(game);
    OCGameApplication* app = theApplication();
    if (!app)
        return;
    // The path is copied, as the library's pointer need not last until the task runs. The game is
    // held by reference and must still exist then.
    app->queue([&g, file = std::string(path), to = ScanString(label ? label : "")](OCGameApplication& a) {
        // Asked for before the file is opened, so that the label is already waiting when the load
        // looks for it.
        runtime::requestLabelAfterLoad(g, to);
        a.onDropFiles({file});
    });
}

} // namespace

// The hooks share one bridge, which lives until the last of them is dropped; its destructor then
// unloads.
void attachDebugger(OCGame& game) {
    auto bridge = std::make_shared<DebuggerBridge>();
    DialogHooks& hooks = game.hooks.dialogs;
    hooks.loadDebugger = [&game, bridge] {
        const std::string& path = frame::debuggerLibraryPath();
        if (path.empty())
            return;
        std::string error;
        if (!bridge->load(path, error)) {
            const std::string line =
                "the debugger library " + path + " cannot be loaded (" + error + "); the game runs without it";
            std::fprintf(stderr, "vnplay: %s\n", line.c_str());
            // stderr gets the UTF-8 line, the reports get it in the code page.
            report::emit("warning", {platform::fromUtf8(line)});
            return;
        }
        void* window = nullptr;
        if (OCGameApplication* app = theApplication(); app && app->window())
            window = app->window()->nativeHandle();
        VnDebugEngine engine{};
        engine.size = sizeof engine;
        engine.version = VN_DEBUG_ENGINE_VERSION;
        engine.game = &game;
        engine.codePage = platform::ansiCodePage();
        engine.requestVariable = &requestVariableFromDebugger;
        engine.requestJump = &requestJumpFromDebugger;
        // Before listen(), so that the library is handed its engine record ahead of the first
        // report, unless making the window outlasts CreateBound.
        bridge->createWindow(window, engine);
        bridge->listen();
    };
    hooks.debuggerLoaded = [bridge] { return bridge->present(); };
    hooks.destroyDebugWindow = [bridge] { bridge->destroyWindow(); };
    hooks.unloadDebugger = [bridge] { bridge->unload(); };
    hooks.setVariable = [&game](const ScanString& name, const ScanString& value) {
        runtime::requestVariable(game, name, value);
    };
    hooks.resetDebugger = [bridge] { bridge->reset(); };
}

} // namespace dialogs
