#pragma once
// Runs vntool as users script it: the program in the current folder, its output and status.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tooltest {

struct ToolRun {
    int exit = -1;
    std::string out, err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs vntool in the current folder with the words given (each quoted for the shell).
inline ToolRun vntool(const std::vector<std::string>& words) {
    std::string command = quote(VN_BINARY_DIR "/bin/vntool");
    for (const std::string& w : words)
        command += " " + quote(w);
    // Standard error goes outside the game folder, where no command can take it for game data.
    const std::string errPath =
        (std::filesystem::temp_directory_path() / ("vntool-test-" + std::to_string(::getpid()) + ".err")).string();
    command += " 2>" + quote(errPath);
    ToolRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
        r.out.append(buffer, n);
    int status = ::pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::filesystem::remove(errPath);
    return r;
}

} // namespace tooltest
