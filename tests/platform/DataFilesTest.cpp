// Replacing a file atomically: a writer killed before the rename and a write that runs out
// of room both leave the earlier file as it was.
#include "platform/DataFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vn-datafiles-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

std::string contents(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes))
        return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs fn in a child process; answers its wait status.
template <typename Fn>
int inChild(Fn fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(DataFiles, ReplaceCreatesFoldersAndReplacesTheFileLeavingNothingElse) {
    Folder f;
    const std::string path = f.file("SAVE/deeper/save.dat");
    ASSERT_EQ(platform::replaceFile(path, "first", 5), 0);
    EXPECT_EQ(contents(path), "first");
    ASSERT_EQ(platform::replaceFile(path, "second!", 7), 0);
    EXPECT_EQ(contents(path), "second!");
    EXPECT_EQ(entries(f.path / "SAVE/deeper"), std::vector<std::string>{"save.dat"});
}

TEST(DataFiles, AWriterKilledBeforeTheRenameLeavesTheOldFileIntact) {
    Folder f;
    const std::string path = f.file("save.dat");
    ASSERT_EQ(platform::replaceFile(path, "old contents", 12), 0);
    const int status = inChild([&] {
        platform::AtomicFile file;
        if (file.open(path) != 0)
            _exit(2);
        const std::string big(1 << 20, 'n');
        if (file.write(big.data(), big.size()) != 0)
            _exit(3);
        raise(SIGKILL); // the crash: written in full, never renamed
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(contents(path), "old contents");
    // The killed writer's temporary file is all that is left of it; the next write goes on.
    EXPECT_EQ(entries(f.path).size(), 2u);
    ASSERT_EQ(platform::replaceFile(path, "new", 3), 0);
    EXPECT_EQ(contents(path), "new");
}

TEST(DataFiles, AWriteThatRunsOutOfRoomFailsAndKeepsTheOldFile) {
    Folder f;
    const std::string path = f.file("sys01.dat");
    ASSERT_EQ(platform::replaceFile(path, "kept", 4), 0);
    // A file size limit stands in for a full disk: the write fails part way (EFBIG).
    const int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(100000, 'x');
        const int rc = platform::replaceFile(path, big.data(), big.size());
        _exit(rc == EFBIG ? 0 : 10 + (rc & 0x7F));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(path), "kept");
    EXPECT_EQ(entries(f.path), std::vector<std::string>{"sys01.dat"});
}

TEST(DataFiles, ReadWholeFileStopsAtItsLimitAndFailsOnFolders) {
    Folder f;
    ASSERT_EQ(platform::replaceFile(f.file("a"), "abcdef", 6), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::readWholeFile(f.file("a"), bytes, 4));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcd");
    EXPECT_FALSE(platform::readWholeFile(f.path.string(), bytes));
    EXPECT_FALSE(platform::readWholeFile(f.file("missing"), bytes));
}

} // namespace
