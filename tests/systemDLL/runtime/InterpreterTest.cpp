// The interpreter's step, next entry and step back, jumps and the read-flag store, skip
// mode at unread entries, pending choices, and the tags the interpreter serves itself.
#include "RuntimeTestSupport.h"

#include "base/OCException.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

using runtimetest::InterpreterGame;
using runtimetest::Reports;
namespace tag = script::tag;

// Drives the interpreter with small scripts written to the game's folder and checks what each step
// leaves behind. startPlay or jump loads a script as a list of entries; step takes the next one,
// marks it read and runs the handler set for its code, until it returns false at the end. Recorded
// handlers and seams write to g.log, Reports collects the trace lines, and the reader holds the
// position. A script has to be written before it is loaded, and handlers, seams and hooks set
// before the step that should reach them.
TEST(Interpreter, StepsThroughTheEntriesInOrderReportingEachAndEnds) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "<CALC work=\"n\" operator=\"$2*3\">Hi<SOUND file=\"x\"><IMG src=\"y\">");
    g.record({tag::Text});
    Reports reports;
    runtime::startPlay(g.game, "main");
    EXPECT_EQ(g.run(), 4);
    EXPECT_FALSE(runtime::step(g.game)); // the end stays the end
    EXPECT_EQ(reports.take(), (std::vector<std::string>{
                                  "title\tscript\\\\main.*",
                                  "tag\t4000\t<CALC work=\"n\" operator=\"$2*3\">",
                                  "var\tn\t\t0", // created, then set
                                  "var\tn\t6\t0",
                                  "tag\tffff\tHi",
                                  "tag\t5000\t<SOUND file=\"x\">", // SOUND and IMG take their entries
                                  "tag\tf000\t<IMG src=\"y\">",    // and do nothing
                              }));
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"ffff Hi"});
    EXPECT_EQ(g.readFlags(), (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(g.rs.reader.text(), ScanString());
    EXPECT_EQ(g.rs.reader.code(), 0u);
}

// The entry that brings the menu up is used up by that step. In the first row the two CHOICEs,
// WIPE, SYSTEM and SELECT are five steps, the text is the sixth and shows the menu, and BGM is the
// seventh. When the script ends with choices pending, the menu takes a step of its own, so text
// and CHOICE give three steps.
TEST(Interpreter, PendingChoicesArePresentedAtTheFirstEntryThatIsNoPartOfTheMenu) {
    struct Case {
        const char* script;
        std::vector<std::string> log; // handlers run and menus presented, in order
        int steps;                     // steps before the script ends
    };
    const Case cases[] = {
        // WIPE, SYSTEM and SELECT run between the choices and their menu; the text that
        // brings the menu up is not executed, the entry after it is.
        {"<CHOICE href=\"a\"><CHOICE href=\"b\"><WIPE effect=\"fade\"><SYSTEM value=\"x\"><SELECT>menu<BGM file=\"m\">",
         {"2001 <CHOICE href=\"a\">", "2001 <CHOICE href=\"b\">", "0005 <WIPE effect=\"fade\">",
          "4002 <SYSTEM value=\"x\">", "2003 <SELECT>", "menu of 2", "5001 <BGM file=\"m\">"},
         7},
        {"<CHOICE href=\"a\"><K>after", {"2001 <CHOICE href=\"a\">", "menu of 1", "ffff after"}, 3},
        {"<CHOICE href=\"a\"><CALC work=\"x\" operator=\"1\">", {"2001 <CHOICE href=\"a\">", "menu of 1"}, 2},
        // Choices pending at the very end are presented instead of ending the script.
        {"text<CHOICE href=\"a\">", {"ffff text", "2001 <CHOICE href=\"a\">", "menu of 1"}, 3},
        {"plain", {"ffff plain"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        InterpreterGame g;
        g.folder.write("script/main.txt", c.script);
        g.record({tag::Wipe, tag::System, tag::Select, tag::Bgm, tag::Text, tag::K});
        g.rs.dispatch.set(tag::Choice, [&](OCGame&, const ScanString& t) { // stands in for CHOICE
            g.log.add("2001 " + runtimetest::utf8(t));
            ++g.rs.pendingChoices;
        });
        g.rs.seams.choices.presentChoices = [&] {
            g.log.add("menu of " + std::to_string(g.rs.pendingChoices));
            g.rs.pendingChoices = 0;
        };
        runtime::startPlay(g.game, "main");
        EXPECT_EQ(g.run(), c.steps);
        EXPECT_EQ(g.log.take(), c.log);
        EXPECT_EQ(g.rs.variables.find("x"), nullptr); // the CALC that brought the menu up
        for (uint32_t flag : g.readFlags())
            EXPECT_EQ(flag, 1u); // consumed entries count as read
    }
}

// No presentChoices seam is set here. The first step counts the choice; the second finds the end
// of the script with one pending, sets the count back to 0 and still answers true. So run counts 2
// and then ends, instead of meeting the same choice again and again.
TEST(Interpreter, PendingChoicesWithoutAMenuToShowThemAreDropped) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "<CHOICE href=\"a\">");
    g.rs.dispatch.set(tag::Choice, [&](OCGame&, const ScanString&) { ++g.rs.pendingChoices; });
    runtime::startPlay(g.game, "main");
    EXPECT_EQ(g.run(), 2);
    EXPECT_EQ(g.rs.pendingChoices, 0);
}

// main: four texts. The first two are read, then the game jumps away and comes back.
TEST(Interpreter, SkipModeStopsAtTheFirstEntryNeverExecutedUnlessSkipMessage) {
    // Two steps mark the first text and its K as read, and the jumps away and back keep those
    // marks but start at position 0 again. The third step in skip mode is the first to meet an
    // unread entry and ends the mode, unless SkipMessage is set: 1, 1, 0, 0 against 1, 1, 1, 1.
    for (bool skipMessage : {false, true}) {
        SCOPED_TRACE(skipMessage ? "SkipMessage on" : "SkipMessage off");
        InterpreterGame g;
        g.folder.write("script/main.txt", "one<K>two<K>");
        g.folder.write("script/other.txt", "elsewhere");
        runtime::startPlay(g.game, "main");
        ASSERT_TRUE(runtime::step(g.game));
        ASSERT_TRUE(runtime::step(g.game));
        runtime::jump(g.game, "other");
        g.run();
        runtime::jump(g.game, "MAIN"); // another case, the same file and the same flags
        EXPECT_EQ(g.readFlags(), (std::vector<uint32_t>{1, 1, 0, 0}));

        playerSettings().SkipMessage = skipMessage ? 1u : 0u;
        g.game.holdSkip = 1;
        std::vector<int> skipping;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(runtime::step(g.game));
            skipping.push_back(g.game.holdSkip);
        }
        EXPECT_EQ(skipping, skipMessage ? (std::vector<int>{1, 1, 1, 1}) : (std::vector<int>{1, 1, 0, 0}));
    }
}

