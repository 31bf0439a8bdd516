// vntool script and image on files that test their output: NUL bytes in a script, pictures
// that open but decode to nothing.
#include "ToolRun.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace tooltest;

namespace {

// Runs vntool's script, image, sound and help commands on tiny files built in memory and checks
// status and output exactly. Each test makes its own game folder; the BMP and WAV builders give
// the smallest inputs whose size, depth and length can be worked out by hand. Later cases cover
// how a name without an extension finds its file and how tokens are printed.
TEST(ScriptTool, PreprocessAndTokensWriteNulBytesAsTheyAre) {
    GameFolder game;
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length; as a plain C string it would end at the NUL
    // and the test would check nothing.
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
    // The length is explicit because the bytes contain NULs: 4 for the tag and 12 after it.
    const std::string noPictures("TIM2\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    for (const std::string& bytes : {noPictures, std::string("no picture format at all")}) {
        // A new folder for each input, so an out.png from one round cannot affect the next.
        GameFolder game;
        game.write("cg/empty.bin", bytes);
        ToolRun r = vntool({"image", "decode", "cg\\empty.bin", "out.png"});
        EXPECT_EQ(r.exit, 1) << bytes;
        // The line of picture values is still printed, all zeros, though the command fails and
        // writes no file.
        EXPECT_EQ(r.out, "0\t0\t0\t0\n");
        EXPECT_NE(r.err.find("nothing decoded from cg\\empty.bin"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(game.path() / "out.png"));
    }
}

} // namespace

namespace {

TEST(VntoolHelp, EachFamilyPrintsItsOwnUsage) {
    GameFolder game;
    struct Case {
        std::vector<std::string> words;
        std::string first; // the usage's first line
    };
    // Help wins over the rest of the words: with a subcommand the family's usage appears, and an
    // unknown family falls back to the program's own usage, still with status 0.
    const Case cases[] = {
        {{"pak", "--help"}, "usage: vntool pak list ARCHIVE"},
        {{"res", "-h"}, "usage: vntool res resolve NAME"},
        {{"script", "--help"}, "usage: vntool script preprocess NAME"},
        {{"script", "eval", "--help"}, "usage: vntool script preprocess NAME"},
        {{"image", "--help"}, "usage: vntool [--game DIR] image decode [--mirror] [--plain] NAME OUT.png"},
        {{"sound", "--help"}, "usage: vntool sound info NAME"},
        {{"save", "--help"}, "usage: vntool save dump FILE   (save.dat, sys01.dat, sys02.dat, saveNN.dat)"},
        {{"check", "--help"}, "usage: vntool [--codepage 932|936] check [--json] [GAME_DIR]"},
        {{"--help"}, "usage: vntool [--game DIR] [--codepage 932|936] COMMAND ARGS..."},
        {{"nosuch", "--help"}, "usage: vntool [--game DIR] [--codepage 932|936] COMMAND ARGS..."},
    };
    for (const Case& c : cases) {
        ToolRun r = vntool(c.words);
        EXPECT_EQ(r.exit, 0) << c.first;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first);
        EXPECT_EQ(r.err, "");
    }
}

// A 24-bit bottom-up BMP of 2 x 1 pixels.
std::string tinyBmp() {
    std::string b = "BM";
    // Appends the low n bytes of v, least significant first, as BMP fields are stored.
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b += static_cast<char>(v >> (8 * i));
    };
    // File size 62 is 54 bytes of headers plus 8 of pixels; 54 is also where the pixels start.
    le(62, 4); le(0, 4); le(54, 4);
    le(40, 4); le(2, 4); le(1, 4); le(1, 2); le(24, 2); le(0, 4); le(8, 4);
    le(2835, 4); le(2835, 4); le(0, 4); le(0, 4);
    // Two pixels take 6 bytes, and BMP rows are padded to a multiple of 4, hence two NULs. The
    // explicit length keeps them.
    b += std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
    return b;
}

// A 16-bit mono PCM WAV of 100 silent samples at 8000 Hz.
std::string tinyWav() {
    std::string w = "RIFF";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            w += static_cast<char>(v >> (8 * i));
    };
    // The RIFF size leaves out its own first 8 bytes: 44 of headers less 8 is 36, plus 100 samples
    // of 2 bytes.
    le(36 + 200, 4);
    w += "WAVEfmt ";
    // PCM, one channel, 8000 samples a second, 8000 * 2 = 16000 bytes a second, 2 bytes a frame,
    // 16 bits.
    le(16, 4); le(1, 2); le(1, 2); le(8000, 4); le(16000, 4); le(2, 2); le(16, 2);
    w += "data";
    le(200, 4);
    w += std::string(200, '\0');
    return w;
}

TEST(ImageSoundTool, NamesWithoutADotFindTheirFileAsTheEngineDoes) {
    GameFolder game;
    game.write("cg/bg01.bmp", tinyBmp());
    game.write("cg/v1.0/bg02.bmp", tinyBmp());
    game.write("sound/se01.wav", tinyWav());
    struct Case {
        std::vector<std::string> words;
        int exit;
        std::string out;
    };
    // For pictures the output starts with width, height and bits per pixel. The name ending in
    // .png must fail because only a .bmp exists and no other extension is tried.
    const Case cases[] = {
        {{"image", "decode", "cg\\bg01", "a.png"}, 0, "2\t1\t24\t0\n"},
        {{"image", "decode", "--plain", "CG\\BG01", "b.png"}, 0, "2\t1\t24\t0\n"},
        {{"image", "decode", "cg\\bg01.bmp", "c.png"}, 0, "2\t1\t24\t0\n"},
        // Only the last path component decides: a folder's dot is no extension.
        {{"image", "decode", "cg\\v1.0\\bg02", "d.png"}, 0, "2\t1\t24\t0\n"},
        {{"image", "decode", "cg\\bg01.png", "e.png"}, 1, ""}, // an extension of its own stays
        {{"sound", "info", "sound\\se01"}, 0, ""},
        {{"sound", "decode", "sound\\se01", "out.wav"}, 0, ""},
        {{"sound", "info", "sound\\se01.ogg"}, 1, "kind\tnone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        ToolRun r = vntool(c.words);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // Successful sound commands are checked for status only in this loop; their empty expected
        // text is not compared.
        if (c.words[0] == "image" || c.exit != 0) {
            EXPECT_EQ(r.out, c.out);
        }
    }
    EXPECT_NE(vntool({"sound", "info", "sound\\se01"}).out.find("length\t100\n"), std::string::npos);
    // Written by the sound decode row above: a 44-byte header and 100 samples of 2 bytes.
    EXPECT_EQ(game.read("out.wav").size(), 44u + 200u);
}

TEST(ScriptTool, TokensNameEveryTagBesideItsCode) {
    GameFolder game;
    // Tags come in mixed case, with a CR LF between them and an unknown tag last.
    game.write("s.txt", "<bgm src=\"a\"><Wait time=\"1\">hi<P>\r\n<IMG><NOSUCH>");
    ToolRun r = vntool({"script", "tokens", "s.txt"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // Names are printed in upper case while the source text keeps its own. The CR stays as an
    // escaped text token, the line feed gives none, and NOSUCH gets no line.
    EXPECT_EQ(r.out, "5001\tBGM\t<bgm src=\"a\">\n"
                     "1001\tWAIT\t<Wait time=\"1\">\n"
                     "ffff\ttext\thi\n"
                     "3fff\tP\t<P>\n"
                     "ffff\ttext\t\\r\n"
                     "f000\tIMG\t<IMG>\n");
}

} // namespace
