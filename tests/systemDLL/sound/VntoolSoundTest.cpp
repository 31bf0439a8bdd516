// vntool sound info / decode, run as the program users run.
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

using namespace wavfixture;

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool through the shell and waits for it to end. The single quotes around the arguments
// matter: they keep backslashes and the * of a pattern from being changed by the shell. Error
// output is dropped, so out holds standard output alone.
ToolRun vntool(const std::string& gameDir, const std::string& args) {
    std::string command = std::string(VN_BINARY_DIR) + "/bin/vntool --game '" + gameDir + "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    char buffer[512];
    // The pipe is read to its end before pclose, since a child blocked on a full pipe would never
    // exit.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    int status = pclose(pipe);
    // A run ended by a signal has no exit code and gives -1, which matches none of the expected
    // statuses.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(VntoolSound, InfoPrintsKindFormatLengthAndLoops) {
    soundtest::GameFolder game;
    // The cue points are written out of order, 2000 before 1000; the tool is expected to list them
    // ascending, with 0 in front.
    game.write("sound/cued.wav", buildWav(WavLayout{22050, 2, 16, rampPcm(3000, 2), {cueChunk({2000, 1000})}, {}}));
    game.write("sound/bgm.ogg", soundtest::encodeSineOgg(44100, 1, 50000));
    game.write("sound/a.flac", buildWav(WavLayout{}));
    struct Case {
        const char* name;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"'sound\\cued.wav'", 0, "kind\tdirectshow\nformat\t22050\t2\t16\nlength\t3000\nloops\t0,1000,2000\n"},
        {"'sound\\bgm.*'", 0, "kind\togg\nformat\t44100\t1\t16\nlength\t50000\nloops\t\n"},
        {"'sound\\absent.ogg'", 1, "kind\tnone\n"},
        {"'sound\\a.flac'", 1, "kind\tnone\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = vntool(game.path(), std::string("sound info ") + c.name);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name;
    }
    // A missing argument is 2, so a script can tell it from a sound that was not found, which is
    // 1.
    EXPECT_EQ(vntool(game.path(), "sound info").status, 2);
}

TEST(VntoolSound, DecodeWritesWhatTheSourceDelivers) {
    soundtest::GameFolder game;
    WavLayout layout{11025, 1, 16, rampPcm(5000, 1), {}, {}};
    game.write("sound/r.wav", buildWav(layout));
    game.write("sound/s.ogg", soundtest::encodeSineOgg(22050, 2, 30000));
    const std::string wavOut = game.path() + "/r-out.wav";
    ASSERT_EQ(vntool(game.path(), "sound decode 'sound\\r.wav' '" + wavOut + "'").status, 0);
    // The same PCM behind a plain 44-byte header.
    EXPECT_EQ(readFile(wavOut), buildWav(layout));

    const std::string oggOut = game.path() + "/s-out.wav";
    ASSERT_EQ(vntool(game.path(), "sound decode 'sound\\s.ogg' '" + oggOut + "'").status, 0);
    std::vector<uint8_t> decoded = readFile(oggOut);
    // 30000 frames of two 16-bit channels take 4 bytes each: 120044 bytes with the header. The
    // size must hold before the header bytes are read below.
    ASSERT_EQ(decoded.size(), 44u + 30000u * 4);
    EXPECT_EQ(std::string(decoded.begin() + 8, decoded.begin() + 16), "WAVEfmt ");
    game.write("sound/back.wav", decoded);
    EXPECT_EQ(vntool(game.path(), "sound info 'sound\\back.wav'").out,
              "kind\tdirectshow\nformat\t22050\t2\t16\nlength\t30000\nloops\t\n");
    EXPECT_EQ(vntool(game.path(), "sound decode 'sound\\absent.wav' '" + oggOut + "'").status, 1);
}
