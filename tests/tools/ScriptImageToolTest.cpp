// vntool script and image on files that test their output: NUL bytes in a script, pictures
// that open but decode to nothing.
#include "ToolRun.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace tooltest;

namespace {

TEST(ScriptTool, PreprocessAndTokensWriteNulBytesAsTheyAre) {
    GameFolder game;
    using namespace std::string_literals;
    const std::string script = "before\0after, and more"s;
    game.write("a.txt", script);
    ToolRun pre = vntool({"script", "preprocess", "a.txt"});
    ASSERT_EQ(pre.exit, 0) << pre.err;
    EXPECT_EQ(pre.out, script + "\n");
    ToolRun tokens = vntool({"script", "tokens", "a.txt"});
    ASSERT_EQ(tokens.exit, 0) << tokens.err;
    EXPECT_NE(tokens.out.find(script), std::string::npos) << tokens.out;
}

TEST(ImageTool, PicturesThatDecodeToNothingExitWithOne) {
    const std::string noPictures("TIM2\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    for (const std::string& bytes : {noPictures, std::string("no picture format at all")}) {
        GameFolder game;
        game.write("cg/empty.bin", bytes);
        ToolRun r = vntool({"image", "decode", "cg\\empty.bin", "out.png"});
        EXPECT_EQ(r.exit, 1) << bytes;
        EXPECT_EQ(r.out, "0\t0\t0\t0\n");
        EXPECT_NE(r.err.find("nothing decoded from cg\\empty.bin"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(game.path() / "out.png"));
    }
}

} // namespace
