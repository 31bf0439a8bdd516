// END: option "close" ends the script and the game after the persistent data; any other END
// goes back to the menu script, step by step through the seams, and leaves through
// loadException. The popup menu's "return to the title" takes the same way.
#include "RuntimeTestSupport.h"

#include "base/OCException.h"
#include "runtime/ClickWait.h"
#include "runtime/ControlTags.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

#include <cstdio>

using frametest::GameHarness;
using runtimetest::InterpreterGame;
using runtimetest::Log;
using runtimetest::Reports;
namespace tag = script::tag;

namespace {

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03x", v);
    return text;
}

// Every seam and hook of the return records itself with the state it finds, so that the
// order of the steps shows in the log.
void recordTheReturn(OCGame& game, Log& log) {
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    runtime::RuntimeSeams& s = rs.seams;
    s.choices.closeChoices = [&rs, &log] {
        log.add("close choices (save mode " + std::to_string(rs.saveMode) + ", pending " +
                std::to_string(rs.pendingChoices) + ")");
    };
    s.scene.removeLayer = [&log](int32_t id) { log.add("remove layer " + std::to_string(id)); };
    s.sound.stopAllSound = [&rs, &log] {
        log.add("stop all sound (pending " + std::to_string(rs.pendingChoices) + ")");
    };
    s.message.clearMessageWindows = [&rs, &log] {
        log.add("clear message windows (work " + std::to_string(rs.variables.work().size()) + ")");
    };
    game.hooks.dialogs.resetDebugger = [&rs, &log] {
        log.add("reset debugger (work " + std::to_string(rs.variables.work().size()) + ", " +
                rs.reader.fileName().str() + ")");
    };
    s.scene.resetScene = [&game, &log] { log.add("reset scene (slot " + std::to_string(game.slotToLoad) + ")"); };
    s.message.clearBacklog = [&game, &rs, &log] {
        log.add("clear backlog (" + rs.reader.fileName().str() + ", mask " + hex(game.menuMask) + ")");
    };
}

// The state the return changes, set as a game in progress would have it. Choices are
// pending only while their menu waits (a step would present them instead of running END).
void gameInProgress(OCGame& game, int32_t pendingChoices = 0) {
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    rs.saveMode = 1;
    rs.pendingChoices = pendingChoices;
    game.slotToLoad = 4;
    game.menuMask = 0x1FF;
}

const char* kStart = "<CALC work=\"w\" operator=\"1\"><CALC work=\"g\" operator=\"1\" mode=\"global\">";

} // namespace

TEST(EndTag, CloseInAnyCaseEndsTheScriptAndNothingElse) {
    for (const char* option : {"close", "CLOSE", "Close"}) {
        SCOPED_TRACE(option);
        InterpreterGame g;
        g.folder.write("script/start.txt", std::string(kStart) + "<END option=\"" + option + "\">after");
        g.record({tag::Text});
        recordTheReturn(g.game, g.log);
        g.game.menuScript = "menu.txt";
        runtime::startPlay(g.game, "start.txt");
        EXPECT_EQ(g.run(), 2); // the two CALCs; END's step answers that the script has ended
        EXPECT_TRUE(g.log.take().empty()); // "after" never runs, nothing of the return happens
        EXPECT_EQ(g.rs.variables.work().size(), 1u);
        EXPECT_EQ(g.rs.reader.fileName(), "script\\start.txt");
    }
}

