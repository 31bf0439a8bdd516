// The debugger bridge in a whole game: the reports the trace shows reach the library, the
// library's variable request changes what the script computes next, the library comes from
// the command line or beside vnplay but never from the game's folder, and a file that is no
// library is a clear error with the game played to its end without the bridge.
#include "E2eSupport.h"

#include "Subsystems.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using e2e::Scratch;

namespace {

std::string testLibrary() {
    return std::string(VN_BINARY_DIR) + "/tests/systemDLL/dialogs/debuggers/libtest_debugger_full.so";
}

void writeDebuggedGame(const Scratch& s) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tdebugged\nstart\t=\tstart.txt\n");
    // "ask" makes the test library request n = 5 during the click wait.
    s.writeGameText("game/script/start.txt", "<CALC work=\"n\" operator=\"1\">\n"
                                             "<CALC work=\"ask\" operator=\"+$n 5\">\n"
                                             "第一页。<K>\n"
                                             "<CALC work=\"m\" operator=\"n+1\">\n");
    e2e::useFastText(s, "debugged");
}

bool g_loadedDuringTheRun = false;

void attachWatching(OCGame& game) {
    engine::attachSubsystems(game);
    game.hooks.runtime.startPlay = [&game, inner = game.hooks.runtime.startPlay](const ScanString& start) {
        g_loadedDuringTheRun = callHook(game.hooks.dialogs.debuggerLoaded, false);
        inner(start);
    };
}

std::vector<std::string> traceLines(const std::vector<std::string>& trace, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& line : trace)
        if (line.rfind(kind + "\t", 0) == 0)
            out.push_back(line);
    return out;
}

TEST(DebuggerRun, TheLibraryHearsWhatTheTraceShowsAndItsRequestReachesTheScript) {
    Scratch s;
    writeDebuggedGame(s);
    std::string error;
    // A second handle on the library the engine loads, to read its log after the run.
    const auto library = platform::loadModuleFile(testLibrary(), error);
    ASSERT_TRUE(library) << error;
    library->function<void (*)()>("testDebuggerClear")();

    g_loadedDuringTheRun = false;
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, "click\n", attachWatching, testLibrary());
    EXPECT_EQ(run.status, 0) << run.message;
    EXPECT_TRUE(g_loadedDuringTheRun);

    // The request came back as a change of n, and the script computed m from it.
    const std::vector<std::string> vars = traceLines(run.trace, "var");
    EXPECT_NE(std::find(vars.begin(), vars.end(), "var\tn\t5\t0"), vars.end()) << e2e::join(vars);
    EXPECT_NE(std::find(vars.begin(), vars.end(), "var\tm\t6\t0"), vars.end()) << e2e::join(vars);

    // Every tag and variable line of the trace reached the library, in the same order.
    std::vector<std::string> expected;
    for (const std::string& line : run.trace) {
        const std::vector<std::string> f = e2e::fields(line);
        if (f[0] == "tag")
            expected.push_back("code " + std::to_string(std::stoul(f[1], nullptr, 16)) + " " + f[2]);
        else if (f[0] == "var")
            expected.push_back("reg " + f[1] + "=" + f[2] + " " + f[3]);
        else if (f[0] == "title")
            expected.push_back("title " + f[1]);
    }
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> heard;
    for (const std::string& line : e2e::lines(library->function<const char* (*)()>("testDebuggerLog")()))
        if (line.rfind("code ", 0) == 0 || line.rfind("reg ", 0) == 0 || line.rfind("title ", 0) == 0)
            heard.push_back(platform::toUtf8(line, 936));
    EXPECT_EQ(heard, expected) << e2e::firstDifference(heard, expected);
    const std::vector<std::string> all = e2e::lines(library->function<const char* (*)()>("testDebuggerLog")());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "engine 1 936 1");
    EXPECT_EQ(all.back(), "destroy");
}

TEST(DebuggerRun, WithoutALibraryNothingIsLoaded) {
    Scratch s;
    writeDebuggedGame(s);
    g_loadedDuringTheRun = true;
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, "click\n", attachWatching);
    EXPECT_EQ(run.status, 0) << run.message;
    EXPECT_FALSE(g_loadedDuringTheRun);
    const std::vector<std::string> vars = traceLines(run.trace, "var");
    EXPECT_NE(std::find(vars.begin(), vars.end(), "var\tm\t2\t0"), vars.end()) << e2e::join(vars);
}

TEST(DebuggerRun, TheLibraryComesFromTheCommandLineNeverFromTheGameFolder) {
    Scratch s;
    writeDebuggedGame(s);
    s.write("acts.txt", "click\n");
    // A working debugger library in the game's folder, under the name vnplay looks for.
    std::filesystem::copy_file(testLibrary(), s.file("game/libdebug.so"));
    const std::string mark = s.file("created");
    setenv("TEST_DEBUGGER_MARK", mark.c_str(), 1);
    auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_FALSE(std::filesystem::exists(mark));
    // Named on the command line, the same file is loaded.
    o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--debugger", s.file("game/libdebug.so"),
                        s.file("game")},
                       s.file("err"));
    unsetenv("TEST_DEBUGGER_MARK");
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(DebuggerRun, AFileThatIsNoLibraryIsAClearErrorAndTheGamePlaysWithoutTheBridge) {
    Scratch s;
    writeDebuggedGame(s);
    s.write("acts.txt", "click\n");
    s.write("notalibrary.so", "plain text\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   "--debugger", s.file("notalibrary.so"), s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_NE(o.errors.find("vnplay: the debugger library " + s.file("notalibrary.so") + " cannot be loaded ("),
              std::string::npos)
        << o.errors;
    EXPECT_NE(o.errors.find("the game runs without it"), std::string::npos) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    EXPECT_EQ(traceLines(trace, "warning").size(), 1u) << e2e::join(trace);
    // The game went on to its end: the last CALC ran with the script's own n.
    const std::vector<std::string> vars = traceLines(trace, "var");
    EXPECT_NE(std::find(vars.begin(), vars.end(), "var\tm\t2\t0"), vars.end()) << e2e::join(trace);
    EXPECT_EQ(trace.back(), "end\tscript");
}

} // namespace

