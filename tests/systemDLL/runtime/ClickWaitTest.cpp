// The click wait on a started game, driven through the window-thread handlers while the
// script thread waits; the seams of the message window, the scene, the choice items and
// the sound record what the wait asks of them.
#include "RuntimeTestSupport.h"

#include "runtime/ClickWait.h"
#include "runtime/ControlTags.h"

#include <gtest/gtest.h>

#include <map>

using frametest::FakeButton;
using frametest::GameHarness;
using platform::MouseButton;
using runtimetest::Log;

namespace {

// A game whose seams write a line to the log instead of drawing or playing, so a test can compare
// the exact order of calls. The lambdas hold this, so the object has to stay where it was built.
// Settings and game fields are set first, then start() runs the script thread, and waiting() has
// to succeed before a test sends input.
class ClickWaitGame {
public:
    ClickWaitGame() {
        runtime::RuntimeSeams& s = rs.seams;
        s.message.showWaitCursor = [this] { log.add("show cursor"); };
        s.message.hideWaitCursor = [this] { log.add("hide cursor"); };
        s.message.installCursorTicker = [this] { log.add("install ticker"); };
        s.message.removeCursorTicker = [this] { log.add("remove ticker"); };
        s.message.presentBoxFrame = [this] { log.add("box frame"); };
        s.message.showTermText = [this](const ScanString& t) { log.add("term " + runtimetest::utf8(t)); };
        s.message.hideTermBox = [this] { log.add("hide term"); };
        s.message.setLinksEnabled = [this](bool on) { log.add(on ? "links on" : "links off"); };
        s.scene.present = [this] { log.add("present"); };
        s.scene.messageWipe = [this](int32_t steps) { log.add("wipe " + std::to_string(steps)); };
        s.sound.stopVoice = [this] { log.add("stop voice"); };
        // Runs each time the wait offers its items, so a repeated "offer" line in the log means
        // that the buttons were registered again.
        s.choices.registerButtons = [this](SelectionObject& selection) {
            for (FakeButton* b : items)
                selection.buttons.push_back(b);
            log.add("offer " + std::to_string(items.size()));
        };
        // A button without an entry in targets gets a default target, which the wait treats as a
        // plain click with result 0.
        s.choices.targetOf = [this](const SelectionButton& b) {
            auto it = targets.find(&b);
            return it == targets.end() ? runtime::PickTarget{} : it->second;
        };
        h.game().hooks.text.openBacklog = [this] { log.add("backlog"); };
    }

    // A player setting as the game reads it at start-up.
    void setting(std::string_view name, uint32_t value) {
        auto key = h.settings.store().openKey("frametest", platform::KeyOpen::Create);
        ASSERT_TRUE(key && key->setDword(name, value));
    }
    // Starts the game; its script thread runs `waits` click waits, then idles.
    bool start(int32_t limit = runtime::NoTimeLimit, int waits = 1) {
        // The counter is shared because the lambda runs on the script thread after start() has
        // returned, when a local variable would be gone.
        auto left = std::make_shared<int>(waits);
        return h.start([this, limit, left](OCGame& g) {
            if (*left == 0) {
                // With all waits done the thread sleeps here until the quit, so no further result
                // is pushed.
                g.quitEvent.event()->wait();
                return false;
            }
            --*left;
            // The result is pushed only when clickWait returns. Tests use this both ways:
            // nextResult() waits for the value, and noResultWithin() shows that the wait is still
            // on.
            h.push(runtime::clickWait(g, limit));
            return true;
        });
    }
    // The one item on screen, picked at (10, 10) for the target.
    void offer(FakeButton& item, int32_t kind, std::string_view href) {
        // Kind 0 is carried out as a jump to href and kind 1 opens href as an explanation. The
        // item is kept by address, in the list and as the key of targets, so it must stay in place
        // while the wait can offer it.
        items = {&item};
        targets[&item] = {kind, ScanString(href)};
    }
    bool waiting() { return h.waitForPlayerIn("click"); }
    // The default point (500, 500) lies outside the item rectangles used in these tests, which end
    // at x = 100, so it counts as a click on nothing.
    void click(int32_t x = 500, int32_t y = 500) { h.app.onButtonDown(MouseButton::Left, x, y); }

