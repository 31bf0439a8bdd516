// The backlog inside a game object: every piece the message window receives is recorded,
// also while skipping without drawing; the frame's clearBacklog hook empties it.
#include "TextTestSupport.h"

#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "resource/image/PictureLoader.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "text/TextState.h"

#include <fstream>
#include <thread>

using namespace texttest;

namespace {

class BacklogGame : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        std::ofstream(folder() / "TEXTBOX.INI", std::ios::binary)
            << "[BOX0]\r\nBoxLeft=20\r\nBoxtop=400\r\nBoxWidth=760\r\nBoxHeight=180\r\n";
        game.createEvents();
        runtime::attachRuntime(game);
        graphics::attachGraphics(game);
        text::attachText(game);
        game.hooks.text.readLayoutFiles(game);
    }
    void dispatch(uint16_t code, std::string_view text) {
        runtime::runtimeState(game).dispatch.dispatch(game, code, ScanString(text));
    }
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const ScanString& e : text::textState(game).backlog.entries())
            out.push_back(e.str());
        return out;
    }

    OCGame game;
};

} // namespace

TEST_F(BacklogGame, TheMessageWindowRecordsEveryPieceAndEndEmptiesTheBacklog) {
    dispatch(script::tag::Text, "first");
    // Skipping without drawing still records what the player skips.
    game.holdSkip = 1;
    game.skipIndicatorShown = 1;
    dispatch(script::tag::Text, "second");
    game.holdSkip = 0;
    game.skipIndicatorShown = 0;
    EXPECT_EQ(entries(), (std::vector<std::string>{"first", "second"}));

    text::textState(game).backlog.setSkipNext(true);
    dispatch(script::tag::Text, "again");
    EXPECT_EQ(entries().size(), 2u);

    const std::function<void()>& clear = runtime::runtimeState(game).seams.message.clearBacklog;
    ASSERT_TRUE(clear);
    clear();
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(game.hooks.text.openBacklog);
}

TEST_F(BacklogGame, TheViewerOpensOverTheGameAndGivesTheMessageWindowBack) {
    game.holdSkip = 1; // the page end passes at once
    dispatch(script::tag::Text, "A\r\r");
    game.holdSkip = 0;
    dispatch(script::tag::Text, "B");
    text::TextState& t = text::textState(game);
    text::MessageWindow& w = t.window;
    ASSERT_TRUE(w.box(0).visible());
    game.menuMask = 0x20; // a bit the viewer also sets, set by the script
    // The page's wait cursor goes with the window while the viewer covers it.
    graphics::MaskedPicture mark;
    ASSERT_TRUE(mark.create(8, 8, 24));
    mark.fill(0xFFFFFF);
    ASSERT_TRUE(resource::image::writePicture(mark, "cur.png", resource::image::WriteFormat::Png));
    text::MessageSettings withCursors = text::messageSettings(game.startup);
    withCursors.blink1 = "cur.png";
    withCursors.blink2 = "cur.png";
    w.configure(withCursors);
    w.showWaitCursor();
    const int32_t cursorLayer = w.currentBox().textLayerId() + 1;
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    ASSERT_NE(screen.findLayer(cursorLayer), nullptr);
    EXPECT_TRUE(screen.findLayer(cursorLayer)->visible);

    auto input = [this](int32_t code) {
        ASSERT_TRUE(game.playerWaits.waitUntilWaiting(3000));
        game.inputCode = code;
        game.inputEvent.set();
    };
    // The script thread's part: the frame's hook, as the click wait calls it.
    std::thread script([this] { game.hooks.text.openBacklog(); });
    ASSERT_TRUE(game.playerWaits.waitUntilWaiting(3000));
    EXPECT_TRUE(t.recollectionOpen());
    EXPECT_FALSE(w.box(0).visible());
    EXPECT_EQ(game.menuMask, 0x20u | text::ViewerMenuMask);
    EXPECT_FALSE(screen.findLayer(cursorLayer)->visible);
    ASSERT_NE(screen.findLayer(text::ViewerTextLayer), nullptr);
    EXPECT_TRUE(screen.findLayer(text::ViewerTextLayer)->visible);
    // Space leaves the hidden message window alone while the viewer is open.
    input(32);
    ASSERT_TRUE(game.playerWaits.waitUntilWaiting(3000));
    EXPECT_FALSE(w.box(0).visible());
    input(27);
    script.join();
    EXPECT_FALSE(t.recollectionOpen());
    EXPECT_TRUE(w.box(0).visible());
    EXPECT_TRUE(screen.findLayer(cursorLayer)->visible);
    EXPECT_EQ(game.menuMask, 0x20u);
    EXPECT_EQ(screen.findLayer(text::ViewerFrameLayer), nullptr);
    EXPECT_EQ(screen.findLayer(text::ViewerTextLayer), nullptr);
}
