#pragma once
// What the end-to-end tests share: a scratch folder, text files in the game's code page,
// running vnplay as a player would, and reading a trace.
#include "frame/Run.h"
#include "platform/CodePage.h"
#include "vn/Run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-e2e-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        // Settings of the runs stay in here, never in the user's config folder.
        setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    // A text file of the game: UTF-8 with LF here, code page 936 with CR LF on disk.
    void writeGameText(const std::string& name, std::string_view utf8) const {
        std::string text;
        for (char c : utf8) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        write(name, platform::fromUtf8(text, 936));
    }
    void write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct Outcome {
    int exitCode = -1;
    std::string errors; // stderr
};

// Starts vnplay with the arguments, stderr into errorFile and stdout thrown away; the
// process id, or -1 when it could not be started.
inline pid_t spawnVnplay(const std::vector<std::string>& args, const std::string& errorFile) {
    const std::string vnplay = std::string(VN_BINARY_DIR) + "/bin/vnplay";
    std::vector<std::string> all{vnplay};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, vnplay.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs vnplay with the arguments; stderr is collected.
inline Outcome runVnplay(const std::vector<std::string>& args, const std::string& errorFile) {
    Outcome o;
    const pid_t pid = spawnVnplay(args, errorFile);
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    o.errors = readFile(errorFile);
    return o;
}

// The sample game as the build makes it.
inline std::string demoDir() { return std::string(VN_BINARY_DIR) + "/demo"; }

// The sample game as a game folder of the scratch folder: every entry of the built demo
// linked, but its saves, so that each run starts without saved games and keeps its own.
// Answers the folder (scratch/demo).
inline std::string linkedDemo(const Scratch& s, bool withGameIni = true) {
    namespace fs = std::filesystem;
    const fs::path folder = s.path() / "demo";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(demoDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "SAVE" || (!withGameIni && name == "game.ini"))
            continue;
        // The program SYSTEM exec runs must really be inside the game folder: a link
        // leading out of it is refused.
        if (name == "tools")
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), folder / name);
    }
    return folder.string();
}

// Player settings for the game named `name` that show text at once, character by
// character but without the pause between them (MessageSpeed 1), so long plays stay short.
inline void useFastText(const Scratch& s, const std::string& name) {
    s.write("config/korvane/" + name + ".ini", "[General]\nMessageSpeed=1\n");
}

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

// A trace line "transition<TAB>EFFECT<TAB>STEPS<TAB>DROPPED<TAB>MS<TAB>LAST".
struct Transition {
    bool valid = false;
    std::string effect;
    int steps = 0;
    int dropped = 0;
    int ms = 0;
    bool lastDrawn = false;
};

inline Transition parseTransition(const std::string& line) {
    const std::vector<std::string> f = fields(line);
    Transition t;
    if (f.size() != 6 || f[0] != "transition" || (f[5] != "0" && f[5] != "1"))
        return t;
    try {
        t.effect = f[1];
        t.steps = std::stoi(f[2]);
        t.dropped = std::stoi(f[3]);
        t.ms = std::stoi(f[4]);
        t.lastDrawn = f[5] == "1";
        t.valid = true;
    } catch (const std::exception&) {
        t.valid = false;
    }
    return t;
}

// A trace line "movie<TAB>NAME<TAB>WIDTH<TAB>HEIGHT<TAB>SHOWN<TAB>DROPPED<TAB>MS<TAB>HOW".
struct MovieLine {
    bool valid = false;
    std::string name;
    int width = 0;
    int height = 0;
    int shown = 0;
    int dropped = 0;
    int ms = 0;
    std::string how;
};

inline MovieLine parseMovie(const std::string& line) {
    const std::vector<std::string> f = fields(line);
    MovieLine m;
    if (f.size() != 8 || f[0] != "movie")
        return m;
    try {
        m.name = f[1];
        m.width = std::stoi(f[2]);
        m.height = std::stoi(f[3]);
        m.shown = std::stoi(f[4]);
        m.dropped = std::stoi(f[5]);
        m.ms = std::stoi(f[6]);
        m.how = f[7];
        m.valid = true;
    } catch (const std::exception&) {
        m.valid = false;
    }
    return m;
}

