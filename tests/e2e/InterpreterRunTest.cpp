// A small game whose script goes back and forth between two files, by labels and by
// conditions on a counter it keeps with CALC: played by vnplay with the engine library as
// it ships, and in-process with a K that waits for the player's click.
#include "E2eSupport.h"

#include "frame/OCGame.h"
#include "frame/Run.h"
#include "runtime/Attach.h"
#include "runtime/ClickWait.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "vn/Run.h"

#include <gtest/gtest.h>

#include <algorithm>

using e2e::Scratch;

namespace {

void writeTwoFileGame(const Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\ttwofiles\ntitle\t=\t两个文件\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", "// 起点：数一数来过几次\n"
                                             "<CALC work=\"visits\" operator=\"visits+1\">\n"
                                             "<MARKER name=\"top\">\n"
                                             "开始了。<K>\n"
                                             "<A href=\"second.txt#middle\" operator=\"visits=1\">\n"
                                             "<A href=\"second\">\n");
    s.writeGameText("game/script/second.txt", "<CALC work=\"where\" operator=\"+$第二个文件\">\n"
                                              "<MARKER name=\"middle\">\n"
                                              "<CALC work=\"visits\" operator=\"visits+1\">\n"
                                              "<A href=\"start.txt#top\" operator=\"visits<3\">\n"
                                              "结束。<K>\n");
}

// start (visits 1) -> second#middle (2) -> start#top -> second from its start (3) -> end.
const std::vector<std::string> kTwoFileTrace{
    "title\tscript\\\\start.txt",
    "tag\t4000\t<CALC work=\"visits\" operator=\"visits+1\">",
    "var\tvisits\t\t0",
    "var\tvisits\t1\t0",
    "tag\t2002\t<MARKER name=\"top\">",
    "title\tscript\\\\start.txt[top]",
    "tag\tffff\t开始了。",
    "tag\t1000\t<K>",
    "tag\tffff\t\\r",
    "tag\t2000\t<A href=\"second.txt#middle\" operator=\"visits=1\">",
    "title\tscript\\\\second.txt[middle]",
    "tag\t2002\t<MARKER name=\"middle\">",
    "title\tscript\\\\second.txt[middle]",
    "tag\t4000\t<CALC work=\"visits\" operator=\"visits+1\">",
    "var\tvisits\t2\t0",
    "tag\t2000\t<A href=\"start.txt#top\" operator=\"visits<3\">",
    "title\tscript\\\\start.txt[top]",
    "tag\t2002\t<MARKER name=\"top\">",
    "title\tscript\\\\start.txt[top]",
    "tag\tffff\t开始了。",
    "tag\t1000\t<K>",
    "tag\tffff\t\\r",
    "tag\t2000\t<A href=\"second.txt#middle\" operator=\"visits=1\">",
    "tag\tffff\t\\r",
    "tag\t2000\t<A href=\"second\">",
    "title\tscript\\\\second.*",
    "tag\t4000\t<CALC work=\"where\" operator=\"+$第二个文件\">",
    "var\twhere\t\t0",
    "var\twhere\t第二个文件\t0",
    "tag\t2002\t<MARKER name=\"middle\">",
    "title\tscript\\\\second.*[middle]",
    "tag\t4000\t<CALC work=\"visits\" operator=\"visits+1\">",
    "var\tvisits\t3\t0",
    "tag\t2000\t<A href=\"start.txt#top\" operator=\"visits<3\">",
    "tag\tffff\t结束。",
    "tag\t1000\t<K>",
    "tag\tffff\t\\r",
    "end\tscript",
};

// The trace of the run with each K followed by its wait and the click that ends it.
std::vector<std::string> withClickWaits() {
    std::vector<std::string> expected;
    for (const std::string& line : kTwoFileTrace) {
        if (line == "end\tscript")
            continue;
        expected.push_back(line);
        if (line == "tag\t1000\t<K>") {
            expected.push_back("wait\tclick");
            expected.push_back("input\tclick");
        }
    }
    expected.push_back("end\tscript");
    return expected;
}

void attachWithClickWaits(OCGame& game) {
    runtime::attachRuntime(game);
    runtime::runtimeState(game).dispatch.set(script::tag::K, [](OCGame& g, const ScanString&) {
        runtime::clickWait(g, runtime::NoTimeLimit);
    });
}

} // namespace

TEST(InterpreterRun, VnplayPlaysAScriptThatJumpsBetweenTwoFiles) {
    Scratch s;
    writeTwoFileGame(s);
    // The engine as it ships shows the text in the message window, where each K waits.
    s.write("acts.txt", "click\nclick\nclick\n");
    const auto o = e2e::runVnplay({"--headless", "--codepage", "936", "--autoplay", s.file("acts.txt"), "--trace",
                                   s.file("trace"), s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(e2e::lines(e2e::readFile(s.file("trace"))), withClickWaits());
}

TEST(InterpreterRun, EachKWaitsForAClick) {
    Scratch s;
    writeTwoFileGame(s);
    const e2e::InProcessRun r = e2e::runHeadlessInProcess(s, "click\nclick\nclick\n", attachWithClickWaits);
    EXPECT_EQ(r.launchResult, 0);
    EXPECT_EQ(r.status, 0) << r.message;

    EXPECT_EQ(r.trace, withClickWaits());
}
