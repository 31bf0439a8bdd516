// The choice menu without a wait: what CHOICE collects (positions, conditions, the limit,
// disabled looks, sounds and records), the discard of an earlier menu's item, the seams of
// the click wait, the cursor ticker, the scene's hook and END's close.
#include "ChoiceMenuTestSupport.h"

#include "runtime/ControlTags.h"
#include "systemDLL/frame/FrameHarness.h"

#include <gtest/gtest.h>

using choicetest::Lines;
using choicetest::MenuParts;

namespace {

// A game with its runtime, outside any thread, and the player's settings put back.
class ChoiceTags : public ::testing::Test {
protected:
    // The debug mode lives in the shared player settings, so a value left by one test would reach
    // the next. The parts were built on the game by reference and go first, while the game still
    // exists.
    void TearDown() override {
        playerSettings().debugMode = 0;
        parts.reset();
    }
    MenuParts& menu() { return *parts; }

    OCGame game;
    // Declared after the game because its initializer uses it: members are built in the order of
    // declaration.
    std::unique_ptr<MenuParts> parts = std::make_unique<MenuParts>(game);
};

} // namespace

// Each case runs its tags through a new menu and compares what was made with what is pending. A
// position is the count of choices accepted so far, so a tag that fails its condition leaves the
// next one the same position.
TEST_F(ChoiceTags, CollectUpToFiveChoicesInTheOrderOfTheirTags) {
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        // The expected creation calls, in order. There can be more of them than pending choices,
        // because a picture of an unsupported type is requested before it is dropped.
        Lines makes;
        // How many choices are accepted; the test also expects exactly this many items.
        int32_t pending;
    };
    const std::vector<std::string> six(6, "<CHOICE text=\"t\" href=\"x\">");
    const std::vector<std::string> thousand(1000, "<CHOICE text=\"t\" href=\"x\">");
    // A missing coordinate depends on the position k: x becomes 10 + k and y becomes 500 + k.
    // Button b at position 1 gives only y=9 and lands at 11 9. The picture of type 5 fails at
    // position 1, so p9 is made at the same 11 501 and p17 follows at 12 502.
    const Case cases[] = {
        {"six offer five", six, {"text 0 t", "text 1 t", "text 2 t", "text 3 t", "text 4 t"}, 5},
        {"a thousand offer five", thousand, {"text 0 t", "text 1 t", "text 2 t", "text 3 t", "text 4 t"}, 5},
        {"a false condition leaves no gap",
         {"<CHOICE text=\"a\" operator=\"n=1\">", "<CHOICE text=\"b\" operator=\"n=0\">", "<CHOICE text=\"c\">"},
         {"text 0 b", "text 1 c"},
         2},
        {"a text with x or y is a button at the other's CHOICE.INI place",
         {"<CHOICE text=\"a\" x=\"7\">", "<CHOICE text=\"b\" y=\"9\">", "<CHOICE text=\"c\" x=\"1\" y=\"2\">"},
         {"button a 7 500", "button b 11 9", "button c 1 2"},
         3},
        {"pictures of the seven types; another type adds nothing and takes no place",
         {"<CHOICE file=\"p0\" x=\"1\" y=\"2\">", "<CHOICE file=\"p5\" type=\"5\">", "<CHOICE file=\"p9\" type=\"9\">",
          "<CHOICE file=\"p17\" type=\"17\" disable=\"n=0\">", "<CHOICE file=\"p10\" type=\"10\" x=\"3\">",
          "<CHOICE file=\"p3\" type=\"3\">"},
         {"picture 0 p0 1 2 OFF", "picture 5 p5 11 501 OFF", "picture 9 p9 11 501 OFF", "picture 17 p17 12 502 ON",
          "picture 10 p10 3 503 OFF", "picture 3 p3 14 504 OFF"},
         5},
        {"text comes before file; neither adds nothing", {"<CHOICE text=\"a\" file=\"p\">", "<CHOICE href=\"x\">"},
         {"text 0 a"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case starts the pending count at zero; otherwise the limit of five
        // would be used up by earlier cases.
        OCGame g;
        MenuParts m(g);
        // With n at 0, the condition n=1 drops a choice and n=0 keeps it.
        m.rs.variables.set("n", "0", script::Scope::Work);
        for (const std::string& tag : c.tags)
            m.choice(tag);
        EXPECT_EQ(m.makes, c.makes);
        EXPECT_EQ(m.menu.pendingCount(), c.pending);
        EXPECT_EQ(m.menu.items().size(), static_cast<size_t>(c.pending));
        for (int32_t k = 0; k < c.pending; ++k) {
            ASSERT_NE(m.item(k), nullptr);
            // Values 1 to 5: the layers 502, 504, ... of the picture items.
            EXPECT_EQ(m.item(k)->value, k + 1);
            EXPECT_EQ(m.item(k)->index, k);
            // Layers go up in steps of two from 502, so position 4 is on layer 510.
            EXPECT_EQ(m.item(k)->layerId(), 502 + 2 * k);
            EXPECT_EQ(m.item(k)->selection(), &g.selection);
        }
    }
}

// Every case runs with n at 1, so disable="n=1" holds and disable="n=2" does not. The same target
// and sounds are added to each tag, which shows that they are stored for every kind of choice,
// enabled or not.
TEST_F(ChoiceTags, DisableSoundsAndTargetsOfEachKind) {
    struct Case {
        const char* tag;
        bool debugging;
        bool enabled;
    };
    const Case cases[] = {
        {"<CHOICE text=\"a\" disable=\"TRUE\">", false, false},
        {"<CHOICE text=\"a\" disable=\"true\">", false, false},
        {"<CHOICE text=\"a\" disable=\"n=1\">", false, false},
        {"<CHOICE text=\"a\" disable=\"n=2\">", false, true},
        {"<CHOICE text=\"a\" disable=\"n=1\">", true, false}, // text choices: the debugger changes nothing
        {"<CHOICE text=\"a\" x=\"1\" disable=\"n=1\">", false, false},
        {"<CHOICE text=\"a\" x=\"1\" disable=\"n=2\">", false, true},
        {"<CHOICE file=\"p\" disable=\"n=1\">", false, false},
        {"<CHOICE file=\"p\" disable=\"n=1\">", true, true}, // while debugging every picture can be picked
        {"<CHOICE file=\"p\" type=\"17\" disable=\"n=1\">", false, true}, // the toggle starts on instead
        {"<CHOICE file=\"p\" type=\"3\">", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + std::string(c.debugging ? " debugging" : ""));
        OCGame g;
        MenuParts m(g);
        // The hook answers the same in all cases, so the debug mode alone decides whether a case
        // counts as debugging.
        g.hooks.dialogs.debuggerLoaded = [] { return true; };
        playerSettings().debugMode = c.debugging ? 1 : 0;
        m.rs.variables.set("n", "1", script::Scope::Work);
        std::string tag = c.tag;
        // Inserts before the last character, the closing bracket, so the added attributes end up
        // inside the tag.
        tag.insert(tag.size() - 1, " href=\"file#label\" onse=\"on.ogg\" pushse=\"push.ogg\"");
        m.choice(tag);
        ASSERT_NE(m.item(0), nullptr);
        EXPECT_EQ(m.item(0)->enabled, c.enabled);
        EXPECT_EQ(m.item(0)->hoverSound, "on.ogg");
        EXPECT_EQ(m.item(0)->clickSound, "push.ogg");
        EXPECT_EQ(m.item(0)->href, "file#label");
        EXPECT_EQ(m.menu.targetOf(*m.item(0)).kind, text::JumpTarget);
        EXPECT_EQ(m.menu.targetOf(*m.item(0)).href, "file#label");
        // attach saw the disabled look
        EXPECT_EQ(m.host.log.back(), "attach " + m.item(0)->name + " 1 502");
    }
}

// Records are filled by position. The picture takes position 2 as a choice, yet its record must
// still equal a default one.
TEST_F(ChoiceTags, OnlyTextChoicesFillTheirRecord) {
    MenuParts& m = menu();
    m.rs.variables.set("n", "1", script::Scope::Work);
    m.choice("<CHOICE text=\"go\" href=\"a#b\" operator=\"n=1\" disable=\"n=1\" pushse=\"p\" onse=\"o\">");
    m.choice("<CHOICE text=\"stay\" href=\"c\">");
    m.choice("<CHOICE file=\"pic\" href=\"d\">");
    const text::ChoiceRecords& r = m.menu.records();
    // The fourth value is 1 for the disabled choice and 0 for the enabled one below. Attributes
    // that are not given leave empty texts.
    EXPECT_EQ(r[0], (text::ChoiceRecord{"a#b", "go", "n=1", 1, 0xFFFF, "p", "o"}));
    EXPECT_EQ(r[1], (text::ChoiceRecord{"c", "stay", "", 0, 0xFFFF, "", ""}));
    EXPECT_EQ(r[2], text::ChoiceRecord{});
    EXPECT_EQ(r[2].kind, 0);
}

// Skip mode must end before the condition can drop the choice: the operator here is 0, so nothing
// becomes pending, but both skip fields are cleared and the interruption is recorded.
TEST_F(ChoiceTags, AChoiceInSkipModeEndsItAndRemembersThat) {
    MenuParts& m = menu();
    game.holdSkip = 1;
    game.skipIndicatorShown = 1;
    m.choice("<CHOICE text=\"a\" operator=\"0\">"); // even one that is not added
    EXPECT_EQ(game.holdSkip, 0);
    EXPECT_EQ(game.skipIndicatorShown, 0);
    EXPECT_EQ(m.rs.skipInterrupted, 1);
    EXPECT_EQ(m.menu.pendingCount(), 0);
    EXPECT_EQ(m.logFrom(""), Lines{"transition fade 7"});
}

// Items can outlive their pending count. With the count back at 0, the next choice takes position
// 0 and replaces only the item there; old1 stays until something takes position 1.
TEST_F(ChoiceTags, AnEarlierMenusItemGivesWayToTheChoiceAtItsPosition) {
    MenuParts& m = menu();
    m.choice("<CHOICE text=\"old0\">");
    m.choice("<CHOICE text=\"old1\">");
    m.menu.showMenu();
    m.rs.pendingChoices = 0; // as SELECT leaves them: on screen, no longer pending
    m.host.log.clear();
    m.choice("<CHOICE text=\"new0\">");
    // The old item is released before the new one is attached, so the two never share layer 502.
    EXPECT_EQ(m.host.log, (Lines{"release old0", "attach new0 1 502"}));
    ASSERT_EQ(m.menu.items().size(), 2u);
    EXPECT_EQ(m.item(0)->name, "new0");
    EXPECT_EQ(m.item(1)->name, "old1");
    // The click wait is offered what is shown: the old item at position 1, not yet the new one.
    SelectionObject selection;
    m.menu.registerButtons(selection);
    ASSERT_EQ(selection.buttons.size(), 1u);
    EXPECT_EQ(selection.buttons[0], m.item(1));
}

// Of four shown items, c is left out because it is disabled and d because it is marked for
// discard, so two buttons remain.
TEST_F(ChoiceTags, TheClickWaitIsOfferedWhatCanBePickedWithTheItemUnderTheCursor) {
    MenuParts& m = menu();
    m.choice("<CHOICE text=\"a\">");
    m.choice("<CHOICE text=\"b\">");
    m.choice("<CHOICE text=\"c\" disable=\"TRUE\">");
    m.choice("<CHOICE text=\"d\">");
    m.menu.showMenu();
    m.item(3)->discard = true;
    // The cursor is placed five pixels below the top edge of the text at position 1, so b must be
    // highlighted at registration, without any mouse movement.
    game.mouseX = 150;
    game.mouseY = choicetest::textChoiceRect(1).top + 5;
    SelectionObject selection;
    m.menu.registerButtons(selection);
    ASSERT_EQ(selection.buttons.size(), 2u);
    EXPECT_EQ(selection.buttons[0], m.item(0));
    EXPECT_EQ(selection.buttons[1], m.item(1));
    // This is b's index, 1, not its value, which is 2.
    EXPECT_EQ(selection.highlighted, 1);
    EXPECT_EQ(m.item(1)->highlights, 1);
    EXPECT_EQ(m.item(0)->highlights, 0);
    // A button that is not one of the menu's items gets kind -1, so the caller can tell it from a
    // choice.
    frametest::FakeButton foreign{9, 0, {0, 0, 10, 10}};
    EXPECT_EQ(m.menu.targetOf(foreign).kind, -1);
}

TEST_F(ChoiceTags, TheCursorTickerAdvancesBothMarksEveryThirdTick) {
    OCGame g;
    MenuParts m(g, choicetest::choiceLayout({}, "data\\cursor.png"));
    // Eight frames of 12 x 10.
    graphics::MaskedPicture strip;
    // Eight frames share the width: 96 / 8 gives the 12 pixels checked below.
    ASSERT_TRUE(strip.create(96, 10, 24));
    frametest::TempGameFolder folder;
    // The picture must be on disk before the menu is shown, since the frame size is expected right
    // after that.
    ASSERT_TRUE(resource::image::writePicture(strip, "data\\cursor.png", resource::image::WriteFormat::Png));
    m.choice("<CHOICE text=\"a\">");
    m.menu.showMenu();
    EXPECT_EQ(m.menu.env.cursorWidth, 12);
    EXPECT_EQ(m.menu.env.cursorHeight, 10);
    ASSERT_TRUE(m.host.tickers.count(1));
    ASSERT_EQ(m.host.layers.at(268).frames, 8);
    ASSERT_EQ(m.host.layers.at(269).frames, 8);
    const std::function<bool()> tick = m.host.tickers.at(1);
    std::vector<int32_t> frames;
    int changed = 0;
    for (int t = 1; t <= 27; ++t) {
        // The ticker returns true only when it moved the marks on, so the sum counts the frame
        // changes.
        changed += tick();
        if (t % 3 == 0)
            frames.push_back(m.host.layers.at(268).frame);
        // Checked on every tick, not just every third, so the two marks may not drift apart even
        // briefly.
        EXPECT_EQ(m.host.layers.at(269).frame, m.host.layers.at(268).frame);
    }
    // 27 ticks at one change per three make 9. With eight frames, tick 21 shows frame 7, tick 24
    // wraps to 0 and tick 27 shows 1.
    EXPECT_EQ(changed, 9);
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(ChoiceTags, AfterASceneTheCursorMarksComeBackWhenTheyWereShown) {
    OCGame g;
    MenuParts m(g, choicetest::choiceLayout("data\\back.png", "data\\cursor.png"));
    frametest::TempGameFolder folder;
    graphics::MaskedPicture picture;
    ASSERT_TRUE(picture.create(80, 10, 24));
    ASSERT_TRUE(resource::image::writePicture(picture, "data\\cursor.png", resource::image::WriteFormat::Png));
    ASSERT_TRUE(resource::image::writePicture(picture, "data\\back.png", resource::image::WriteFormat::Png));
    m.choice("<CHOICE text=\"a\">");
    m.menu.showMenu();
    // The hook is told whether the marks were visible, because the scene has already hidden them
    // when it runs. The button ticker is started again either way.
    for (bool wereVisible : {true, false}) {
        SCOPED_TRACE(wereVisible);
        m.host.hideLayer(268, false); // what applyScene does
        m.host.hideLayer(269, false);
        // Hiding the layers is preparation; clearing the log leaves only what the hook itself
        // does.
        m.host.log.clear();
        g.hooks.text.sceneApplied(wereVisible);
        EXPECT_EQ(m.host.log, (wereVisible ? Lines{"show 268", "show 269", "button ticker"} : Lines{"button ticker"}));
    }

    // After a load, the background is shown again while choices are pending, not otherwise.
    m.host.removeLayer(267);
    m.host.log.clear();
    g.hooks.text.showChoiceBackground();
    EXPECT_EQ(m.logFrom(""), Lines{"show 267"});
    const texttest::Layer& back = m.host.layers.at(267);
    // The layer was removed entirely, so its place and opacity have to be set anew, not just its
    // visibility.
    EXPECT_EQ(back.left, 40);
    EXPECT_EQ(back.top, 30);
    EXPECT_EQ(back.opacity, 80);
    m.rs.pendingChoices = 0;
    m.host.removeLayer(267);
    m.host.log.clear();
    g.hooks.text.showChoiceBackground();
    EXPECT_TRUE(m.host.log.empty());

    // END: the items, the pending choices, the ticker and the three layers go.
    m.rs.pendingChoices = 1;
    m.host.log.clear();
    runtime::closeChoices(g);
    // Layer 267 is already gone here, yet its removal is still expected: the close removes all
    // three layers without checking which exist. The ticker stops first, before the item and the
    // mark layers it moves are taken away.
    EXPECT_EQ(m.host.log, (Lines{"no ticker 1", "release a", "remove 267", "remove 268", "remove 269"}));
    EXPECT_EQ(m.rs.pendingChoices, 0);
    EXPECT_TRUE(m.menu.items().empty());
    EXPECT_EQ(m.menu.itemAt(0), nullptr);
    EXPECT_EQ(m.menu.env.cursorWidth, 0);
}

// The count is held between 1 and the picture width, so a frame is at least one pixel wide: 500
// frames on 80 pixels become 80. For a width of 0 the lower bound wins and gives 1, which keeps
// the count usable as a divisor.
TEST(ChoiceCursor, FramesAreClampedToThePictureWidth) {
    struct Case {
        int32_t count;
        int32_t width;
        int32_t frames;
    };
    const Case cases[] = {{4, 80, 4}, {0, 80, 1}, {-3, 80, 1}, {500, 80, 80}, {4, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(text::clampedCursorFrames(c.count, c.width), c.frames) << c.count << " " << c.width;
}
