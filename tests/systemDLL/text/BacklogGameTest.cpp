// The backlog inside a game object: every piece the message window receives is recorded,
// also while skipping without drawing; the frame's clearBacklog hook empties it.
#include "TextTestSupport.h"

#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "text/TextState.h"

#include <fstream>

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

    ASSERT_TRUE(game.hooks.text.clearBacklog);
    game.hooks.text.clearBacklog();
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(game.hooks.text.openBacklog);
}
