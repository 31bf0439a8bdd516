// Start-up: from starting vnplay on the sample game to its first picture reaching the
// window (the engine's "first frame" mark on stderr, VN_REPORT_FIRST_FRAME), beside the same
// for `vnplay --version` (the cost of starting the program and nothing else). Headless
// always; in a real window too when DISPLAY is set (run under `xvfb-run -a`). Each run is a
// repetition: read the median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kBin = std::string(VN_BINARY_DIR) + "/bin/vnplay";
const std::string kDemo = std::string(VN_BINARY_DIR) + "/demo";

// A scratch runtime and config folder, so that the player settings (and what is kept in
// them) live as a player's would between runs.
const std::string& scratch() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-bench-start-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return path;
}

// Starts vnplay with args and returns the seconds until `mark` appears on its stderr (or
// until it exits when mark is empty); the program is then asked to end (SIGTERM) and waited for.
double timeStart(const std::vector<std::string>& args, const std::string& mark, bool headless) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("VN_REPORT_FIRST_FRAME=1");
    env.push_back("XDG_CONFIG_HOME=" + scratch() + "/config");
    env.push_back("XDG_DATA_HOME=" + scratch() + "/data");
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (headless)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{kBin};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kBin.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string seen;
    double seconds = -1;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            if (mark.empty())
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        seen.append(buffer, static_cast<size_t>(n));
        if (!mark.empty() && seen.find(mark) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGTERM);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void run(benchmark::State& state, const std::vector<std::string>& args, const std::string& mark, bool headless) {
    if (!headless && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        const double seconds = timeStart(args, mark, headless);
        if (seconds < 0) {
            state.SkipWithError("vnplay did not show its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_Version(benchmark::State& state) { run(state, {"--version"}, "", true); }
void BM_FirstFrameHeadless(benchmark::State& state) {
    run(state, {"--headless", kDemo}, "vnplay: first frame", true);
}
void BM_FirstFrameWindow(benchmark::State& state) { run(state, {kDemo}, "vnplay: first frame", false); }

// A game of one line of text and no movie: what the start costs without FFmpeg.
const std::string& stillGame() {
    static const std::string folder = [] {
        const std::filesystem::path dir = std::filesystem::path(scratch()) / "still";
        std::filesystem::create_directories(dir / "script");
        // game.ini in code page 936: [設定] name still, start start.txt.
        std::FILE* ini = std::fopen((dir / "game.ini").c_str(), "wb");
        std::fputs("[\xD4\x4F\xB6\xA8]\r\nname\t=\tstill\r\nstart\t=\tstart.txt\r\n", ini);
        std::fclose(ini);
        std::FILE* script = std::fopen((dir / "script/start.txt").c_str(), "wb");
        std::fputs("hello\r\n", script);
        std::fclose(script);
        return dir.string();
    }();
    return folder;
}
void BM_FirstFrameStillGameHeadless(benchmark::State& state) {
    run(state, {"--headless", stillGame()}, "vnplay: first frame", true);
}

} // namespace

BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_FirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_FirstFrameStillGameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_FirstFrameWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);

BENCHMARK_MAIN();
