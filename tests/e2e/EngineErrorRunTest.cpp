// Engine errors in-process under --headless: an exception with a code and no message (what
// the picture decoders raise when memory runs out) is an error wherever it is thrown, on
// the script thread, on the window thread, at start-up and at shut-down: the error box,
// the trace's "end error" and a failed run.
#include "E2eSupport.h"

#include "base/OCException.h"
#include "frame/OCGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using e2e::Scratch;

namespace {

enum class Where { ScriptStep, WindowRequest, QueuedCall, StartUp, ShutDownSave, ShutDownScreen };

std::atomic<Where> g_where{Where::ScriptStep};

constexpr uint32_t kNoMemory = 0xC0000017;

void throwIf(Where where) {
    if (g_where == where)
        throw OCException(kNoMemory);
}

// Waits for a click once per step; the hook named by g_where throws.
void attachFailingGame(OCGame& game) {
    game.hooks.runtime.step = [&game] {
        throwIf(Where::ScriptStep);
        if (g_where == Where::WindowRequest)
            game.sendUIRequest(UIRequest{2, 0, ScanString("http://example.org/")});
        if (g_where == Where::QueuedCall)
            game.postUIRequest(UIRequest{1, 0, ScanString("movie.mpg")});
        game.selectionWait(false, false, true, "click");
        return true;
    };
    game.hooks.dialogs.openWebAddress = [](const ScanString&) { throwIf(Where::WindowRequest); };
    game.hooks.sound.playMovie = [](const ScanString&) { throwIf(Where::QueuedCall); };
    game.hooks.dialogs.loadDebugger = [] { throwIf(Where::StartUp); };
    game.hooks.runtime.scriptLoaded = [] { return true; };
    game.hooks.runtime.savePersistentData = [] { throwIf(Where::ShutDownSave); };
    game.hooks.graphics.stopScreen = [] { throwIf(Where::ShutDownScreen); };
}

} // namespace

TEST(EngineErrorRun, ACodeWithoutAMessageIsAnErrorAtEveryCatchSite) {
    struct Case {
        const char* what;
        Where where;
        const char* acts;
    };
    const Case cases[] = {
        {"script thread", Where::ScriptStep, "answer ok\n"},
        {"window thread, sent request", Where::WindowRequest, "answer ok\n"},
        {"window thread, queued call", Where::QueuedCall, "answer ok\n"},
        {"start-up", Where::StartUp, "answer ok\n"},
        {"shut-down, writing the save data", Where::ShutDownSave, "answer ok\nquit\n"},
        {"shut-down, stopping the screen", Where::ShutDownScreen, "answer ok\nquit\n"},
    };
    const std::string box = "box\tエラーが発生しました。\\nCode 0xc0000017 :\tok";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        s.writeGameText("game/game.ini", "[設定]\nname\t=\tfailing\nstart\t=\tstart.txt\n");
        g_where = c.where;
        const e2e::InProcessRun r = e2e::runHeadlessInProcess(s, c.acts, attachFailingGame);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.message.find("Code 0xc0000017 :"), std::string::npos) << r.message;
        EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), box), r.trace.end()) << e2e::join(r.trace);
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back(), "end\terror");
    }
}
