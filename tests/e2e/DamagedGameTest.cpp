// Games with missing, damaged and garbled files, played by vnplay as it ships: what is
// missing leaves the game playing, what is damaged is reported in the error box, and
// nothing crashes.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using e2e::Scratch;

namespace {

// The text box covers x 20 to 780 and y 420 to 590, so the rows above 420 show only the scene,
// which the pixel count below relies on.
void writeBoxGame(const Scratch& s, const std::string& script) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tdamaged\nstart\t=\tstart.txt\n");
    s.writeGameText("game/TEXTBOX.INI", "[BOX0]\nBoxLeft\t=\t20\nBoxtop\t=\t420\nBoxWidth\t=\t760\nBoxHeight\t=\t170\n"
                                        "MarginLeft\t=\t30\nMarginTop\t=\t20\nMarginRight\t=\t30\nMarginBottom\t=\t10\n");
    s.writeGameText("game/script/start.txt", script);
}

// Compares whole lines, tabs included, so a line that merely contains the text does not count.
bool has(const std::vector<std::string>& trace, const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

} // namespace

TEST(DamagedGame, MissingPicturesLeaveABlackScreenAndTheGamePlaying) {
    Scratch s;
    // The first wipe puts red on the screen, so black found later must come from the second one,
    // whose background, character and glass name pictures that were not written.
    writeBoxGame(s, "<BACKGROUND src=\"#FF0000\">\n<WIPE effect=\"fade\" time=\"2\">\n"
                    "<BACKGROUND src=\"nosuch\">\n<BUSTUP name=\"ghost\" body=\"body\" align=\"center\">\n"
                    "<GLASS num=\"1\" src=\"nothere\">\n<WIPE effect=\"norule\" time=\"2\">\n"
                    "还在。<K>\n");
    s.write("acts.txt", "screenshot shot.png\nquit\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    EXPECT_TRUE(has(trace, "bg\tnosuch")) << e2e::join(trace);
    // Plain text is traced as a tag with code ffff, so this line shows that the script went on
    // after the second wipe.
    EXPECT_TRUE(has(trace, "tag\tffff\t还在。"));
    EXPECT_EQ(trace.back(), "end\tquit");
    // The red screen gave way to black: the missing background; no character, no glass.
    const QImage shot(QString::fromStdString(s.file("shot.png")));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    // The strip stops ten rows above the box, and tolerance 0 asks for exact black in each of its
    // 328000 pixels.
    EXPECT_EQ(e2e::countNear(shot, QRect(0, 0, 800, 410), Qt::black, 0), 800 * 410);
}

TEST(DamagedGame, ACutPictureIsReportedInTheErrorBox) {
    Scratch s;
    writeBoxGame(s, "<BACKGROUND src=\"cut\">\n<WIPE effect=\"fade\" time=\"2\">\n看不见。<K>\n");
    // The first 40 bytes of a real PNG: the signature and a header, then nothing.
    const std::string png = e2e::readFile(e2e::demoDir() + "/cg/bg_night.png");
    // With 40 bytes or fewer the cut below would copy the whole file and damage nothing.
    ASSERT_GT(png.size(), 40u);
    s.write("game/cg/cut.png", png.substr(0, 40));
    s.write("acts.txt", "answer ok\nclick\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    // A status of 128 or more is taken as death by a signal; other statuses pass, since the test
    // is about the report and not about how the run ends.
    EXPECT_LT(o.exitCode, 128) << "vnplay died of a signal";
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    bool reported = false;
    for (const std::string& line : trace)
        reported = reported || (line.rfind("box\t", 0) == 0 && line.find("ＣＧ文件夹的格式") != std::string::npos);
    EXPECT_TRUE(reported) << e2e::join(trace);
}

// Bytes that are no script at all: unbalanced brackets, lone lead bytes, NULs, quotes.
TEST(DamagedGame, AGarbledScriptPlaysWithoutCrashing) {
    Scratch s;
    // mt19937 yields the same numbers for a seed on each platform, and plain remainders avoid the
    // library-specific distributions, so a failure can be repeated.
    std::mt19937 random(20261221);
    std::string bytes;
    const char* pieces[] = {"<", ">", "\"", "{", "}", "<K>", "<P>", "<WIPE effect=\"", "<BUSTUP name=", "\r\n", "\x81",
                            "\xfe", "<FONT size=\"-99999999999\">", "<R text=\"", "</R>"};
    // About one round in three adds a piece that looks like script, so half-open tags and
    // attributes turn up among the noise; the other rounds add one byte of any value.
    for (int i = 0; i < 3000; ++i) {
        if (random() % 3 == 0)
            bytes += pieces[random() % std::size(pieces)];
        else
            bytes += static_cast<char>(random() % 256);
    }
    bytes.push_back('\0');
    // Called for the two ini files only; the raw bytes must be written afterwards, since this call
    // also writes start.txt.
    writeBoxGame(s, "");
    s.write("game/script/start.txt", bytes);
    e2e::useFastText(s, "damaged");
    // Three answers are ready for boxes and 200 clicks for waits; how many of either the noise
    // brings up is not known beforehand.
    std::string acts = "answer ok\nanswer ok\nanswer ok\n";
    for (int i = 0; i < 200; ++i)
        acts += "click\n";
    s.write("acts.txt", acts);
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_LT(o.exitCode, 128) << "vnplay died of a signal\n" << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    ASSERT_FALSE(trace.empty());
    // The way the run ends is left open, so only the prefix is fixed and the actual ending is
    // printed.
    EXPECT_EQ(trace.back().rfind("end\t", 0), 0u) << trace.back();
    std::printf("the garbled script ended with \"%s\"\n", trace.back().c_str());
}

// Folders that hold no playable game: vnplay says why on stderr and exits 3, while the
// engine's own run ends as it always did (the trace's end line).
TEST(DamagedGame, AGameThatCannotStartIsExplainedWithExitStatus3) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // below the game folder: path, bytes
        std::vector<std::string> options;
        std::vector<std::string> said; // on stderr; "GAME" stands for the game folder's path
        const char* end;               // the trace's last line
    };
    // Turns UTF-8 text into the bytes a game of that code page would hold, since the files below
    // are written as raw bytes.
    auto in = [](std::string_view utf8, int codePage) { return platform::fromUtf8(utf8, codePage); };
    const std::string noStart = "[設定]\r\nname\t=\tnostart\r\ntitle\t=\t没有开始\r\n";
    const std::string missing = "[設定]\r\nname\t=\tmissing\r\nstart\t=\tprologue\r\n";
    // Three endings are told apart: startup when game.ini cannot be opened, nostart when it yields
    // no start key, script when the key leads to no file. In the Japanese case the bytes of 設定
    // from code page 932 read as other characters in 936, so the section is not found; the
    // expected text is put through the same misreading. The garbage string is given a length
    // because it holds a NUL, at which a plain literal would end.
    const Case cases[] = {
        {"an empty folder",
         {},
         {},
         {"vnplay: the game in GAME cannot start: cannot open game.ini in the game folder GAME"},
         "end\tstartup"},
        {"game.ini without a start key",
         {{"game.ini", in(noStart, 936)}},
         {},
         {"game.ini names no start script: no start key in its section [設定] read as code page 936 (GBK); "
          "game.ini holds:\n    [設定]\n    name\t=\tnostart\n    title\t=\t没有开始\n"},
         "end\tnostart"},
        {"a Japanese game.ini read as Chinese",
         {{"game.ini", in("[設定]\r\nstart\t=\tstart.txt\r\n", 932)}},
         {"--codepage", "936"},
         {"no start key in its section [設定] read as code page 936 (GBK); game.ini holds:\n    [" +
          platform::toUtf8(in("設定", 932), 936) + "]\n    start\t=\tstart.txt"},
         "end\tnostart"},
        {"game.ini of garbage",
         {{"game.ini", std::string("\xff\xfe garbage\r\n\0\x01\x80\r\n", 16)}},
         {},
         {"game.ini names no start script", "game.ini holds:\n    \\xFF\\xFE garbage\n"},
         "end\tnostart"},
        {"an empty game.ini", {{"game.ini", ""}}, {}, {"game.ini names no start script", "; game.ini is empty"}, "end\tnostart"},
        {"a start script that is nowhere",
         {{"game.ini", in(missing, 936)}, {"data.pak", ""}, {"Voice.PAK", ""}},
         {},
         {"vnplay: the game in GAME cannot start: the start script prologue (game.ini start) resolves to nothing: "
          "looked for the file GAME/script/prologue.*; in the archives of GAME: data.pak, Voice.PAK\n"},
         "end\tscript"},
    };
    for (const Case& c : cases) {
        Scratch s;
        // The empty-folder case writes no files, so the folder has to be made here.
        std::filesystem::create_directories(s.path() / "game");
        for (const auto& [path, bytes] : c.files)
            s.write("game/" + path, bytes);
        s.write("acts.txt", "answer ignore   # the missing-file prompt of an empty folder\n");
        std::vector<std::string> args{"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(s.file("game"));
        const auto o = e2e::runVnplay(args, s.file("err"));
        EXPECT_EQ(o.exitCode, 3) << c.what << "\n" << o.errors;
        for (std::string said : c.said) {
            // Replaces each GAME, of which the first case has two; the search is case-sensitive,
            // so the lowercase game that ends the inserted path is not matched again.
            for (size_t at; (at = said.find("GAME")) != std::string::npos;)
                said.replace(at, 4, s.file("game"));
            EXPECT_NE(o.errors.find(said), std::string::npos) << c.what << ": wanted\n" << said << "\nin\n" << o.errors;
        }
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        ASSERT_FALSE(trace.empty()) << c.what;
        EXPECT_EQ(trace.back(), c.end) << c.what;
        // A game that cannot start does not join the chooser's recent games.
        EXPECT_FALSE(std::filesystem::exists(s.file("config/vnplay/recent-games"))) << c.what;
    }
}

TEST(DamagedGame, TheMissingFileBoxNamesTheFullPath) {
    Scratch s;
    std::filesystem::create_directories(s.path() / "game");
    s.write("acts.txt", "answer ignore\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                                   s.file("game")},
                                  s.file("err"));
    EXPECT_EQ(o.exitCode, 3) << o.errors;
    const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
    // A box line holds the message and then the answer it got, so this match also shows that
    // ignore was delivered.
    EXPECT_TRUE(has(trace, "box\t  文件夹 " + s.file("game") + "/game.ini 打开失败。\tignore")) << e2e::join(trace);
}

// The start script check finds what the first jump finds: labels, extensions and letter
// case do not make a present script "nowhere".
TEST(DamagedGame, AStartScriptThatIsThereStartsHoweverGameIniNamesIt) {
    // Each spelling must reach the one script written below: with or without the extension, with a
    // label, in capitals, or with a folder in front.
    for (const char* start : {"start", "start#go", "start.txt#go", "START.TXT", "script\\start.txt"}) {
        Scratch s;
        s.writeGameText("game/game.ini", std::string("[設定]\nname\t=\tthere\nstart\t=\t") + start + "\n");
        // Names are resolved below the game's script folder, so script\start.txt leads to
        // script/script/start.txt.
        s.writeGameText(std::string("game/") + (std::string(start) == "script\\start.txt" ? "script/script/start.txt"
                                                                                           : "script/start.txt"),
                        "*go\n在。<K>\n");
        s.write("acts.txt", "quit\n");
        const auto o = e2e::runVnplay({"--headless", "--codepage", "936", "--autoplay", s.file("acts.txt"), s.file("game")},
                                      s.file("err"));
        // A game that cannot start exits with 3, so 0 means the start name was resolved and the
        // run lasted until the quit act.
        EXPECT_EQ(o.exitCode, 0) << start << "\n" << o.errors;
        EXPECT_EQ(o.errors.find("cannot start"), std::string::npos) << start << "\n" << o.errors;
    }
}
