// The debugger bridge with small libraries of our own: every engine report reaches its
// export, a missing export or one that throws costs nothing, a createDebugWindow that does
// not come back holds neither the start nor the unload past their bounds, and a file that
// is no library is refused with the loader's reason.
#include "../../e2e/E2eSupport.h"

#include "base/Report.h"
#include "dialogs/DebuggerBridge.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

using dialogs::DebuggerBridge;

namespace {

std::string testLibrary(const std::string& variant) {
    return std::string(VN_BINARY_DIR) + "/tests/systemDLL/dialogs/debuggers/libtest_debugger_" + variant + ".so";
}

// The library's own log, read through a second handle on the same loaded file.
struct LibraryLog {
    explicit LibraryLog(const std::string& variant) {
        std::string error;
        module = platform::loadModuleFile(testLibrary(variant), error);
        EXPECT_TRUE(module) << error;
        module->function<void (*)()>("testDebuggerClear")();
    }
    std::vector<std::string> lines() const { return e2e::lines(module->function<const char* (*)()>("testDebuggerLog")()); }
    template <typename Fn>
    Fn function(const char* name) const {
        return module->function<Fn>(name);
    }
    std::unique_ptr<platform::Module> module;
};

VnDebugEngine engineRecord(void* game, void (*request)(void*, const char*, const char*) = nullptr) {
    VnDebugEngine e{};
    e.size = sizeof e;
    e.version = VN_DEBUG_ENGINE_VERSION;
    e.game = game;
    e.codePage = 936;
    e.requestVariable = request;
    return e;
}

int g_game = 0;

TEST(DebuggerBridge, EveryDebuggerReportReachesItsExport) {
    LibraryLog log("full");
    DebuggerBridge bridge;
    std::string error;
    ASSERT_TRUE(bridge.load(testLibrary("full"), error)) << error;
    EXPECT_TRUE(bridge.present());
    bridge.createWindow(nullptr, engineRecord(&g_game));

    struct Case {
        const char* kind;
        std::vector<std::string> fields;
        const char* expected; // nothing for the kinds that are not the debugger's
    };
    const Case cases[] = {
        {"tag", {"0041", "<BG file=\"a\">"}, "code 65 <BG file=\"a\">"},
        {"tag", {"0000", "\r\n--load--\r\n"}, "code 0 \\r\\n--load--\\r\\n"},
        {"var", {"hero", "Ibiku", "1"}, "reg hero=Ibiku 1"},
        {"var", {"n", "3", "0"}, "reg n=3 0"},
        {"title", {"start.txt[top]"}, "title start.txt[top]"},
        {"bg", {"room"}, "bg room"},
        {"bustup", {"2", "girl_a girl_a_face"}, "bustup 2 girl_a girl_a_face"},
        {"bustup", {"4", ""}, "bustup 4 "},
        {"glass", {"g1", "", "g3"}, "glass g1||g3"},
        {"sound", {"0", "play", "theme"}, nullptr},
        {"reset", {}, nullptr}, // the scene's line; the bridge's reset comes from its hook
        {"warning", {"something"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        log.function<void (*)()>("testDebuggerClear")();
        bridge.forward(c.kind, c.fields);
        const std::vector<std::string> got = log.lines();
        if (!c.expected) {
            EXPECT_TRUE(got.empty()) << got.front();
        } else {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), c.expected);
        }
    }
    log.function<void (*)()>("testDebuggerClear")();
    bridge.reset();
    EXPECT_TRUE(bridge.unload());
    EXPECT_FALSE(bridge.present());
    bridge.code(1, "after the unload");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"reset", "destroy"}));
}

TEST(DebuggerBridge, TheEngineRecordComesBeforeTheWindow) {
    LibraryLog log("full");
    DebuggerBridge bridge;
    std::string error;
    ASSERT_TRUE(bridge.load(testLibrary("full"), error));
    bridge.createWindow(nullptr, engineRecord(&g_game));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"engine 1 936 1", "create same game"}));
}

