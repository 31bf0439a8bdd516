// vnplay as a player or a script starts it: exit status, messages, trace, screenshot.
#include "E2eSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <sys/types.h>

using e2e::Scratch;

TEST(Vnplay, MissingGameIniExitsNonZeroNamingTheFileAndTheFolder) {
    Scratch s;
    std::filesystem::create_directories(s.path() / "game");
    s.write("acts.txt", "answer ignore   # the missing-file prompt\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_NE(o.errors.find("cannot start: cannot open game.ini in the game folder " + s.file("game")), std::string::npos)
        << o.errors;

    // Nobody answers the prompt of a headless run: it ends, quoting the box.
    const auto unanswered = e2e::runVnplay({"--headless", s.file("game")}, s.file("err"));
    EXPECT_NE(unanswered.exitCode, 0);
    EXPECT_NE(unanswered.errors.find("a message box had no answer"), std::string::npos) << unanswered.errors;
    EXPECT_NE(unanswered.errors.find("game.ini"), std::string::npos);
}

TEST(Vnplay, BadOptionsAndAnUnreadableAutoplayFileAreReported) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nstart\t=\tstart.txt\n");
    s.write("acts.txt", "click\nwiggle 3\n");
    auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")}, s.file("err"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.errors.find("autoplay line 2: unknown act: wiggle 3"), std::string::npos) << o.errors;
    o = e2e::runVnplay({"--codepage", "1252", s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 2);
    o = e2e::runVnplay({"--scale", "bicubic", s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.errors.find("--scale takes smooth, sharp or integer"), std::string::npos) << o.errors;
    o = e2e::runVnplay({"--headless", s.file("no such folder")}, s.file("err"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.errors.find("cannot open the game folder"), std::string::npos);
}

namespace {

// vnplay started in the background, as a desktop session or a terminal runs it.
class RunningVnplay {
public:
    RunningVnplay(const std::vector<std::string>& args, const std::string& errorFile)
        : m_pid(e2e::spawnVnplay(args, errorFile)) {}
    ~RunningVnplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }
    void signal(int number) const { kill(m_pid, number); }
    // The exit status; -N when the process was killed by signal N instead of exiting.
    int wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
};

// Until the trace holds a line starting with `prefix` (the run's progress, not its speed,
// is what is waited for; the limit only keeps a broken run from hanging the test).
bool waitForTraceLine(const std::string& trace, const std::string& prefix) {
    for (int i = 0; i < 3000; ++i) {
        for (const std::string& line : e2e::lines(e2e::readFile(trace)))
            if (line.rfind(prefix, 0) == 0)
                return true;
        usleep(10'000);
    }
    return false;
}

} // namespace

TEST(Vnplay, TerminationSignalsCloseTheGameInOrder) {
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        Scratch s;
        s.writeGameText("game/game.ini", "[設定]\nname\t=\tsignalled\nstart\t=\tstart.txt\n");
        s.writeGameText("game/script/start.txt", "<BACKGROUND src=\"#3366CC\">\n<WIPE effect=\"\" time=\"1\">\n等着。<K>\n");
        // A long sleep keeps the headless run from ending by itself while it waits.
        s.write("acts.txt", "sleep 60000\n");
        RunningVnplay vnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace"),
                              "--screenshot-on-exit", s.file("last.png"), s.file("game")},
                             s.file("err"));
        ASSERT_TRUE(vnplay.started());
        ASSERT_TRUE(waitForTraceLine(s.file("trace"), "wait\t")) ;
        vnplay.signal(number);
        EXPECT_EQ(vnplay.wait(), 128 + number) << e2e::readFile(s.file("err"));
        EXPECT_NE(e2e::readFile(s.file("err")).find("vnplay: stopped by signal " + std::to_string(number)),
                  std::string::npos)
            << e2e::readFile(s.file("err"));
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "end\tsignal") << e2e::join(trace);
        // The close asked nothing.
        for (const std::string& line : trace)
            EXPECT_NE(line.rfind("box\t", 0), 0u) << line;
        const QImage shot(QString::fromStdString(s.file("last.png")));
        ASSERT_EQ(shot.size(), QSize(800, 600));
        EXPECT_EQ(shot.pixel(10, 10), qRgb(0x33, 0x66, 0xCC));
        // The shut-down order ran: the window position is saved.
        EXPECT_NE(e2e::readFile(s.file("config/korvane/signalled.ini")).find("XPos"), std::string::npos);
    }
}

TEST(Vnplay, VersionPrintsTheProjectsVersionAndExitsZero) {
    const std::string command = std::string(VN_BINARY_DIR) + "/bin/vnplay --version";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    const int status = pclose(out);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line), std::string("vnplay ") + VN_PROJECT_VERSION + "\n");
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// FFmpeg (the media module and the few hundred libraries it maps) is loaded when a game
// first opens a movie or a sound only FFmpeg decodes, never at start: the dynamic loader's
// own log (LD_DEBUG=files) says which libraries a run mapped.
TEST(Vnplay, TheMediaLibrariesAreLoadedOnlyWhenAGameFirstNeedsThem) {
    Scratch s;
    s.writeGameText("still/game.ini", "[設定]\nname\t=\tstill\nstart\t=\tstart.txt\n");
    s.writeGameText("still/script/start.txt", "こんにちは\n");
    s.writeGameText("movie/game.ini", "[設定]\nname\t=\tmoving\nstart\t=\tstart.txt\n");
    s.writeGameText("movie/script/start.txt", "<MOVIE src=\"star\">\n");
    std::filesystem::create_directories(s.path() / "movie/mpeg");
    std::filesystem::copy_file(e2e::demoDir() + "/mpeg/star.mpg", s.file("movie/mpeg/star.mpg"));
    s.write("acts", "click\nclick\nclick\n");

    setenv("LD_DEBUG", "files", 1);
    const auto still = e2e::runVnplay({"--headless", "--autoplay", s.file("acts"), s.file("still")}, s.file("err1"));
    const auto moving = e2e::runVnplay({"--headless", "--autoplay", s.file("acts"), "--trace", s.file("trace"),
                                        s.file("movie")}, s.file("err2"));
    unsetenv("LD_DEBUG");
    EXPECT_EQ(still.exitCode, 0);
    EXPECT_EQ(moving.exitCode, 0);
    ASSERT_NE(still.errors.find("libsystem.so"), std::string::npos) << "no loader log";
    EXPECT_EQ(still.errors.find("libvnmedia.so"), std::string::npos);
    EXPECT_EQ(still.errors.find("libavformat"), std::string::npos);
    EXPECT_NE(moving.errors.find("libvnmedia.so"), std::string::npos);
    EXPECT_NE(moving.errors.find("libavformat"), std::string::npos);
    EXPECT_NE(e2e::readFile(s.file("trace")).find("movie\tmpeg"), std::string::npos);
}

