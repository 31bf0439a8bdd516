// END in a small game played by vnplay: a prologue whose END goes back to the title script,
// which plays its music and sends the player through the prologue once more; the second
// return stops the music, and at the title END "close" ends the game with exit code 0.
// Work variables start afresh with each return, the global counter survives them.
#include "E2eSupport.h"

#include "../systemDLL/sound/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using e2e::Scratch;

namespace {

void writeEndGame(const Scratch& s) {
    s.writeGameText("game/game.ini",
                    "[設定]\nname\t=\tendrun\ntitle\t=\t回到标题\nstart\t=\tstart.txt\nmenu\t=\tmenu.txt\n");
    s.writeGameText("game/script/start.txt", "<CALC work=\"w\" operator=\"w+1\">\n"
                                             "<CALC work=\"g\" operator=\"g+1\" mode=\"global\">\n"
                                             "序章。<K>\n"
                                             "<END>\n"
                                             "不会出现。<K>\n");
    s.writeGameText("game/script/menu.txt", "<MARKER name=\"title\">\n"
                                            "<BGM src=\"theme\">\n"
                                            "标题。<K>\n"
                                            "<A href=\"start.txt\" operator=\"g<2\">\n"
                                            "<END option=\"close\">\n"
                                            "不会出现。<K>\n");
    wavfixture::WavLayout layout;
    layout.rate = 22050;
    layout.channels = 1;
    layout.pcm = wavfixture::sinePcm(22050, 1, 22050 * 5, 440, 8000);
    const std::vector<uint8_t> bytes = wavfixture::buildWav(layout);
    s.write("game/sound/theme.wav", std::string(bytes.begin(), bytes.end()));
}

// Where the line stands in the trace from `from` on; the trace's end when it is missing.
size_t find(const std::vector<std::string>& trace, const std::string& line, size_t from) {
    return static_cast<size_t>(std::find(trace.begin() + static_cast<std::ptrdiff_t>(std::min(from, trace.size())),
                                         trace.end(), line) -
                               trace.begin());
}

} // namespace

TEST(EndRun, EndReturnsToTheTitleScriptAndEndCloseEndsTheGame) {
    Scratch s;
    writeEndGame(s);
    e2e::useFastText(s, "endrun");
    s.write("acts.txt", "click\nclick\nclick\nclick\n");
    const auto o = e2e::runVnplay({"--headless", "--codepage", "936", "--autoplay", s.file("acts.txt"), "--trace",
                                   s.file("trace"), s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(o.errors, ""); // a clean end: nothing to tell the player
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));

    // Each line in this order, whatever else comes between them.
    const std::vector<std::string> expected{
        "title\tscript\\\\start.txt",
        "var\tw\t1\t0",
        "var\tg\t1\t1",
        "tag\t4001\t<END>",
        "reset",                      // the scene cleared
        "title\tscript\\\\menu.txt", // the return's jump
        "tag\t0000\t\\r\\n--loadされました。--\\r\\n",
        "title\tscript\\\\menu.txt[title]", // the title script from its first entry
        "sound\t0\topen\tsound\\\\theme.*",
        "tag\tffff\t标题。",
        "title\tscript\\\\start.txt",
        "var\tw\t\t0", // the work variable made anew: the return deleted it
        "var\tw\t1\t0",
        "var\tg\t2\t1", // the global one kept its value
        "tag\t4001\t<END>",
        "sound\t0\tstop\tsound\\\\theme.*", // every sound stopped
        "reset",
        "title\tscript\\\\menu.txt",
        "title\tscript\\\\menu.txt[title]",
        "tag\tffff\t标题。",
        "tag\t2000\t<A href=\"start.txt\" operator=\"g<2\">",
        "tag\t4001\t<END option=\"close\">",
        "end\tscript",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = find(trace, line, at);
        ASSERT_LT(found, trace.size()) << "missing or out of order: " << line << "\n" << e2e::join(trace);
        at = found + 1;
    }
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "title\tscript\\\\menu.txt[title]"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "tag\tffff\t不会出现。"), 0);
    EXPECT_EQ(trace.back(), "end\tscript");
}