    GameHarness h;
    // Must stay declared after h, because members are initialized in the order of declaration and
    // this one calls h.game().
    runtime::RuntimeState& rs = runtime::runtimeState(h.game());
    Log log;
    std::vector<FakeButton*> items;
    std::map<const SelectionButton*, runtime::PickTarget> targets;
};

} // namespace

TEST(ClickWait, ShowsTheCursorOffersTheItemsAndLeavesNothingBehind) {
    ClickWaitGame g;
    FakeButton item{7, 0, {0, 0, 100, 50}};
    g.items = {&item};
    g.setting("HitretWait", 0);
    // Set beforehand so that the final check for 0 shows the wait itself cleared it.
    g.h.game().voiceWaitArmed = 1;
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.waiting());
    // take() also empties the log, so the next comparison sees just the calls that follow the
    // click.
    EXPECT_EQ(g.log.take(),
              (std::vector<std::string>{"show cursor", "install ticker", "offer 1", "box frame", "present"}));
    EXPECT_EQ(g.h.game().selection.wheelResultAway, selection::Backlog); // LogWheel is on by default
    g.click(10, 10);                                                    // the item: no target, a plain click
    EXPECT_EQ(g.h.nextResult(), 0);
    EXPECT_EQ(item.presses, 1);
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{"stop voice", "remove ticker", "hide cursor", "present"}));
    OCGame& game = g.h.game();
    // The selection belongs to the game and outlives the wait. A button pointer or wheel result
    // left in it would reach whatever waits next, so the list must be empty and the numbers back
    // at -1.
    EXPECT_TRUE(game.selection.buttons.empty());
    EXPECT_EQ(game.selection.highlighted, -1);
    EXPECT_EQ(game.selection.wheelResultToward, -1);
    EXPECT_EQ(game.selection.wheelResultAway, -1);
    EXPECT_EQ(game.voiceWaitArmed, 0);
}

TEST(ClickWait, WhatEndsTheWaitAndWhatWaitsOn) {
    using Act = std::function<void(ClickWaitGame&)>;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint32_t>> settings;
        bool autoAdvance;
        int32_t limit;
        Act act;           // after the wait has begun
        bool waitsOn;      // the act leaves the wait running (a click then ends it)
        int backlogs = 0;  // recollection viewers opened
        bool endsByItself = false; // a timer ends the wait: it may be over before it is seen
    };
    auto key = [](uint32_t k) { return [k](ClickWaitGame& g) { g.h.app.onKeyDown(k); }; };
    auto nothing = [](ClickWaitGame&) {};
    // A limit of -1 stands for no time limit. In the last three rows TimeOut or the limit decides:
    // 30 ends the wait by the timer, auto-advance ends it only with AutoHitret on, and without it
    // the wait stays until the click.
    const Case cases[] = {
        {"a click", {}, false, -1, [](ClickWaitGame& g) { g.click(); }, false},
        {"Enter", {}, false, -1, key(13), false},
        {"Shift starts hold-skip and ends the wait", {}, false, -1, key(16), false},
        {"Escape waits on", {}, false, -1, key(27), true},
        {"wheel away opens the backlog with LogWheel", {{"LogWheel", 1}}, false, -1,
         [](ClickWaitGame& g) { g.h.app.onWheel(120); }, true, 1},
        {"wheel away goes on without LogWheel", {{"LogWheel", 0}}, false, -1,
         [](ClickWaitGame& g) { g.h.app.onWheel(120); }, false},
        {"the time limit", {}, false, 30, nothing, false, 0, true},
        {"auto-advance with AutoHitret: TimeOut 0 is 100 ms", {{"AutoHitret", 1}, {"TimeOut", 0}}, true, -1,
         nothing, false, 0, true},
        {"auto-advance without AutoHitret waits for the player", {{"AutoHitret", 0}, {"TimeOut", 0}}, true, -1,
         nothing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickWaitGame g;
        for (const auto& [name, value] : c.settings)
            g.setting(name, value);
        g.h.game().autoAdvance = c.autoAdvance ? 1 : 0;
        ASSERT_TRUE(g.start(c.limit));
        if (!c.endsByItself) {
            ASSERT_TRUE(g.waiting());
        }
        c.act(g);
        if (c.waitsOn) {
            // 250 ms is longer than the 100 ms that auto-advance takes with TimeOut 0, so a timer
            // that ran against the setting would be noticed here.
            EXPECT_TRUE(g.h.noResultWithin(250));
            // After Escape or the backlog the script thread must be back in its wait before the
            // click is sent, or the click could come too early to end it.
            ASSERT_TRUE(g.waiting());
            g.click();
        }
        // The result is 0 for every row, whether the player, a key or a timer ended the wait, so a
        // caller cannot tell them apart by it.
        EXPECT_EQ(g.h.nextResult(), 0);
        EXPECT_EQ(g.log.count("backlog"), c.backlogs);
    }
}

