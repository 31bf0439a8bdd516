/*
 * Gives the tests a scratch directory that goes away with its object, and a way to run a program
 * and get back its exit code and output. The output passes through two files in the scratch
 * directory, which are read after the child has ended. The md5sum helper is built on the same
 * call, so it writes these files too, and each run replaces those of the run before.
 */
#pragma once
// Scratch files and child processes for md5check's tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace md5test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "md5check-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        m_path = pattern;
    }
    ~TempDir() {
        // Taking an error code keeps remove_all from throwing out of the destructor; a directory
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return (m_path / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path m_path;
};

inline std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Run {
    // Stays -1 when the program could not be started, which no exit code of a real run can be.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with its output captured; env: the whole environment (empty: ours).
inline Run runProgram(const std::vector<std::string>& args, const TempDir& scratch,
                      const std::vector<std::string>& env = {}) {
    const std::string outFile = scratch.path("stdout.txt");
    const std::string errFile = scratch.path("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The pointers refer to the caller's strings, which stay alive until the spawn call is
        // over; the cast is there because the interface takes non-const pointers.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    Run run;
    pid_t pid = 0;
    // A name without a slash, such as md5sum, is looked up in PATH. Failure comes back as the
    // return value and not through errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                     env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << args[0];
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as the shell does it: SIGABRT, number 6, gives 134 and cannot
    // pass for the program's own 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readAll(outFile);
    run.err = readAll(errFile);
    return run;
}

// coreutils' digest of a file: the reference the file digest is checked against.
inline std::string md5sum(const std::string& file, const TempDir& scratch) {
    const Run run = runProgram({"md5sum", file}, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // md5sum prints the digest first and then the file name; the digest is the first 32
    // characters.
    return run.out.substr(0, 32);
}

} // namespace md5test
