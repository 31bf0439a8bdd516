// The interpreter on the game's script thread: a script file dropped on the window while
// the script waits for the player replaces the script, through the frame's load hand-over.
#include "RuntimeTestSupport.h"

#include "runtime/ClickWait.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

using frametest::GameHarness;

TEST(ScriptThread, AFileDroppedDuringAWaitIsPlayedFromItsStart) {
    GameHarness h;
    h.folder.write("script/start.txt", "first<K>never");
    h.folder.write("dropped.txt", "dropped<K>");
    runtime::attachRuntime(h.game());
    runtime::runtimeState(h.game()).dispatch.set(script::tag::K, [](OCGame& g, const ScanString&) {
        runtime::clickWait(g);
    });
    h.game().hooks.dialogs.debuggerLoaded = [] { return true; };
    runtimetest::Reports reports;
    ASSERT_TRUE(h.start([](OCGame& g) { return runtime::step(g); }));
    ASSERT_TRUE(h.waitForPlayerIn("click"));
    const std::string dropped = (h.folder.path() / "dropped.txt").string();
    h.app.onDropFiles({dropped}); // sets loadEvent: the wait of "first" is over
    ASSERT_TRUE(h.waitForPlayerIn("click"));
    const std::vector<std::string> lines = reports.take();
    const std::vector<std::string> expected{"title\tscript\\\\start.txt",
                                            "tag\tffff\tfirst",
                                            "tag\t1000\t<K>",
                                            "wait\tclick",
                                            "tag\t0000\t\\r\\n--loadされました。--\\r\\n",
                                            "title\t" + dropped, // loaded by the step after the load
                                            "tag\tffff\tdropped",
                                            "tag\t1000\t<K>",
                                            "wait\tclick"};
    EXPECT_EQ(lines, expected);
}