TEST(ClickWait, InSkipModeAnswersAtOnce) {
    ClickWaitGame g;
    g.h.game().holdSkip = 1;
    ASSERT_TRUE(g.start());
    EXPECT_EQ(g.h.nextResult(), 0);
    // With skip on, no cursor is shown, no items are offered and no voice is stopped; the picture
    // is presented once and the wait returns.
    EXPECT_EQ(g.log.take(), std::vector<std::string>{"present"});
}

TEST(ClickWait, APickedJumpChoiceIsCarriedOut) {
    ClickWaitGame g;
    // The marker's tag begins right after the "a", at offset 1, and that is the reader position
    // expected after the jump.
    g.h.folder.write("script/next.txt", "a<MARKER name=\"here\">b");
    FakeButton choice{3, 0, {0, 0, 100, 50}};
    g.offer(choice, 0, "next#here");
    runtimetest::Reports reports;
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.waiting());
    g.click(10, 10);
    // A jump that was carried out gives 1, where a plain click gives 0.
    EXPECT_EQ(g.h.nextResult(), 1);
    EXPECT_EQ(g.rs.reader.fileName(), "script\\next.*");
    EXPECT_EQ(g.rs.reader.position(), 1u);
    // The report doubles the backslash of the file name, while the reader's own name above has a
    // single one.
    EXPECT_EQ(reports.take("title"), std::vector<std::string>{"script\\\\next.*[here]"});
    EXPECT_EQ(g.log.take().back(), "present");
}

TEST(ClickWait, ATermLinkOpensItsExplanationUntilTheNextClick) {
    ClickWaitGame g;
    g.h.folder.write("script/terms/star.txt", "A star.\nIt shines."); // CR LF on disk
    FakeButton link{70, 0, {0, 0, 100, 30}};
    g.offer(link, 1, "terms\\star");
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.waiting());
    g.log.take();
    g.click(10, 10);
    // The script thread acts on the click, so the log is read only after it waits again and 50 ms
    // have passed without a result.
    ASSERT_TRUE(g.waiting());
    EXPECT_TRUE(g.h.noResultWithin(50));
    // The line break of the file reaches the term box as a single CR. The ticker stops before the
    // box opens, and links are switched off before the items are offered again, so the explanation
    // cannot lead to another one.
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{"remove ticker", "term A star.\rIt shines.", "links off",
                                                      "offer 1", "wipe 8"}));
    g.click(); // anywhere: the explanation goes, the page waits again
    ASSERT_TRUE(g.waiting());
    EXPECT_TRUE(g.h.noResultWithin(50));
    // The steps of the opening are undone, and the ticker comes back last, after the wipe. The
    // cursor was not hidden in between, so "show cursor" does not appear a second time.
    EXPECT_EQ(g.log.take(),
              (std::vector<std::string>{"hide term", "links on", "offer 1", "wipe 8", "install ticker"}));
    g.click();
    EXPECT_EQ(g.h.nextResult(), 0);
}

TEST(ClickWait, ATermLinkToAMissingFileShowsNothingAndThePageWaitsOn) {
    ClickWaitGame g;
    FakeButton link{70, 0, {0, 0, 100, 30}};
    g.offer(link, 1, "terms\\none");
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.waiting());
    g.log.take();
    g.click(10, 10);
    ASSERT_TRUE(g.waiting());
    EXPECT_TRUE(g.h.noResultWithin(50));
    // Offered again, no term box, the cursor ticker untouched.
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{"offer 1"}));
    // The page was not ended by the failed link, so it takes this second click, away from the
    // link, to get the result 0.
    g.click();
    EXPECT_EQ(g.h.nextResult(), 0);
}