// A step settles skip mode first and acts on the result. An unread entry ends skipping unless
// SkipMessage is on; an indicator left without skipping is removed with a repaint; the sounds are
// silenced in the rows where skipping goes on. The request to stop them is spent by the step
// either way.
TEST(Interpreter, SkipIndicatorAndStopSoundsFlagAtAStep) {
    struct Case {
        const char* what;
        bool skipping, indicator, stopSounds, entryRead, skipMessage;
        bool repaint;     // skip mode ended with its indicator and the fade repaint
        bool sounds;      // the channels silenced
        bool stillSkipping;
    };
    const Case cases[] = {
        {"indicator left after skipping stopped", false, true, false, true, false, true, false, false},
        {"skipping with the indicator over read text", true, true, false, true, false, false, false, true},
        {"skipping with the indicator reaches unread text", true, true, false, false, false, true, false, false},
        {"unread text with SkipMessage keeps skipping", true, true, false, false, true, false, false, true},
        {"stop sounds over read text", true, false, true, true, false, false, true, true},
        {"stop sounds cleared by unread text", true, false, true, false, false, false, false, false},
        {"stop sounds over unread text with SkipMessage", true, false, true, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterpreterGame g;
        g.folder.write("script/main.txt", "first<K>");
        runtime::startPlay(g.game, "main");
        // One step marks the text read, and the jump to the same file puts the position back to 0
        // with the mark kept. Without this the tested step would meet the entry as unread.
        if (c.entryRead) {
            ASSERT_TRUE(runtime::step(g.game));
            runtime::jump(g.game, "main");
        }
        // Set after the preparing step, so that the log holds the calls of the tested step alone.
        auto& seams = g.rs.seams;
        seams.scene.hideSkipIndicator = [&] { g.log.add("hide indicator"); };
        seams.scene.present = [&] { g.log.add("present"); };
        seams.sound.stopSkippedSounds = [&] { g.log.add("stop sounds"); };
        g.game.hooks.graphics.transition = [&](const char* effect, const char* time) {
            g.log.add(std::string("transition ") + effect + " " + time);
        };
        playerSettings().SkipMessage = c.skipMessage ? 1u : 0u;
        g.game.holdSkip = c.skipping ? 1 : 0;
        g.game.skipIndicatorShown = c.indicator ? 1 : 0;
        g.rs.stopSoundsAtNextStep = c.stopSounds ? 1 : 0;
        ASSERT_TRUE(runtime::step(g.game));

        std::vector<std::string> expected;
        // The indicator has to be hidden before the scene is presented, or the repaint would still
        // show it.
        if (c.repaint)
            expected = {"hide indicator", "present", "transition fade 7"};
        if (c.sounds)
            expected.push_back("stop sounds");
        EXPECT_EQ(g.log.take(), expected);
        EXPECT_EQ(g.game.holdSkip != 0, c.stillSkipping);
        EXPECT_EQ(g.game.skipIndicatorShown != 0, c.indicator && !c.repaint);
        EXPECT_EQ(g.rs.stopSoundsAtNextStep, 0);
    }
}

// Two steps before each jump leave main at position 2 of 3. So the label two of main moves back to
// 1, while an unknown label in the same file stays at 2. In a newly loaded file an unknown label
// leaves the position at the start, 0.
TEST(Interpreter, JumpsToFilesAndLabels) {
    struct Case {
        const char* target;
        const char* file;   // the loaded file afterwards
        size_t position;    // of the next entry
        size_t entries;
        const char* title;  // the report (UTF-8, unescaped backslashes doubled by the trace)
    };
    // A target without an extension is kept with .* in the file name, one with .txt as it stands.
    // A file that cannot be found still becomes the current one, with no entries. Labels match in
    // another case: Two finds the MARKER two.
    const Case cases[] = {
        {"second", "script\\second.*", 0, 4, "script\\\\second.*"},
        {"second#Two", "script\\second.*", 2, 4, "script\\\\second.*[Two]"}, // the last MARKER of the name
        {"second.txt#none", "script\\second.txt", 0, 4, "script\\\\second.txt[none]"},
        {"#two", "script\\main.*", 1, 3, "script\\\\main.*[two]"},
        {"#nowhere", "script\\main.*", 2, 3, "script\\\\main.*[nowhere]"}, // the position stays
        {"missing", "script\\missing.*", 0, 0, "script\\\\missing.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        InterpreterGame g;
        g.folder.write("script/main.txt", "a<MARKER name=\"two\">b");
        g.folder.write("script/second.txt", "<MARKER name=\"#two\">x<MARKER name=\"two\">y");
        runtime::startPlay(g.game, "main");
        ASSERT_TRUE(runtime::step(g.game));
        ASSERT_TRUE(runtime::step(g.game));
        Reports reports;
        runtime::jump(g.game, c.target);
        EXPECT_EQ(g.rs.reader.fileName(), c.file);
        EXPECT_EQ(g.rs.reader.position(), c.position);
        EXPECT_EQ(g.readFlags().size(), c.entries);
        EXPECT_EQ(reports.take(), std::vector<std::string>{std::string("title\t") + c.title});
    }
}

// main has five entries, and the fourth step runs the A that leaves it. The jump back finds main's
// flags under another spelling of the file and goes to the label at position 1, not to the start.
TEST(Interpreter, AJumpBackMakesTheEntriesReadOnTheEarlierVisitReadAgain) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "a<MARKER name=\"m\">b<A href=\"second\">never");
    g.folder.write("script/second.txt", "x<A href=\"MAIN#M\">");
    runtime::startPlay(g.game, "main");
    EXPECT_EQ(g.readFlags(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    for (int i = 0; i < 4; ++i) // a, MARKER, b, A: in second now
        ASSERT_TRUE(runtime::step(g.game));
    EXPECT_EQ(g.rs.reader.fileName(), "script\\second.*");
    ASSERT_TRUE(runtime::step(g.game)); // x
    ASSERT_TRUE(runtime::step(g.game)); // A back to the MARKER
    EXPECT_EQ(g.rs.reader.fileName(), "script\\MAIN.*");
    EXPECT_EQ(g.rs.reader.position(), 1u);
    // "never" was marked read by A (the tag after it counts as read) though it never ran.
    EXPECT_EQ(g.readFlags(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    // The store has one list for the two spellings, and one for second.
    g.rs.reader.storeReadFlags(g.rs.readFlags);
    // The call above stores the flags of the script still loaded, MAIN; those of second were
    // stored when the jump left it. That makes two lists, not three.
    EXPECT_EQ(g.rs.readFlags.size(), 2u);
    EXPECT_EQ(g.rs.readFlags.at("script\\second.*"), (std::vector<uint32_t>{1, 1}));
}

// CALC sets x to 1, so x=1 holds and x=2 does not. Without a debugger the condition alone decides,
// and a tag without one jumps. With a debugger the answer decides, even against the condition: Yes
// jumps on x=2 and No stays on x=1.
TEST(Interpreter, ATagJumpsWhenItsConditionHolds) {
    struct Case {
        const char* condition;
        bool debugger;
        platform::Answer answer; // the developer's answer while debugging
        bool jumps;
    };
    const Case cases[] = {
        {"", false, platform::Answer::None, true},
        {"x=1", false, platform::Answer::None, true},
        {"x=2", false, platform::Answer::None, false},
        {"x=2", true, platform::Answer::Yes, true},
        {"x=1", true, platform::Answer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        InterpreterGame g;
        frametest::RecordedBoxes boxes;
        boxes.answer(c.answer);
        std::string script = "<CALC work=\"x\" operator=\"1\"><A href=\"target\"";
        if (*c.condition)
            script += std::string(" operator=\"") + c.condition + "\"";
        g.folder.write("script/main.txt", script + ">stay");
        g.folder.write("script/target.txt", "there");
        g.game.hooks.dialogs.debuggerLoaded = [&] { return c.debugger; };
        // Set in every row, so the rows without a debugger show that the mode alone brings up no
        // box.
        playerSettings().debugMode = 1;
        runtime::startPlay(g.game, "main");
        g.record({tag::Text});
        g.run();
        // The settings do not belong to g, so the mode is switched off again or later tests would
        // run with it.
        playerSettings().debugMode = 0;
        EXPECT_EQ(g.log.take(), std::vector<std::string>{c.jumps ? "ffff there" : "ffff stay"});
        const auto asked = boxes.boxes();
        ASSERT_EQ(asked.size(), c.debugger ? 1u : 0u);
        if (c.debugger) {
            EXPECT_EQ(asked[0].caption, "分岐");
            EXPECT_EQ(asked[0].text, std::string("[") + c.condition + "]\n[target]に分岐しますか？");
            EXPECT_EQ(asked[0].style, platform::mb::YesNo | platform::mb::Topmost);
        }
    }
}

// Reports starts after startPlay, so the title line of the load is not among those expected. A
// MARKER with a name adds it in brackets to the title line, one without a name gives the file
// alone.
TEST(Interpreter, MarkerOnlyReportsWhereTheScriptIs) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "<MARKER name=\"scene2\">go<MARKER>");
    g.record({tag::Text});
    runtime::startPlay(g.game, "main");
    Reports reports;
    EXPECT_EQ(g.run(), 3);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"tag\t2002\t<MARKER name=\"scene2\">",
                                                        "title\tscript\\\\main.*[scene2]", "tag\tffff\tgo",
                                                        "tag\t2002\t<MARKER>", "title\tscript\\\\main.*"}));
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"ffff go"});
    EXPECT_TRUE(g.rs.variables.work().empty());
    EXPECT_EQ(g.rs.reader.fileName(), "script\\main.*");
}

