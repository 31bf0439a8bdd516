/*
 * Checks digestFile on real files in a scratch directory: its digests against the md5sum program,
 * and its failures by setting up each condition for real. The options steer a single call, with
 * the block size deciding how often the progress callback runs. Some tests use that callback to
 * act in the middle of a read, while the cancel test sets its flag from a second thread.
 */
#include "core/FileDigest.h"

#include "TestFiles.h"

#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using md5test::TempDir;

namespace {

// The same size and seed give the same bytes on every run, so a failure can be repeated.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // The generator yields 32-bit values; the cast keeps the low byte.
        c = static_cast<char>(random());
    }
    return bytes;
}

} // namespace

// Sizes around MD5's 64-byte blocks and around the read blocks (a small block size makes
// reads end at every kind of place), checked against coreutils md5sum.
TEST(FileDigest, MatchesMd5sumAroundBlockEdges) {
    TempDir dir;
    // MD5 padding takes at least 9 bytes, one 0x80 and eight for the length. So 55 bytes still fit
    // one block (55 + 9 = 64) while 56 need a second, and 119 and 120 are the same edge one block
    // later. The sizes around 4096 do the same for the read blocks.
    const std::size_t sizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 4095, 4096,
                                 4097, 100000};
    for (std::size_t size : sizes) {
        const std::string file = dir.write("f" + std::to_string(size), randomBytes(size, size));
        const std::string expected = md5test::md5sum(file, dir);
        // With 64 a read ends at each MD5 block, while with 1 MiB every size here fits into one
        // read; the digest must not depend on it.
        for (std::size_t blockSize : {std::size_t(64), std::size_t(4096), std::size_t(1) << 20}) {
            FileDigestOptions options;
            options.blockSize = blockSize;
            const FileDigestResult result = digestFile(file, options);
            ASSERT_TRUE(result.ok()) << failureText(result);
            EXPECT_EQ(hexDigest(result.digest), expected) << size << " bytes, blocks of " << blockSize;
            EXPECT_EQ(result.bytesRead, size);
        }
    }
}

TEST(FileDigest, ReportsWhyAFileCannotBeRead) {
    TempDir dir;
    struct Case {
        std::string path;
        FileDigestFailure failure;
        const char* text;
    };
    // The empty name gives the directory itself, which can be opened but not read, so the failure
    // is Read and not Open. The last row uses a plain file as if it were a directory.
    const Case cases[] = {
        {dir.path("missing"), FileDigestFailure::Open, "cannot open: No such file or directory"},
        {dir.path(""), FileDigestFailure::Read, "read error: Is a directory"},
        {dir.write("plain", "x") + "/below", FileDigestFailure::Open, "cannot open: Not a directory"},
    };
    for (const Case& c : cases) {
        const FileDigestResult result = digestFile(c.path);
        EXPECT_EQ(result.failure, c.failure) << c.path;
        EXPECT_EQ(failureText(result), c.text) << c.path;
    }
}

TEST(FileDigest, ProgressCountsUpToTheSize) {
    TempDir dir;
    const std::string file = dir.write("f", randomBytes(10000, 7));
    std::vector<std::uint64_t> seen;
    FileDigestOptions options;
    options.blockSize = 4096;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 10000u);
        seen.push_back(done);
    };
    ASSERT_TRUE(digestFile(file, options).ok());
    // 10000 bytes in blocks of 4096 are two full reads and a rest of 1808; the last call reports
    // the full size.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{4096, 8192, 10000}));
}

TEST(FileDigest, AWriterHoldingTheLockIsRefused) {
    TempDir dir;
    const std::string file = dir.write("f", "data");
    const int writer = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // A flock lock belongs to the open file description, so this one conflicts with a separate
    // open of the same file even within one process.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(digestFile(file).failure, FileDigestFailure::Locked);
    ::flock(writer, LOCK_UN);
    // The writer's descriptor is still open here: it is the lock that causes the refusal, not the
    // open file.
    EXPECT_TRUE(digestFile(file).ok());
    ::close(writer);
}

TEST(FileDigest, AFileWrittenWhileReadIsReported) {
    TempDir dir;
    const std::string file = dir.write("f", randomBytes(8192, 3));
    FileDigestOptions options;
    options.blockSize = 1024;
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        // True once, after the first of eight blocks, so the file grows while most of it is still
        // unread. The temporary stream is closed at the end of the statement, which puts the bytes
        // in the file before reading goes on.
        if (done == 1024) {
            std::ofstream(file, std::ios::binary | std::ios::app) << "more";
        }
    };
    EXPECT_EQ(digestFile(file, options).failure, FileDigestFailure::Changed);
}

// A pipe without a writer has nothing to read until one comes: the digest waits for it, and a
// cancel request (the window closing) must still end the wait.
TEST(FileDigest, CancelEndsTheWaitOnAnEmptyPipe) {
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Written by one thread and read by another, hence atomic; the options hold only its address,
    // so it has to outlive the call.
    std::atomic<bool> cancel{false};
    FileDigestOptions options;
    options.cancel = &cancel;
    std::thread canceller([&] {
        // The pause gives the digest time to be waiting on the pipe before the request comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that was not joined,
    // which ends the whole process.
    EXPECT_EQ(digestFile(fifo, options).failure, FileDigestFailure::Cancelled);
    canceller.join();
}