TEST(ClickWait, AQuitDuringTheWaitLeavesNoButtonsAndNoTicker) {
    ClickWaitGame g;
    g.h.folder.write("script/terms/star.txt", "A star.");
    FakeButton link{70, 0, {0, 0, 100, 30}};
    g.offer(link, 1, "terms\\star");
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.waiting());
    g.click(10, 10); // the term box is open when the quit comes
    ASSERT_TRUE(g.waiting());
    // Drops the lines from opening the page and the term box, so the comparison below holds the
    // clean-up alone.
    g.log.take();
    g.h.game().signalQuit();
    // The script thread must have ended before the log and the selection are examined, since it is
    // the one that cleans up.
    ASSERT_TRUE(g.h.game().stopThread(3000));
    // Had clickWait returned normally, its value would have been pushed. The empty queue shows
    // that a quit leaves it another way, and the log shows that the clean-up still runs.
    EXPECT_TRUE(g.h.noResultWithin(0));
    // The term box is closed first and the wait's own cursor after it. Unlike an end by click,
    // there is no "stop voice" and no "present".
    EXPECT_EQ(g.log.take(), (std::vector<std::string>{"hide term", "links on", "remove ticker", "hide cursor"}));
    EXPECT_TRUE(g.h.game().selection.buttons.empty());
}

TEST(GenericWait, WaitTagLimitsFlagsAndWhatEndsIt) {
    using Act = std::function<void(ClickWaitGame&)>;
    struct Case {
        const char* what;
        const char* tag;
        bool skipping;
        Act act;              // after the wait has begun (null: nothing)
        bool waitsOn;         // the act leaves the wait running (a click then ends it)
        bool endsByItself;    // a timer ends it: it may be over before it is seen
        int pageChanges;      // the pending page change finished when the wait ended
    };
    auto key = [](uint32_t k) { return [k](ClickWaitGame& g) { g.h.app.onKeyDown(k); }; };
    auto click = [](ClickWaitGame& g) { g.click(); };
    // A time that is empty or not a number must not be taken as 0, which is why those rows press
    // Escape and still expect the wait to run. Only keyskip="false" finishes the pending page
    // change when the click comes; the plain tag leaves it alone.
    const Case cases[] = {
        {"a time limit", R"(<WAIT time="30">)", false, nullptr, false, true, 0},
        {"no limit: a click ends it", "<WAIT>", false, click, false, false, 0},
        {"a time that is no number is no limit", R"(<WAIT time="soon">)", false, key(27), true, false, 0},
        {"Escape waits on", R"(<WAIT time="">)", false, key(27), true, false, 0},
        {"without key skip a click ends it and finishes the page", R"(<WAIT keyskip="false">)", false, click, false,
         false, 1},
        {"skip mode returns at once", "<WAIT>", true, nullptr, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickWaitGame g;
        int pageChanges = 0;
        g.rs.seams.message.finishPageChange = [&pageChanges] { ++pageChanges; };
        g.h.game().holdSkip = c.skipping ? 1 : 0;
        // The tag is copied into the lambda because the script thread uses it later. The callback
        // runs one waitTag, pushes 0 to report that it returned, and sleeps until the quit, so
        // each case yields a single result.
        ASSERT_TRUE(g.h.start([&g, tag = std::string(c.tag)](OCGame& game) {
            if (g.h.game().quitEvent.isSet())
                return false;
            runtime::waitTag(game, ScanString(tag));
            g.h.push(0);
            game.quitEvent.event()->wait();
            return false;
        }));
        if (!c.endsByItself) {
            // This wait goes by the name "wait", not "click", so the fixture's waiting() cannot be
            // used here.
            ASSERT_TRUE(g.h.waitForPlayerIn("wait"));
        }
        // Rows without an act hold an empty std::function, and calling that would throw.
        if (c.act)
            c.act(g);
        if (c.waitsOn) {
            EXPECT_TRUE(g.h.noResultWithin(250));
            ASSERT_TRUE(g.h.waitForPlayerIn("wait"));
            g.click();
        }
        EXPECT_EQ(g.h.nextResult(), 0);
        EXPECT_EQ(pageChanges, c.pageChanges);
    }
}