// The handler set here takes the place of END's own. The request takes effect within the same
// step, which returns false although another entry follows.
TEST(Interpreter, AHandlerCanEndTheScript) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "<END option=\"close\">after");
    g.rs.dispatch.set(tag::End, [](OCGame& game, const ScanString&) { runtime::requestScriptEnd(game); });
    g.record({tag::Text});
    runtime::startPlay(g.game, "main");
    EXPECT_FALSE(runtime::step(g.game));
    EXPECT_TRUE(g.log.take().empty());
}

// The position is that of the next entry: two nextEntry calls move it to 2, and a third returns
// false and leaves code 0. Stepping back gives 1 and then 0, and at 0 a further step back is
// refused.
TEST(Interpreter, NextEntryAndStepBackAtTheEdges) {
    InterpreterGame g;
    g.folder.write("script/main.txt", "a<K>");
    runtime::startPlay(g.game, "main");
    EXPECT_FALSE(runtime::stepBack(g.game)); // position 0: no move
    EXPECT_EQ(g.rs.reader.position(), 0u);
    EXPECT_TRUE(runtime::nextEntry(g.game));
    EXPECT_EQ(g.rs.reader.text(), "a");
    EXPECT_TRUE(runtime::nextEntry(g.game));
    EXPECT_EQ(g.rs.reader.code(), tag::K);
    EXPECT_FALSE(runtime::nextEntry(g.game));
    EXPECT_EQ(g.rs.reader.code(), 0u);
    EXPECT_TRUE(runtime::stepBack(g.game));
    EXPECT_EQ(g.rs.reader.position(), 1u);
    EXPECT_TRUE(runtime::currentEntryRead(g.game));
    EXPECT_TRUE(runtime::stepBack(g.game));
    EXPECT_EQ(g.rs.reader.text(), "<K>"); // the entry at the position before the move
    EXPECT_EQ(g.rs.reader.position(), 0u);
}

