// vntool check on the sample game and on damaged game folders: what it reports, what exit
// status it gives, and the shape of its JSON.
#include "ToolRun.h"
#include "systemDLL/resource/GameFolder.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using namespace tooltest;

namespace {

// Game files are written in the code page with CR LF, as games hold them.
void writeText(const GameFolder& game, const std::string& name, const std::string& utf8) {
    // The input must use bare LF: "a\nb" becomes "a\r\nb", while text that already had CR LF would
    // end up with two CRs. The conversion to the code page comes last, so the loop works on UTF-8,
    // where no byte of a longer character can equal '\n'.
    std::string text;
    for (char c : utf8) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    game.write(name, platform::fromUtf8(text));
}

// Returns the matching lines in output order, without their line ends. Callers put the tab into
// the prefix so that the whole first field has to match.
std::vector<std::string> linesStartingWith(const std::string& out, const std::string& prefix) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // For a last line without a line end, find gives npos; the length is then far too large
        // and substr cuts it to what is left. The step below moves to the end of the output in
        // that case, which ends the loop.
        std::string line = out.substr(at, end - at);
        if (line.starts_with(prefix))
            found.push_back(line);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return found;
}

TEST(CheckTool, TheSampleGameCanStartAndNamesNothingMissing) {
    ToolRun r = vntool({"check", VN_BINARY_DIR "/demo"});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar when standard error is no terminal";
    EXPECT_EQ(linesStartingWith(r.out, "start\t"), std::vector<std::string>{"start\tok\tscript\\start.txt"});
    EXPECT_EQ(linesStartingWith(r.out, "missing\t"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(linesStartingWith(r.out, "codepage\t"), std::vector<std::string>{"codepage\t936\tauto"});
    EXPECT_EQ(linesStartingWith(r.out, "game.ini\tname\t"), std::vector<std::string>{"game.ini\tname\tvndemo"});
    EXPECT_EQ(linesStartingWith(r.out, "SYSTEM.INI\tscript\t"), std::vector<std::string>{"SYSTEM.INI\tscript\tscript\\"});
    const auto archives = linesStartingWith(r.out, "archive\t");
    ASSERT_EQ(archives.size(), 1u) << r.out;
    // The member count may be any number that does not begin with 0, so the sample game can gain
    // files without breaking this test, but an empty archive fails it.
    EXPECT_TRUE(std::regex_match(archives[0], std::regex("archive\tdata\\.pak\t[1-9][0-9]* members"))) << archives[0];
    const auto start = linesStartingWith(r.out, "script\tscript\\start.txt\t");
    ASSERT_EQ(start.size(), 1u) << r.out;
    // The first tag of the list follows a tab and later ones a space, so this also expects some
    // other tag to stand before BACKGROUND.
    EXPECT_NE(start[0].find(" BACKGROUND="), std::string::npos) << start[0];
    const auto font = linesStartingWith(r.out, "font\t");
    ASSERT_EQ(font.size(), 1u);
    EXPECT_TRUE(font[0].starts_with("font\t宋体\t")) << font[0]; // SYSTEM.INI's fontName
    EXPECT_EQ(font[0].find("no installed face"), std::string::npos) << font[0];

    // A folder that cannot be entered gives 2, whereas the damaged folders in the next test, which
    // can be entered but not started, give 1.
    ToolRun nowhere = vntool({"check", VN_BINARY_DIR "/no-such-game"});
    EXPECT_EQ(nowhere.exit, 2);
    EXPECT_NE(nowhere.err.find("cannot enter the game folder"), std::string::npos) << nowhere.err;
}

// The start key has no extension, which is why reports on this game speak of script\main.* and not
// of main.txt. The line ends are bare LF because writeText adds the CR.
const std::string kGameIni = "[設定]\nname=check\nstart=main\n";

// Builds one small game per row, runs the check on it and compares the exit status and selected
// lines. Status 1 goes with a game that cannot start; missing files, missing labels and skipped
// tags are reported with status 0.
TEST(CheckTool, DamagedFoldersSayWhatIsWrong) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // name, UTF-8 text
        int exit;
        std::vector<std::string> lines; // lines the report must hold
        std::vector<std::string> options = {}; // before the command word
    };
    const Case cases[] = {
        {"an empty folder", {}, 1, {"game.ini\tmissing", "start\tcannot start\tthe folder has no game.ini"}},
        {"no start key",
         {{"game.ini", "[設定]\nname=x\n"}},
         1,
         {"start\tcannot start\tgame.ini has no start key in its [設定] section"}},
        {"a game.ini in the other code page than the one given",
         {{"game.ini.932", ""}},
         1,
         {"codepage\t936\toption",
          "start\tcannot start\tgame.ini has no start key in its [設定] section as code page 936 spells it; it has "
          "one in code page 932 (--codepage 932)"},
         {"--codepage", "936"}},
        {"a Japanese game.ini, its code page found by itself",
         {{"game.ini.932", ""}, {"script/main.txt", "text\n"}},
         0,
         {"codepage\t932\tauto"}},
        {"a start script that resolves to nothing",
         {{"game.ini", kGameIni}, {"script/other.txt", "text\n"}},
         1,
         {"start\tcannot start\tthe start script script\\main.* resolves to nothing (looked in the folder script\\ "
          "(no archives))"}},
        {"a missing picture, named with its file and line",
         {{"game.ini", kGameIni},
          {"cg/bg01.bmp", "x"},
          {"script/main.txt", "<BACKGROUND src=\"bg01\">\n\n<BACKGROUND src=\"bg99\">\n<WIPE>\n"}},
         0,
         {"missing\tpicture\tscript\\main.txt\t3\tBACKGROUND\tcg\\bg99.*", "start\tok\tscript\\main.*"}},
        {"every part of a character picture, sounds and a movie",
         {{"game.ini", kGameIni},
          {"cg/ann/body.bmp", "x"},
          {"sound/se1.wav", "x"},
          {"script/main.txt", "<BUSTUP name=\"ann\" body=\"body\" face=\"smile\">\n"
                              "<FACE name=\"ann\" face=\"sad\">\n"
                              "<SE src=\"se1\"><SE src=\"se2\">\n"
                              "<BGM src=\"m1.ogg\"><BGM mode=\"off\">\n"
                              "<MOVIE src=\"op\">\n"
                              "<BACKGROUND src=\"#FFFFFF\">\n"
                              "<WIPE effect=\"fade\"><WIPE effect=\"rule01\"><WIPE effect=\"noize\">\n"}},
         0,
         {"missing\tpicture\tscript\\main.txt\t1\tBUSTUP\tcg\\ann\\smile.*",
          "missing\tpicture\tscript\\main.txt\t2\tFACE\tcg\\ann_sad.*",
          "missing\tsound\tscript\\main.txt\t3\tSE\tsound\\se2.*",
          "missing\tsound\tscript\\main.txt\t4\tBGM\tsound\\m1.ogg",
          "missing\tmovie\tscript\\main.txt\t5\tMOVIE\tmpeg\\op.*",
          "missing\tpicture\tscript\\main.txt\t7\tWIPE\tdata\\rule01.*",
          "missing\tpicture\tscript\\main.txt\t7\tWIPE\tdata\\noize.*"}},
        {"jumps to files and labels that are not there",
         {{"game.ini", kGameIni},
          {"script/other.txt", "<MARKER name=\"there\">\n"},
          {"script/main.txt", "<MARKER name=\"top\">\n"
                              "<A href=\"#top\"><A href=\"#nowhere\">\n"
                              "<A href=\"other#there\"><A href=\"other#gone\">\n"
                              "<CHOICE href=\"lost\" text=\"x\"><CHOICE href=\"other.txt\" text=\"y\">\n"}},
         0,
         {"missing\tlabel\tscript\\main.txt\t2\tA\t#nowhere",
          "missing\tlabel\tscript\\main.txt\t3\tA\tscript\\other.*#gone",
          "missing\tscript\tscript\\main.txt\t4\tCHOICE\tscript\\lost.*"}},
        {"names made of variables are known only while the game runs",
         {{"game.ini", kGameIni}, {"script/main.txt", "<BUSTUP name=\"{who}\" body=\"b\">\n<BGM src=\"{m}\">\n"}},
         0,
         {"script\tscript\\main.txt\t2 entries\tBGM=1 BUSTUP=1"}},
        {"tags the engine skips",
         {{"game.ini", kGameIni}, {"script/main.txt", "one<K>\n<IMG src=\"a\">\n<SOUND>\n<NOSUCH x=\"1\">\n"}},
         0,
         {"script\tscript\\main.txt\t8 entries\tIMG=1 K=1 SOUND=1",
          "skipped\tscript\\main.txt\t2\tIMG\tknown tag, no action",
          "skipped\tscript\\main.txt\t3\tSOUND\tknown tag, no action",
          "skipped\tscript\\main.txt\t4\tNOSUCH\tnot a tag, dropped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps files of one case from satisfying the next. The command
        // below is given no folder and must report on this one.
        GameFolder game;
        for (const auto& [name, text] : c.files) {
            // This name is a marker in the table and never a file name. The text paired with it is
            // ignored, and the bytes are written directly with their own CR LF, since writeText
            // would convert them to the wrong code page.
            if (name == "game.ini.932") // the same text as Shift-JIS bytes
                game.write("game.ini", platform::fromUtf8("[設定]\r\nstart=main\r\n", 932));
            else
                writeText(game, name, text);
        }
        // Options stand before the command word, so a row with options runs as "--codepage 936
        // check".
        std::vector<std::string> args = c.options;
        args.push_back("check");
        ToolRun r = vntool(args);
        EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
        // Line ends are put around the wanted text so that it matches a complete line and not the
        // beginning of a longer one. The extra line end before the output lets its first line
        // match as well.
        for (const std::string& line : c.lines)
            EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << "\n---\n" << r.out;
        // The missing files listed are all there are.
        std::vector<std::string> missing;
        // Collects the row's own "missing" lines in the order they are written. The comparison
        // below is for equality, so the rows must list them in report order, and a row without
        // such lines demands that nothing is reported missing.
        for (const std::string& line : c.lines) {
            if (line.starts_with("missing\t"))
                missing.push_back(line);
        }
        EXPECT_EQ(linesStartingWith(r.out, "missing\t"), missing) << r.out;
    }
}

// The start script exists only inside data.pak, so finding its tags shows that scripts are read
// out of archives. The picture is found there too, which leaves the sound as the one missing file.
TEST(CheckTool, MembersOfArchivesCountAsFoundAndScriptsInsideThemAreRead) {
    GameFolder game;
    writeText(game, "game.ini", kGameIni);
    game.write("data.pak",
               makeArchive(1, {{"script\\main.txt", platform::fromUtf8("<BACKGROUND src=\"bg01\">\r\n<BGM src=\"m\">\r\n")},
                               {"cg\\bg01.png", "x"}}));
    // The length is given because the bytes contain zeros, at which a plain literal would end. The
    // file holds 7 where the version belongs and stops after the entry count. It is reported, but
    // the game still starts and the exit status stays 0.
    game.write("broken.pak", std::string("\x07\0\0\0\x01\0\0\0", 8));
    ToolRun r = vntool({"check"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(linesStartingWith(r.out, "archive\t"),
              (std::vector<std::string>{"archive\tbroken.pak\tnot a package archive", "archive\tdata.pak\t2 members"}));
    EXPECT_EQ(linesStartingWith(r.out, "script\t"),
              std::vector<std::string>{"script\tscript\\main.txt\t2 entries\tBACKGROUND=1 BGM=1"});
    EXPECT_EQ(linesStartingWith(r.out, "missing\t"),
              std::vector<std::string>{"missing\tsound\tscript\\main.txt\t2\tBGM\tsound\\m.*"});
    EXPECT_EQ(linesStartingWith(r.out, "start\t"), std::vector<std::string>{"start\tok\tscript\\main.*"});
}

TEST(CheckTool, AnArchiveThatDoesNotInflateIsReportedAndStopsTheStart) {
    GameFolder game;
    writeText(game, "game.ini", kGameIni);
    // The start script lies in the folder as a plain file, so the failure to start can come only
    // from the archive.
    writeText(game, "script/main.txt", "<BACKGROUND src=\"bg\">\n");
    // Version 1, one entry, an index of 10 stored bytes that are no zlib stream.
    game.write("bad.pak", std::string("\x01\0\0\0\x01\0\0\0\x64\0\0\0\x0a\0\0\0garbage!!!", 26));
    ToolRun r = vntool({"check"});
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    // The same message is expected in three places: on the archive's line, on the error line for
    // SYSTEM.INI and inside the reason why the game cannot start.
    const std::string error = "数据包解压失败。";
    EXPECT_EQ(linesStartingWith(r.out, "archive\t"),
              std::vector<std::string>{"archive\tbad.pak\tthe index does not inflate: " + error});
    // SYSTEM.INI is looked for in the archives, which is where the engine's start-up stops.
    EXPECT_EQ(linesStartingWith(r.out, "error\tSYSTEM.INI\t"), std::vector<std::string>{"error\tSYSTEM.INI\t" + error});
    EXPECT_EQ(linesStartingWith(r.out, "start\t"),
              std::vector<std::string>{"start\tcannot start\tthe engine stops at an error while it starts "
                                       "(SYSTEM.INI: " + error + ")"});
    EXPECT_EQ(linesStartingWith(r.out, "font\t").size(), 1u) << "the report goes on to its end";
}

// Compares the complete JSON text, so key order, spacing and line breaks count as well as values.
// A new or renamed key has to be entered in the expected text.
TEST(CheckTool, JsonHasTheGoldenShape) {
    GameFolder game;
    // The quotes in the title test the escaping. The keys menu, version and DataPath are left out
    // on purpose here, and the report must show them as empty strings.
    writeText(game, "game.ini", "[設定]\nname=golden\ntitle=Gold \"T\"\nstart=main\n");
    writeText(game, "data/SYSTEM.INI", "[システム]\nwidth=640\nheight=480\nscript=script\nimage=cg\\\n[メッセージ]\nfontName=宋体\nfontSize=20\n");
    writeText(game, "script/main.txt", "<BACKGROUND src=\"none\">\nhi<K>\n<IMG>\n");
    game.write("a.pak", makeArchive(0, {{"x.txt", "x"}}));
    ToolRun r = vntool({"check", "--json", game.path().string()});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    std::string out = r.out;
    // What the machine decides: the folder's path and the installed family.
    out.replace(out.find(game.path().string()), game.path().string().size(), "GAME");
    // Accepts null or a quoted name and puts a fixed word in its place, so the test passes with or
    // without a matching installed font. The requested name and the face are left as they are and
    // still compared.
    out = std::regex_replace(out, std::regex("\"family\": (null|\"[^\"]*\")"), "\"family\": FAMILY");
    EXPECT_EQ(out,
              "{\n"
              "  \"folder\": \"GAME\",\n"
              "  \"codepage\": {\"value\": 936, \"source\": \"auto\"},\n"
              "  \"game.ini\": {\"found\": true, \"values\": {\"name\": \"golden\", \"title\": \"Gold \\\"T\\\"\", "
              "\"start\": \"main\", \"menu\": \"\", \"version\": \"\", \"DataPath\": \"\"}},\n"
              "  \"SYSTEM.INI\": {\"found\": true, \"from\": \"data\\\\SYSTEM.INI\", \"values\": {\"width\": \"640\", "
              "\"height\": \"480\", \"script\": \"script\\\\\", \"image\": \"cg\\\\\", \"data\": \"\", "
              "\"bgm\": \"\", \"se\": \"\", \"voice\": \"\", \"movie\": \"\", "
              "\"fontName\": \"宋体\", \"fontSize\": \"20\"}},\n"
              "  \"archives\": [\n"
              "    {\"path\": \"a.pak\", \"members\": 1, \"problem\": null}\n"
              "  ],\n"
              "  \"scripts\": [\n"
              "    {\"name\": \"script\\\\main.txt\", \"opened\": true, \"error\": null, \"entries\": 6, \"tags\": {\"BACKGROUND\": 1, "
              "\"IMG\": 1, \"K\": 1}, \"skipped\": [{\"tag\": \"IMG\", \"line\": 3, \"known\": true}]}\n"
              "  ],\n"
              "  \"missing\": [\n"
              "    {\"kind\": \"picture\", \"script\": \"script\\\\main.txt\", \"line\": 1, \"tag\": \"BACKGROUND\", "
              "\"name\": \"cg\\\\none.*\"}\n"
              "  ],\n"
              "  \"font\": {\"requested\": \"宋体\", \"face\": \"宋体\", \"charset\": 134, \"family\": FAMILY},\n"
              "  \"errors\": [],\n"
              "  \"start\": {\"ok\": true, \"script\": \"script\\\\main.*\", \"reason\": null}\n"
              "}\n");
}

// Runs vntool with standard output and standard error on a new terminal; what the
// terminal showed.
std::string onTerminal(const std::vector<std::string>& words, int& exit) {
    int master = -1;
    // forkpty gives the child the new terminal as standard input, output and error, so the
    // progress output and the report arrive mixed in one stream on master.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv;
        // The argument array holds pointers, not copies. This string and the words must therefore
        // stay alive until execv, which returns only if it fails; _exit then leaves with 127
        // without running the test program's own exit handlers in the child.
        const std::string program = VN_BINARY_DIR "/bin/vntool";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    // The output is read to its end before waiting for the child. In the opposite order a child
    // that fills the terminal's buffer would block on writing, and the wait would never return.
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the child has closed the terminal
        shown.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    // A child ended by a signal has no exit status; -1 stands for that and cannot equal a status
    // the tests expect.
    exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
}

// Two scripts are needed to see the count move from 1/2 to 2/2. The searches begin at the bracket
// that closes the bar, so its width and filling may change. The last run repeats the check without
// a terminal and expects nothing on standard error.
TEST(CheckTool, AProgressBarShowsOnATerminalOnly) {
    GameFolder game;
    writeText(game, "game.ini", kGameIni);
    writeText(game, "script/main.txt", "a<K>\n");
    writeText(game, "script/two.txt", "b<K>\n");
    int exit = -1;
    const std::string shown = onTerminal({"check", game.path().string()}, exit);
    EXPECT_EQ(exit, 0) << shown;
    EXPECT_NE(shown.find("] 1/2 script\\main.txt"), std::string::npos) << shown;
    EXPECT_NE(shown.find("] 2/2 script\\two.txt"), std::string::npos) << shown;
    EXPECT_EQ(vntool({"check"}).err, "");
}

} // namespace
