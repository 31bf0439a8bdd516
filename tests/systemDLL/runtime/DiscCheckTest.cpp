// DISC and the disc check: a marker file that opens means the disc is there; otherwise the
// player is asked with Retry and Cancel until it opens or the game quits.
#include "RuntimeTestSupport.h"

#include "base/OCException.h"
#include "platform/MessageBox.h"
#include "runtime/DiscCheck.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace runtimetest;

namespace {

// Runs the DISC tag and the direct disc check against marker files in the game's folder, with
// prepared answers in the player's place. touch creates a marker and disc sends the tag straight
// to the dispatch table, without a script. The outcome shows in the boxes asked for, in an
// exitException and in the current disc name. The game name set here begins the marker's file
// name, and the title appears in the question.
struct DiscGame : InterpreterGame {
    DiscGame() {
        game.name = std::string_view("GAME");
        game.title = platform::fromUtf8("星之庭");
    }
    void touch(const std::string& rel) const {
        const std::filesystem::path p = folder.path() / rel;
        // The row with GAME_sub/x.INI needs the folder GAME_sub before its file can be written.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << "[disc]\r\n";
    }
    void disc(std::string_view utf8Tag) {
        rs.dispatch.dispatch(game, script::tag::Disc, ScanString(platform::fromUtf8(utf8Tag)));
    }
};

} // namespace

TEST(DiscCheck, AMissingDiscIsAskedForUntilItsMarkerOpensOrThePlayerQuits) {
    struct Case {
        const char* what;
        const char* tag;
        const char* marker;      // written before the tag (host path), or null
        bool insertOnFirstBox;   // the player inserts the disc, then answers Retry
        platform::Answer answer; // the answer to every further box
        int boxes;
        bool quits;
        const char* discName;    // the current disc name afterwards (UTF-8)
    };
    // A marker is named after the game and the disc: GAME, an underscore, the disc name and .INI,
    // so disc2 gives GAME_disc2.INI and the name .. gives GAME_...INI. The last two rows create
    // just such a file and still expect the box.
    const Case cases[] = {
        {"the disc is there", "<DISC name=\"disc2\">", "GAME_disc2.INI", false, platform::Answer::Cancel, 0, false,
         "disc2"},
        {"the marker's case does not matter", "<DISC name=\"disc2\">", "game_DISC2.ini", false,
         platform::Answer::Cancel, 0, false, "disc2"},
        {"inserted after the first box, then Retry", "<DISC name=\"disc2\">", nullptr, true, platform::Answer::Cancel,
         1, false, "disc2"},
        {"Cancel quits and keeps the old disc", "<DISC name=\"disc2\">", nullptr, false, platform::Answer::Cancel, 1,
         true, ""},
        {"no name does nothing", "<DISC>", nullptr, false, platform::Answer::Cancel, 0, false, ""},
        // A name with a path in it never names a marker, even one that exists where it points.
        {"a path in the name", "<DISC name=\"sub\\x\">", "GAME_sub/x.INI", false, platform::Answer::Cancel, 1, true,
         ""},
        {"a parent folder in the name", "<DISC name=\"..\">", "GAME_...INI", false, platform::Answer::Cancel, 1, true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscGame g;
        if (c.marker)
            g.touch(c.marker);
        std::vector<platform::MessageBoxRequest> boxes;
        const platform::MessageBoxHandler previous =
            platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
                boxes.push_back(r);
                // The request is stored first, so a size of 1 means the first box. The marker has
                // to exist before Retry is returned, because the check then looks again; a second
                // box would get Cancel and fail the row.
                if (c.insertOnFirstBox && boxes.size() == 1) {
                    g.touch("GAME_disc2.INI");
                    return platform::Answer::Retry;
                }
                return c.answer;
            });
        bool quit = false;
        try {
            g.disc(c.tag);
        } catch (const exitException&) {
            quit = true;
        }
        // The handler refers to boxes and g of this pass, so the previous one goes back before an
        // ASSERT can leave the test.
        platform::setMessageBoxHandler(previous);
        EXPECT_EQ(quit, c.quits);
        ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
        for (const platform::MessageBoxRequest& box : boxes) {
            EXPECT_EQ(box.caption, "Discを入れ替えてください");
            EXPECT_EQ(box.style, platform::mb::RetryCancel | platform::mb::Topmost);
        }
        if (c.boxes > 0 && std::string_view(c.tag).find("disc2") != std::string_view::npos) {
            EXPECT_EQ(boxes[0].text, "「星之庭」の「disc2」をいれてください。");
        }
        EXPECT_EQ(platform::toUtf8(g.rs.discName.view()), c.discName);
        EXPECT_FALSE(resource::missingFilePrompt()) << "the prompt is as it was";
    }
}

// No DISC tag runs here: discCheck takes the name set by hand. Cancel makes the first call throw;
// once GAME_disc3.INI exists the second returns without asking, so the number of boxes stays at 1.
TEST(DiscCheck, TheCheckOfALoadedGameUsesTheCurrentDiscName) {
    DiscGame g;
    g.rs.discName = std::string_view("disc3");
    frametest::RecordedBoxes boxes(platform::Answer::Cancel);
    EXPECT_THROW(runtime::discCheck(g.game), exitException);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "「星之庭」の「disc3」をいれてください。");
    g.touch("GAME_disc3.INI");
    EXPECT_NO_THROW(runtime::discCheck(g.game));
    EXPECT_EQ(boxes.boxes().size(), 1u);
}