// Every value checked is first set to something the reset does not leave, so each check shows a
// real change. The log also fixes the order: the windows are reset before the skip indicator is
// loaded.
TEST(Interpreter, GameStateResetClearsTheFlagsAndAsksTheWindowsAndTheScene) {
    InterpreterGame g;
    g.rs.seams.message.resetMessageWindows = [&] { g.log.add("message windows"); };
    g.rs.seams.scene.loadSkipIndicator = [&] { g.log.add("skip indicator"); };
    g.game.holdSkip = 1;
    g.game.holdSkipCompanion = 1;
    g.game.skipIndicatorShown = 1;
    g.rs.skipInterrupted = 1;
    g.rs.stopSoundsAtNextStep = 1;
    g.rs.pendingChoices = 3;
    g.rs.saveMode = 1;
    g.rs.reservedWord = 7;
    g.rs.messageFontName = "Other";
    runtime::resetGameState(g.game);
    EXPECT_EQ(g.game.holdSkip + g.game.holdSkipCompanion + g.game.skipIndicatorShown, 0);
    EXPECT_EQ(g.rs.skipInterrupted + g.rs.stopSoundsAtNextStep + g.rs.saveMode, 0);
    EXPECT_EQ(g.rs.pendingChoices, 0);
    EXPECT_EQ(g.rs.reservedWord, 0u);
    EXPECT_EQ(runtimetest::utf8(g.rs.messageFontName), "ＭＳ Ｐゴシック");
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{"message windows", "skip indicator"}));
}