// vnplay without a game folder: the chooser, driven by the acts that lead the autoplay file;
// the acts after it are the game's. "GAME" in an act stands for the game folder's path.
TEST(Vnplay, WithoutAGameFolderTheChooserPicksTheGame) {
    struct Case {
        const char* what;
        std::string acts;
        int exitCode;
        std::vector<std::string> traceStart; // the first lines of the trace
        const char* end;                     // its last line
        const char* said;                    // on stderr, or null
    };
    const std::vector<std::string> played{"dialog\t120\tvnplay: choose a game", "dialog-end\t120\t1", "codepage\t936\tauto",
                                          "title\tscript\\\\start.txt"};
    const Case cases[] = {
        {"the first recent game", "control 1001 0\ncontrol 1\nquit\n", 0, played, "end\tquit", nullptr},
        {"a typed game folder", "control 1002\ntype GAME\nkey enter\nquit\n", 0, played, "end\tquit", nullptr},
        {"a typed game.ini, an answer for the game before", "answer ok\ncontrol 1002\ntype GAME/game.ini\ncontrol 1\nquit\n",
         0, played, "end\tquit", nullptr},
        {"a folder that is no game, then Cancel", "control 1002\ntype /\ncontrol 1\ncontrol 2\n", 0,
         {"dialog\t120\tvnplay: choose a game", "dialog-end\t120\t2"}, "end\tchooser", nullptr},
        {"no acts for it", "", 1, {"dialog\t120\tvnplay: choose a game", "dialog-end\t120\t2"}, "end\tchooser",
         "the game chooser had no answer"},
        {"a control it lacks", "control 999\n", 1, {"dialog\t120\tvnplay: choose a game"}, "end\tautoplay",
         "the dialog 120 has no control 999"},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.writeGameText("game/game.ini", "[設定]\nname\t=\tchooser\ntitle\t=\t选择的游戏\nstart\t=\tstart.txt\n");
        s.writeGameText("game/script/start.txt", "选好了。<K>\n");
        // The other recent game lies further back.
        s.write("config/vnplay/recent-games",
                "2026-12-20 21:00\t" + s.file("game") + "\tchooser\n2026-12-01 08:00\t/games/elsewhere\telsewhere\n");
        std::string acts = c.acts;
        for (size_t at; (at = acts.find("GAME")) != std::string::npos;)
            acts.replace(at, 4, s.file("game"));
        s.write("acts.txt", acts);
        const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), "--trace", s.file("trace")},
                                      s.file("err"));
        EXPECT_EQ(o.exitCode, c.exitCode) << c.what << "\n" << o.errors;
        const std::vector<std::string> trace = e2e::lines(e2e::readFile(s.file("trace")));
        ASSERT_GE(trace.size(), c.traceStart.size()) << c.what << "\n" << e2e::join(trace);
        EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(c.traceStart.size())),
                  c.traceStart)
            << c.what;
        EXPECT_EQ(trace.back(), c.end) << c.what;
        if (c.said) {
            EXPECT_NE(o.errors.find(c.said), std::string::npos) << c.what << "\n" << o.errors;
        }
        // A game played goes first in the recent games, under its title; otherwise nothing changes.
        const std::vector<std::string> recent = e2e::lines(e2e::readFile(s.file("config/vnplay/recent-games")));
        const std::string first = c.exitCode == 0 && c.traceStart == played
                                      ? "\t" + s.file("game") + "\t选择的游戏"
                                      : "2026-12-20 21:00\t" + s.file("game") + "\tchooser";
        ASSERT_GE(recent.size(), 2u) << c.what;
        const std::string& line = recent[0][0] == '#' ? recent[1] : recent[0];
        EXPECT_NE(line.find(first), std::string::npos) << c.what << ": " << line;
    }
}

TEST(Vnplay, WithoutAGameFolderOrADisplayItSaysSoAndShowsTheUsage) {
    Scratch s;
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
        unsetenv(name);
    }
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tnodisplay\nstart\t=\tstart.txt\n");
    s.writeGameText("game/script/start.txt", "你好。<K>\n");
    const auto o = e2e::runVnplay({}, s.file("err"));
    // With a game folder but no display: said in one line, not a crash inside Qt.
    const auto withGame = e2e::runVnplay({s.file("game")}, s.file("err2"));
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.errors.rfind("vnplay: no display for the game chooser: name a game folder\n\nusage: vnplay", 0), 0u)
        << o.errors;
    EXPECT_EQ(withGame.exitCode, 1);
    EXPECT_EQ(withGame.errors.rfind("vnplay: no display to show the game on", 0), 0u) << withGame.errors;
}
