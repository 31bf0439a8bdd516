// The message window inside a game object: the text handlers, the frame's text hooks and
// the scene's box hooks reach the boxes; the pause between characters answers the
// player's input and the engine's quit and load requests.
#include "TextTestSupport.h"

#include "base/OCException.h"
#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "text/CharSet.h"
#include "text/TextState.h"

#include <fstream>

using namespace texttest;

namespace {

class GameHost : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        std::ofstream(folder() / "TEXTBOX.INI", std::ios::binary)
            << "[BOX0]\r\nBoxLeft=20\r\nBoxtop=400\r\nBoxWidth=760\r\nBoxHeight=180\r\n"
               "MarginLeft=30\r\nMarginTop=10\r\nMarginRight=40\r\nMarginBottom=20\r\n"
               "[BOX1]\r\nBoxLeft=20\r\nBoxtop=20\r\nBoxWidth=400\r\nBoxHeight=100\r\n"
               "[BOX2]\r\nBoxLeft=0\r\nBoxtop=0\r\nBoxWidth=230\r\nBoxHeight=400\r\n";
        game.createEvents();
        runtime::attachRuntime(game);
        graphics::attachGraphics(game);
        text::attachText(game);
        game.hooks.text.readLayoutFiles(game);
    }
    void dispatch(uint16_t code, std::string_view utf8) {
        runtime::runtimeState(game).dispatch.dispatch(game, code, ScanString(cp(utf8)));
    }
    text::MessageWindow& window() { return text::textState(game).window; }

    OCGame game;
};

TEST_F(GameHost, TextAndInlineTagsReachTheCurrentBoxThroughTheDispatchTable) {
    dispatch(script::tag::Text, "你好");
    dispatch(script::tag::Font, "<FONT color=\"#0000FF\">");
    dispatch(script::tag::Text, "红");
    text::MessageBox& box = window().box(0);
    EXPECT_TRUE(box.visible());
    EXPECT_TRUE(game.hooks.text.messageWindowShown());
    ASSERT_EQ(box.text().placed().size(), 3u);
    EXPECT_EQ(box.text().font().colour(), 0x0000FFu);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    ASSERT_NE(screen.findLayer(text::textLayerOf(0)), nullptr);
    EXPECT_TRUE(screen.findLayer(text::textLayerOf(0))->visible);

    // The player hides and shows the window (Space in a wait); CLEAR empties it.
    game.hooks.text.hideMessageWindow();
    EXPECT_FALSE(game.hooks.text.messageWindowShown());
    EXPECT_FALSE(screen.findLayer(text::textLayerOf(0))->visible);
    game.hooks.text.showMessageWindow();
    EXPECT_TRUE(box.visible());
    game.hooks.text.clearMessageBoxes();
    EXPECT_FALSE(box.visible());
    EXPECT_TRUE(box.text().placed().empty());
}

TEST_F(GameHost, LineBreakingLooksAcrossTheEntriesOfOneMessage) {
    // The script cuts each message at its inline tags; a box 230 px wide takes nine
    // characters of 24 px, the tenth would reach the edge.
    struct Case {
        const char* script;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"一二三四五六七八「<B>九</B>」", {"一二三四五六七八", "「九」"}},
        {"一二三四五六七八九<I>。</I>", {"一二三四五六七八", "九。"}},
        {"一二三四五六七八「<WAIT time=\"1\">九", {"一二三四五六七八「", "九"}},
    };
    runtime::ScriptReader& reader = runtime::runtimeState(game).reader;
    for (const Case& c : cases) {
        window().selectBox(2);
        text::TextArea& area = window().box(2).text();
        area.clearPage();
        area.setNoStart(text::builtInNoStart());
        area.setNoEnd(text::builtInNoEnd());
        reader.withScript([&](script::LoadedScript& s) { s.setText("t.txt", cp(c.script)); });
        script::TagEntry entry;
        while (reader.nextEntry(entry)) {
            if (entry.code != script::tag::Wait)
                runtime::runtimeState(game).dispatch.dispatch(game, static_cast<uint16_t>(entry.code),
                                                              entry.text);
        }
        EXPECT_EQ(lines(area), c.lines) << c.script;
    }
}

TEST_F(GameHost, TheSceneHidesOtherBoxesAndShowsTheBoxOfAFace) {
    game.hooks.text.showMessageBox(1);
    dispatch(script::tag::Text, "字");
    EXPECT_TRUE(window().box(0).visible());
    EXPECT_TRUE(window().box(1).visible());
    EXPECT_TRUE(game.hooks.text.hideOtherMessageBoxes(1));
    EXPECT_FALSE(window().box(0).visible());
    EXPECT_TRUE(window().box(1).visible());
    EXPECT_TRUE(game.hooks.text.hideMessageBoxes());
    EXPECT_FALSE(window().box(1).visible());
    EXPECT_FALSE(game.hooks.text.hideMessageBoxes());
}

TEST_F(GameHost, ThePauseAfterACharacterAnswersThePlayer) {
    text::GameMessageHost& host = text::textState(game).host;
    struct Case {
        int32_t inputCode;
        bool finishesPage;
    };
    const Case cases[] = {{1, true}, {13, true}, {32, true}, {2, false}, {256, false}};
    for (const Case& c : cases) {
        game.inputCode = c.inputCode;
        game.inputEvent.set();
        EXPECT_EQ(host.pauseText(5000), c.finishesPage) << c.inputCode;
        EXPECT_FALSE(game.inputEvent.event()->isSet()) << c.inputCode;
    }
    EXPECT_FALSE(host.pauseText(5)); // the time passes without input

    game.loadEvent.set();
    EXPECT_THROW(host.pauseText(5000), loadException);
    game.quitEvent.set();
    EXPECT_THROW(host.pauseText(5000), exitException); // quit beats load
}

} // namespace

TEST_F(GameHost, BoxSelectsAStyleClosingEveryBoxWithOneMessageWipe) {
    struct Case {
        const char* what;
        const char* tag;
        int current;   // the current box after the tag
        bool closed;   // box 0 (with text) was hidden and emptied
        int wipes;     // message wipes asked for (of 16 steps each)
    };
    const Case cases[] = {
        {"a new style", "<BOX type=\"1\">", 1, true, 1},
        {"the current style", "<BOX type=\"0\">", 0, false, 0},
        {"a named box is not ours", "<BOX type=\"2\" name=\"x\">", 0, false, 0},
        {"no type", "<BOX>", 0, false, 0},
        {"a number outside the ten boxes", "<BOX type=\"10\">", 0, false, 0},
        {"full-width digits", "<BOX type=\"２\">", 2, true, 1},
    };
    // The wipes asked of the scene, and with how many steps.
    std::vector<int32_t> wipes;
    runtime::runtimeState(game).seams.scene.messageWipe = [&](int32_t steps) { wipes.push_back(steps); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window().reset();
        dispatch(script::tag::Text, "字");
        ASSERT_TRUE(window().box(0).visible());
        wipes.clear();
        dispatch(script::tag::Box, c.tag);
        EXPECT_EQ(window().current(), c.current);
        EXPECT_EQ(window().box(0).visible(), !c.closed);
        EXPECT_EQ(window().box(0).text().pageText().empty(), c.closed);
        EXPECT_EQ(wipes, std::vector<int32_t>(static_cast<size_t>(c.wipes), 16));
        // Text goes on in the current box.
        dispatch(script::tag::Text, "後");
        EXPECT_TRUE(window().box(c.current).visible());
    }
}