// A movie line without what the clock decides: a movie played to its end keeps its frames
// (shown + dropped), one cut short only how it ended.
inline std::string movieWithoutTimes(const MovieLine& m) {
    std::string out = "movie\t" + m.name + "\t" + std::to_string(m.width) + "\t" + std::to_string(m.height);
    if (m.how == "end")
        out += "\t" + std::to_string(m.shown + m.dropped) + " frames";
    return out + "\t" + m.how;
}

// The trace without what varies between runs. A movie line as movieWithoutTimes gives it.
// Of a transition line that is the effect, its steps folded to rendered + dropped (how many made it depends on the machine's load,
// how many were planned does not) and whether its last step was drawn; so a transition
// cut short or ending on a dropped step still differs.
// A motion effect's line "motion<TAB>KIND<TAB>STEPS<TAB>DROPPED<TAB>MS" as its kind and the
// steps it took, rendered or dropped: "motion<TAB>KIND<TAB>N steps"; other lines as they are.
inline std::optional<std::string> motionWithoutTimes(const std::string& line) {
    const std::vector<std::string> f = fields(line);
    if (f.size() != 5 || f[0] != "motion")
        return std::nullopt;
    try {
        return "motion\t" + f[1] + "\t" + std::to_string(std::stoi(f[2]) + std::stoi(f[3])) + " steps";
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline std::vector<std::string> withoutTimes(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        if (const MovieLine m = parseMovie(line); m.valid) {
            out.push_back(movieWithoutTimes(m));
            continue;
        }
        // The ending roll: its steps drawn and dropped together, without its time.
        if (const std::vector<std::string> f = fields(line); f.size() == 4 && f[0] == "ending") {
            try {
                out.push_back("ending\t" + std::to_string(std::stoi(f[1]) + std::stoi(f[2])) + " steps");
                continue;
            } catch (const std::exception&) {
            }
        }
        if (std::optional<std::string> motion = motionWithoutTimes(line)) {
            out.push_back(*motion);
            continue;
        }
        const Transition t = parseTransition(line);
        out.push_back(t.valid ? "transition\t" + t.effect + "\t" + std::to_string(t.steps + t.dropped) + " steps" +
                                    (t.lastDrawn ? "\tlast drawn" : "")
                              : line);
    }
    return out;
}

inline std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Where two traces part, with a few lines of context, for a failure message.
inline std::string firstDifference(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    if (i == actual.size() && i == expected.size())
        return {};
    std::string out = "first difference at line " + std::to_string(i + 1) + "\n";
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k)
        out += "    " + actual[k] + "\n";
    out += "  actual:   " + (i < actual.size() ? actual[i] : std::string("(end)")) + "\n";
    out += "  expected: " + (i < expected.size() ? expected[i] : std::string("(end)")) + "\n";
    return out;
}

struct InProcessRun {
    int launchResult = -1; // what run() answered (always 0)
    int status = -1;       // the launch record's exit status
    std::string message;
    std::vector<std::string> trace;
};

// The engine in this process, headless, in the scratch's folder "game", with the autoplay
// acts (written to acts.txt) and a trace; `attach` joins the subsystems to the game;
// `debugger` is the debugger library the launcher names (empty: none).
inline InProcessRun runHeadlessInProcess(const Scratch& s, const std::string& acts, frame::AttachFunction attach,
                                         const std::string& debugger = {}) {
    s.write("acts.txt", acts);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(s.path() / "game");
    const std::string autoplay = s.file("acts.txt");
    const std::string trace = s.file("trace");
    VnLaunch launch{};
    launch.size = sizeof launch;
    launch.version = VN_LAUNCH_VERSION;
    launch.codePage = 936;
    launch.headless = 1;
    launch.autoplayPath = autoplay.c_str();
    launch.tracePath = trace.c_str();
    launch.debuggerPath = debugger.empty() ? nullptr : debugger.c_str();
    InProcessRun run;
    run.launchResult = frame::runEngine(&launch, VN_SW_SHOWNORMAL, "launcher title", attach);
    std::filesystem::current_path(previous);
    run.status = launch.exitStatus;
    run.message = launch.exitMessage;
    run.trace = lines(readFile(trace));
    return run;
}

} // namespace e2e
