// vntool image decode: its output line, the PNG it writes and its exit statuses.
#include "ImageFixtures.h"

#include "graphics/MaskedPicture.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

namespace {

// Runs the built vntool as a child process through the shell and checks what its caller sees: exit
// status, printed text and the file left on disk. A run reads the output to its end before taking
// the status, and the tests hold both against fixtures written to a temporary game folder. The
// picture test also decodes the same PNG in this process, so that the tool's file can be compared
// with a direct decode row by row.
struct ToolRun {
    int status = -1;
    std::string output; // standard output and error together
};

ToolRun vntool(const std::string& arguments) {
    const std::string command = std::string(VN_BINARY_DIR) + "/bin/vntool " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // An end other than a normal exit, such as a signal, becomes -1, which none of the expected
    // statuses equals.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(VntoolImage, DecodeWritesThePictureWithItsMaskAsAlpha) {
    fixtures::TempFolder game;
    fixtures::PngOptions options;
    options.width = 6;
    options.height = 2;
    options.colourType = 3; // palette with tRNS: a mask
    options.trns = true;
    game.write("cg.png", fixtures::makePng(options));
    const std::string out = game.file("out.png");

    ToolRun run = vntool("--game " + game.path() + " image decode --mirror CG.PNG " + out);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "6\t2\t24\t1\n");
    graphics::MaskedPicture written, direct;
    resource::ResourceStream stream;
    stream.openMemory(fixtures::readFile(out));
    // The tool has already applied --mirror to the written file, so it is read back with false,
    // while the untouched source needs true to give the same rows.
    resource::image::decodePicture(stream, written, false);
    resource::ResourceStream source;
    source.openMemory(fixtures::makePng(options));
    resource::image::decodePicture(source, direct, true);
    ASSERT_TRUE(written.hasMask());
    for (int32_t y = 0; y < 2; ++y) {
        // 18 bytes are 6 pixels of 3 bytes, matching the 24 bits in the output line; the mask row
        // has one byte per pixel.
        EXPECT_EQ(std::memcmp(written.row(y), direct.row(y), 18), 0);
        EXPECT_EQ(std::memcmp(written.mask().row(y), direct.mask().row(y), 6), 0);
    }

    // The plain loader keeps the palette: 8 bits, no mask.
    run = vntool("--game " + game.path() + " image decode --plain cg.png " + out);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "6\t2\t8\t0\n");
}

TEST(VntoolImage, ExitStatuses) {
    fixtures::TempFolder game;
    fixtures::PngOptions interlaced;
    interlaced.interlaced = true;
    game.write("bad.png", fixtures::makePng(interlaced));
    game.write("unknown.bin", {1, 2, 3, 4});
    const std::string out = game.file("out.png");

    ToolRun missing = vntool("--game " + game.path() + " image decode nothing.png " + out);
    EXPECT_EQ(missing.status, 1) << missing.output;

    ToolRun failed = vntool("--game " + game.path() + " image decode bad.png " + out);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.output, "ＣＧ文件夹的格式 : PNG: 不被支持的格式。\n");

    // Opened, but nothing to show: the sizes are zero, no file is written and the status says so.
    ToolRun unknown = vntool("--game " + game.path() + " image decode unknown.bin " + out);
    EXPECT_EQ(unknown.status, 1);
    // The four zeros with their separators take 8 bytes; the comparison stops there because error
    // text may follow in the same captured string.
    EXPECT_EQ(unknown.output.substr(0, 8), "0\t0\t0\t0\n");
    EXPECT_TRUE(fixtures::readFile(out).empty());

    EXPECT_EQ(vntool("image decode onlyone").status, 2);
    EXPECT_EQ(vntool("image").status, 2);
}