// A step without a script has two outcomes: before anything is loaded it returns false like the
// end of a script, after unloadScript it throws exitException.
TEST(Interpreter, FrameHooksPlayADroppedFileAndEndAfterTheUnload) {
    InterpreterGame g;
    g.folder.write("dropped#1.txt", "dropped");
    g.record({tag::Text});
    RuntimeHooks& hooks = g.game.hooks.runtime;
    EXPECT_FALSE(hooks.scriptLoaded());
    EXPECT_FALSE(hooks.step()); // no script: the first step ends it
    hooks.startPlay(ScanString("missing"));
    EXPECT_TRUE(hooks.scriptLoaded()); // a start script that cannot be opened is still the script
    const std::string file = platform::fromUtf8((g.folder.path() / "dropped#1.txt").string());
    // The file is loaded by the next step, which also runs its first entry. As a jump target the
    // same name would be split into a file ending in dropped and the label 1.txt.
    hooks.loadScriptFile(ScanString(file)); // named as it stands: '#' is no label here
    EXPECT_TRUE(hooks.step());              // which loads it first
    EXPECT_EQ(g.rs.reader.fileName(), file);
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"ffff dropped"});
    hooks.unloadScript();
    EXPECT_FALSE(hooks.scriptLoaded());
    EXPECT_THROW(hooks.step(), exitException); // the game is shutting down
}

TEST(Interpreter, ADroppedFileIncludesFromItsOwnFolderAndStartUpSetsTheProgramFolder) {
    InterpreterGame g;
    std::error_code ec;
    // On Linux this path is a link to the running program, so its folder is the one start-up has
    // to have set. A failed lookup is reported through ec instead of an exception.
    const auto program = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    ASSERT_FALSE(ec);
    EXPECT_EQ(script::programFolder().str(), platform::fromUtf8(program.string()));

    g.folder.write("drop/main.txt", "<INCLUDE SRC=\"part.txt\">");
    g.folder.write("drop/part.txt", "own");
    // part.txt exists in both folders with different texts, so the log tells which one was
    // included: own means the folder of main.txt was used, not the game folder.
    g.folder.write("part.txt", "game folder");
    g.record({tag::Text});
    g.game.hooks.runtime.loadScriptFile(ScanString(platform::fromUtf8((g.folder.path() / "drop/main.txt").string())));
    EXPECT_TRUE(g.game.hooks.runtime.step());
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"ffff own"});
}