TEST(EndTag, AnyOtherEndReturnsToTheMenuScriptStepByStep) {
    struct Case {
        const char* end;
        const char* menu; // game.ini menu; empty: the start script is the menu
        const char* lands;
    };
    const Case cases[] = {
        {"<END>", "menu.txt", "script\\menu.txt"},
        {"<END option=\"title\">", "menu.txt", "script\\menu.txt"},
        {"<END option=\"closed\">", "menu.txt", "script\\menu.txt"}, // not "close"
        {"<END>", "", "script\\start.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.end) + " menu=" + c.menu);
        InterpreterGame g;
        g.folder.write("script/start.txt", std::string(kStart) + c.end + "after");
        g.folder.write("script/menu.txt", "title");
        g.record({tag::Text});
        recordTheReturn(g.game, g.log);
        g.game.startScript = "start.txt";
        g.game.menuScript = c.menu;
        runtime::startPlay(g.game, "start.txt");
        EXPECT_EQ(g.run(2), 2);
        gameInProgress(g.game);
        Reports reports;
        EXPECT_THROW(runtime::step(g.game), loadException);

        const std::string lands(c.lands);
        EXPECT_EQ(g.log.take(), (std::vector<std::string>{
                                    "close choices (save mode 0, pending 0)",
                                    "remove layer 267",
                                    "remove layer 268",
                                    "remove layer 269",
                                    "stop all sound (pending 0)",
                                    "clear message windows (work 1)",
                                    "reset debugger (work 0, script\\start.txt)",
                                    "reset scene (slot 4)",
                                    "clear backlog (" + lands + ", mask 0x15d)", // 0x1ff without 0x02, 0x20, 0x80
                                    "reset debugger (work 0, " + lands + ")",
                                }));
        // The globals stay, the work variables are gone; no slot is loaded.
        ASSERT_EQ(g.rs.variables.globals().size(), 1u);
        EXPECT_EQ(g.rs.variables.globals()[0].value, "1");
        EXPECT_TRUE(g.rs.variables.work().empty());
        EXPECT_EQ(g.game.slotToLoad, -1);
        EXPECT_EQ(g.rs.saveMode, 0);
        EXPECT_EQ(g.rs.pendingChoices, 0);
        EXPECT_EQ(g.game.menuMask, 0x15Du);
        // The jump reports where the script goes on: from the first entry of the menu script.
        const std::vector<std::string> titles = reports.take("title");
        EXPECT_EQ(titles, std::vector<std::string>{frame::escapeTraceField(c.lands)});
        EXPECT_EQ(g.rs.reader.position(), 0u);
        if (std::string_view(c.menu).empty()) {
            EXPECT_EQ(g.run(2), 2); // the start script again, from its CALCs
            EXPECT_EQ(g.rs.variables.work().size(), 1u);
        } else {
            EXPECT_EQ(g.run(), 1);
            EXPECT_EQ(g.log.take(), std::vector<std::string>{"ffff title"});
        }
    }
}

TEST(EndTag, WithoutTheSubsystemsTheReturnStillJumpsAndLeaves) {
    InterpreterGame g;
    g.folder.write("script/start.txt", "<END>");
    g.folder.write("script/menu.txt", "title");
    g.game.menuScript = "menu.txt";
    runtime::startPlay(g.game, "start.txt");
    gameInProgress(g.game);
    EXPECT_THROW(runtime::step(g.game), loadException);
    EXPECT_EQ(g.rs.reader.fileName(), "script\\menu.txt");
    EXPECT_EQ(g.game.slotToLoad, -1);
    EXPECT_EQ(g.game.menuMask, 0x15Du);
}

namespace {

// A started game with the runtime attached whose K runs the click wait.
struct StartedGame {
    StartedGame() {
        runtime::attachRuntime(h.game());
        runtime::runtimeState(h.game()).dispatch.set(tag::K, [](OCGame& game, const ScanString&) {
            runtime::clickWait(game);
        });
        h.game().hooks.runtime.savePersistentData = [this] { log.add("persistent data"); };
    }
    bool start() { return h.start([](OCGame& game) { return runtime::step(game); }); }
    bool ended() {
        for (int i = 0; i < 2000 && h.game().threadRunning(); ++i)
            platform::sleepMs(5);
        return !h.game().threadRunning();
    }

    Log log; // outlives the game: its shut-down still writes the persistent data
    GameHarness h{"[設定]\nname\t=\tendtest\ntitle\t=\t終わり\nstart\t=\tstart.txt\nmenu\t=\tmenu.txt\n"};
};

} // namespace

TEST(EndTag, CloseOnTheScriptThreadWritesThePersistentDataAndTheWindowCloses) {
    StartedGame g;
    g.h.folder.write("script/start.txt", "<END option=\"close\">never<K>");
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.ended());
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"persistent data"});
    g.h.windows.runQueued(); // the close the thread posted, without a question
    EXPECT_TRUE(g.h.app.destroyed());
    EXPECT_TRUE(g.h.boxes.boxes().empty());
}

TEST(EndTag, TheScriptThreadStartsOverAtTheMenuScriptAfterEnd) {
    StartedGame g;
    g.h.folder.write("script/start.txt", "<END>never<K>");
    g.h.folder.write("script/menu.txt", "title<K>");
    Reports reports;
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.h.waitForPlayerIn("click"));
    EXPECT_EQ(reports.take(), (std::vector<std::string>{
                                  "title\tscript\\\\start.txt",
                                  "tag\t4001\t<END>",
                                  "title\tscript\\\\menu.txt",
                                  "tag\t0000\t\\r\\n--loadされました。--\\r\\n",
                                  "tag\tffff\ttitle",
                                  "tag\t1000\t<K>",
                                  "wait\tclick",
                              }));
}

TEST(EndTag, ThePopupMenusReturnToTheTitleGoesTheSameWay) {
    StartedGame g;
    recordTheReturn(g.h.game(), g.log);
    g.h.folder.write("script/start.txt",
                     "<CALC work=\"w\" operator=\"1\"><CALC work=\"g\" operator=\"1\" mode=\"global\">page<K>never");
    g.h.folder.write("script/menu.txt", "title<K>");
    ASSERT_TRUE(g.start());
    g.h.window().setMenuChooser([](const std::vector<platform::MenuItem>&) { return 40020; });
    ASSERT_TRUE(g.h.waitForPlayerIn("click"));
    gameInProgress(g.h.game(), 3);
    Reports reports;
    g.h.app.onButtonDown(platform::MouseButton::Right, 5, 5);
    ASSERT_TRUE(g.h.waitForPlayerIn("click"));
    // In the menu script's wait now.
    std::vector<std::string> tags;
    for (const std::string& line : reports.take()) {
        if (line.rfind("title", 0) == 0 || line.rfind("tag", 0) == 0)
            tags.push_back(line);
    }
    EXPECT_EQ(tags, (std::vector<std::string>{
                        "title\tscript\\\\menu.txt",
                        "tag\t0000\t\\r\\n--loadされました。--\\r\\n",
                        "tag\tffff\ttitle",
                        "tag\t1000\t<K>",
                    }));
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{
                                "close choices (save mode 0, pending 3)",
                                "remove layer 267",
                                "remove layer 268",
                                "remove layer 269",
                                "stop all sound (pending 0)",
                                "clear message windows (work 1)",
                                "reset debugger (work 0, script\\start.txt)",
                                "reset scene (slot 4)",
                                "clear backlog (script\\menu.txt, mask 0x15d)",
                                "reset debugger (work 0, script\\menu.txt)",
                            }));
    runtime::RuntimeState& rs = runtime::runtimeState(g.h.game());
    EXPECT_EQ(g.h.game().slotToLoad, -1);
    EXPECT_EQ(rs.variables.globals().size(), 1u);
    EXPECT_TRUE(rs.variables.work().empty());
}
