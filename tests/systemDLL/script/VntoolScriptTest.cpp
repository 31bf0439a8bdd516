// The vntool script commands, run as the program is run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Result {
    int status;
    std::string out;
};

// The command goes through the shell, so the callers' single quotes keep '$', '<' and the
// backslash as they are. Error output is dropped and not compared. A status of -1 means that the
// pipe could not be opened or the program did not exit by itself, which matches no expected status
// here.
Result vntool(const std::string& args) {
    std::string command = std::string(VN_BINARY_DIR) + "/bin/vntool " + args + " 2>/dev/null";
    Result r{0, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}};
    char buffer[4096];
    size_t n;
    // Reading to the end before pclose matters: pclose waits for the program, which could block on
    // a full pipe if its output were left unread.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(VntoolScript, CommandsPrintWhatTheLoaderAndTheRulesSee) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path game = fs::temp_directory_path() / ("vn_vntool_script_" + std::to_string(::getpid()));
    fs::create_directories(game / "script");
    // Shift-JIS "テスト" with "ソ" (83 5C, a trail byte like '\') in the middle.
    std::ofstream(game / "script" / "main.txt", std::ios::binary)
        << "<DEFINE src=\"NAME\" dest=\"\x83\x5C\">\r\nNAME\\x\t<K>\r\n\r\n<WIPE>\r\n<BOGUS>// gone\r\n";
    std::string g = "--game " + game.string() + " --codepage 932 script ";

    struct Case {
        std::string args;
        int status;
        std::string out;
    };
    // The result of '$1+$2*3' fixes the order of evaluation: (1 + 2) * 3 is 9, where the usual
    // precedence would give 7.
    const Case cases[] = {
        {"preprocess main.txt", 1, ""}, // not in the game folder itself
        {"preprocess 'script\\main'", 0, "ソ\\\\x\\t<K>\\r\\r<WIPE>\\r<BOGUS>\\r\n"},
        {"tokens 'script\\main.txt'", 0, "ffff\ttext\tソ\\\\x\\t\n1000\tK\t<K>\nffff\ttext\t\\r\\r\n0005\tWIPE\t<WIPE>\n"},
        {"eval --var x=5 'x*-1'", 0, "-5\t-5\n"},
        {"eval --var w=no --global w=yes '+w=$YES'", 0, "1\t1\n"}, // the global shadows
        {"eval '$1+$2*3'", 0, "9\t9\n"},
        {"attr '<SCROLL time2=\"5\" time=\"3\">' time", 0, "5\n"},
        {"attr --default 7 '<BGM file=\"a\">' vol", 0, "7\n"},
        {"attr --directive '<MARKER Name=\"top\">' name", 0, "\n"},
        {"attr --directive '<MARKER NAME=\"top\">' name", 0, "top\n"},
        {"eval", 2, ""},
        {"frobnicate", 2, ""},
    };
    for (const Case& c : cases) {
        Result r = vntool(g + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    fs::remove_all(game);
}