namespace {

// The lines of one kind in the window's tables, split into fields.
std::vector<std::vector<std::string>> tableRows(const std::vector<std::string>& tables, const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : tables)
        if (line.rfind(kind + "\t", 0) == 0)
            out.push_back(e2e::fields(line));
    return out;
}

TEST(DebuggerRun, TheDemoWithOurDebuggerWindowHoldsTheTagsAndVariablesOfTheTrace) {
    Scratch s;
    e2e::useFastText(s, "vndemo");
    std::filesystem::copy_file(std::string(VN_SOURCE_DIR) + "/tests/e2e/demo/play.acts", s.file("play.acts"));
    const std::string ours = std::string(VN_BINARY_DIR) + "/bin/debugger/libdebug.so";
    setenv("VN_DEBUGGER_TABLES", s.file("tables").c_str(), 1);
    setenv("VN_DEBUGGER_SCREENSHOT", s.file("debugger.png").c_str(), 1);
    const e2e::Outcome o = e2e::runVnplay({"--headless", "--autoplay", s.file("play.acts"), "--trace", s.file("trace"),
                                           "--debugger", ours, e2e::linkedDemo(s)},
                                          s.file("err"));
    unsetenv("VN_DEBUGGER_TABLES");
    unsetenv("VN_DEBUGGER_SCREENSHOT");
    ASSERT_EQ(o.exitCode, 0) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    const std::vector<std::string> tables = e2e::lines(e2e::readFile(s.file("tables")));
    ASSERT_FALSE(tables.empty()) << "the window wrote no tables";

    // The log: every tag of the trace, in order, with its code, its text and the script
    // position it ran at.
    std::vector<std::string> traced, logged;
    std::string position;
    for (const std::string& line : trace) {
        const std::vector<std::string> f = e2e::fields(line);
        if (f[0] == "title")
            position = f[1];
        else if (f[0] == "tag")
            traced.push_back(f[1] + "\t" + f[2] + "\t" + position);
    }
    for (const std::vector<std::string>& row : tableRows(tables, "tag"))
        logged.push_back(row[2] + "\t" + row[4] + "\t" + row[5]);
    ASSERT_GT(traced.size(), 100u);
    EXPECT_EQ(logged, traced) << e2e::firstDifference(logged, traced);

    // The variables: each row holds the last value the trace shows for it, and every
    // global of the trace has its row.
    std::map<std::string, std::string> last; // "global|work NAME" -> value
    for (const std::string& line : trace) {
        const std::vector<std::string> f = e2e::fields(line);
        if (f[0] == "var")
            last[(f[3] == "1" ? "global " : "work ") + f[1]] = f[2];
    }
    const auto rows = tableRows(tables, "var");
    ASSERT_FALSE(rows.empty());
    std::set<std::string> shown;
    for (const std::vector<std::string>& row : rows) {
        const std::string key = row[3] + " " + row[1];
        shown.insert(key);
        ASSERT_TRUE(last.count(key)) << key;
        EXPECT_EQ(row[2], last[key]) << key;
    }
    for (const auto& [key, value] : last) {
        if (key.rfind("global ", 0) == 0) {
            EXPECT_TRUE(shown.count(key)) << key;
        }
    }

    // The position is the trace's last.
    const auto title = tableRows(tables, "title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].size() > 1 ? title[0][1] : std::string(), position);
    EXPECT_TRUE(std::filesystem::exists(s.file("debugger.png")));
}

} // namespace

namespace {

TEST(DebuggerRun, TheJumpLoadsTheChosenFileAndGoesOnAtTheLabel) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tjumped\nstart\t=\tstart.txt\n");
    // "goto" makes the test library ask for the jump while the script reaches its wait.
    s.writeGameText("game/script/start.txt",
                    "<CALC work=\"goto\" operator=\"+$second\">\n第一页。<K>\n<CALC work=\"stayed\" operator=\"1\">\n");
    s.writeGameText("game/script/other.txt", "<CALC work=\"skipped\" operator=\"1\">\n<MARKER name=\"second\">\n"
                                             "<CALC work=\"arrived\" operator=\"1\">\n");
    e2e::useFastText(s, "jumped");
    setenv("TEST_DEBUGGER_JUMP_FILE", s.file("game/script/other.txt").c_str(), 1);
    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, "", attachWatching, testLibrary());
    unsetenv("TEST_DEBUGGER_JUMP_FILE");
    EXPECT_EQ(run.status, 0) << run.message;
    const std::vector<std::string> vars = traceLines(run.trace, "var");
    EXPECT_NE(std::find(vars.begin(), vars.end(), "var\tarrived\t1\t0"), vars.end()) << e2e::join(run.trace);
    for (const std::string& v : vars) {
        EXPECT_EQ(v.find("skipped"), std::string::npos) << v;
        EXPECT_EQ(v.find("stayed"), std::string::npos) << v;
    }
}

} // namespace