TEST(DebuggerBridge, TheEngineReportsReachTheLibraryOnlyWhileItListens) {
    LibraryLog log("full");
    DebuggerBridge bridge;
    std::string error;
    ASSERT_TRUE(bridge.load(testLibrary("full"), error));
    report::emit("title", {"before"}); // no sink yet
    bridge.listen();
    report::emit("title", {"a.txt"});
    report::emit("var", {"x", "1", "0"});
    ASSERT_TRUE(bridge.unload());
    report::emit("title", {"after"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"title a.txt", "reg x=1 0", "destroy"}));
}

TEST(DebuggerBridge, AMissingExportSkipsOnlyItsReport) {
    LibraryLog log("partial"); // neither attachDebugEngine nor setDebugTitle nor setDebugBackground
    DebuggerBridge bridge;
    std::string error;
    ASSERT_TRUE(bridge.load(testLibrary("partial"), error));
    bridge.createWindow(nullptr, engineRecord(&g_game));
    bridge.title("start.txt");
    bridge.background("room");
    bridge.code(0x41, "<BG>");
    EXPECT_TRUE(bridge.unload());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"create game", "code 65 <BG>", "destroy"}));
}

TEST(DebuggerBridge, ThrowingCallsEndInTheBridge) {
    LibraryLog log("throwing");
    DebuggerBridge bridge;
    std::string error;
    ASSERT_TRUE(bridge.load(testLibrary("throwing"), error));
    bridge.createWindow(nullptr, engineRecord(&g_game)); // createDebugWindow throws
    bridge.code(1, "a");                                 // so does setDebugCode
    bridge.code(2, "b");
    bridge.variable("x", "1", false);
    // Nothing is left counted as running: the unload releases the library.
    EXPECT_TRUE(bridge.unload());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"engine 1 936 1", "create same game", "code 1 a", "code 2 b",
                                                     "reg x=1 0", "destroy"}));
}

TEST(DebuggerBridge, AWindowThatDoesNotComeBackHoldsNeitherTheStartNorTheUnload) {
    LibraryLog log("slow");
    auto bridge = std::make_unique<DebuggerBridge>();
    std::string error;
    ASSERT_TRUE(bridge->load(testLibrary("slow"), error));
    // createDebugWindow waits 10 s or for the release; the start goes on after its bound.
    std::future<void> start = std::async(std::launch::async, [&] { bridge->createWindow(nullptr, engineRecord(&g_game)); });
    ASSERT_EQ(start.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_EQ(log.function<int (*)()>("testDebuggerCreating")(), 1);
    bridge->code(1, "while the window is made");
    // The unload waits for the call in progress at most its bound, then keeps the library
    // mapped, since the call still runs in it.
    std::future<bool> unload = std::async(std::launch::async, [&] { return bridge->unload(); });
    ASSERT_EQ(unload.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_FALSE(unload.get());
    EXPECT_EQ(log.function<int (*)()>("testDebuggerCreating")(), 1);
    bridge.reset();
    log.function<void (*)()>("testDebuggerRelease")();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"engine 1 936 1", "create same game",
                                                     "code 1 while the window is made", "destroy"}));
}

TEST(DebuggerBridge, AFileThatIsNoLibraryIsRefusedWithTheReason) {
    e2e::Scratch s;
    s.write("libdebug.so", "this is text, not a library\n");
    struct Case {
        std::string path;
        const char* reason; // a part of the loader's answer
    };
    const Case cases[] = {
        {s.file("libdebug.so"), "libdebug.so"},
        {s.file("missing.so"), "no such file"},
        {s.path().string(), "no such file"}, // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DebuggerBridge bridge;
        std::string error;
        EXPECT_FALSE(bridge.load(c.path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(bridge.present());
        bridge.code(1, "nothing to call");
        bridge.createWindow(nullptr, engineRecord(&g_game));
        EXPECT_FALSE(bridge.unload());
    }
}

} // namespace
