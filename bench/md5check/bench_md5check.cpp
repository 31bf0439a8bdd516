// Throughput of md5check's file digest on a large file held in the page cache, beside
// coreutils md5sum over the same file in the same run, QCryptographicHash (the other library
// we could have used) and our own TMd5Digest.
//
//   build/default/bin/bench_md5check                  1 GiB file in $TMPDIR, made once
//   MD5CHECK_BENCH_MB=256 build/default/bin/bench_md5check
//   MD5CHECK_BENCH_FILE=/path/to/file build/default/bin/bench_md5check

#include "core/FileDigest.h"
#include "core/Md5Digest.h"

#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times MD5 digests of one big file and compares their throughput. The file benchmarks take their
// path from benchFile(), which makes or finds the file once, reads it into the page cache and
// keeps the path for the rest of the run, so they digest the same bytes. Two helpers time one
// digest each, in this process or in a spawned md5sum, and return seconds, or -1 on failure, which
// the callers turn into a skipped benchmark. The last benchmark hashes a string in memory and
// needs no file.
extern char** environ;

namespace {

// The shift turns MiB into bytes: 256 gives 268435456, and with the variable unset 1024 gives 1
// GiB.
std::uint64_t benchSize() {
    const char* mb = std::getenv("MD5CHECK_BENCH_MB");
    return (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
}

// Reads the whole file once, so that every measurement finds it in the page cache.
void warm(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> block(1 << 20);
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// The initialiser of the static runs on the first call only. Callers ask for the path ahead of
// their timing loop, which keeps making and warming the file out of the measured time.
const std::string& benchFile() {
    static const std::string path = [] {
        // A file named by the user is only read, never created or resized.
        if (const char* given = std::getenv("MD5CHECK_BENCH_FILE")) {
            warm(given);
            return std::string(given);
        }
        const std::uint64_t size = benchSize();
        // The size is part of the name, so runs with different sizes keep separate files.
        const std::string file =
            (std::filesystem::temp_directory_path() /
             ("md5check-bench-" + std::to_string(size >> 20) + "M.bin")).string();
        std::error_code error;
        // For a missing file this overload sets the error and returns the largest uintmax_t, which
        // differs from the size, so one test covers both a missing file and one of the wrong
        // length.
        if (std::filesystem::file_size(file, error) != size) {
            // The fixed seed gives the same contents whenever the file is made again.
            std::mt19937_64 random(1321);
            std::vector<std::uint64_t> block((1 << 20) / 8);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            for (std::uint64_t written = 0; fd >= 0 && written < size; written += 1 << 20) {
                for (auto& word : block) {
                    word = random();
                }
                // A write cut short leaves a file of the wrong length, which the size test of the
                // next run rejects and replaces.
                if (::write(fd, block.data(), 1 << 20) != 1 << 20) {
                    break;
                }
            }
            ::close(fd);
        }
        warm(file);
        return file;
    }();
    return path;
}

std::int64_t fileSize() {
    return static_cast<std::int64_t>(std::filesystem::file_size(benchFile()));
}

// Wall time in seconds for one md5sum process, including its start and exit, or -1 if it could not
// be started or did not exit with 0.
double runMd5sum(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The checksum line goes to /dev/null instead of mixing with the benchmark's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("md5sum"), const_cast<char*>(file.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Starts nonzero so that a failed spawn, which skips waitpid, is reported as a failure below.
    int status = -1;
    if (posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runDigestFile(const std::string& file, std::size_t blockSize) {
    FileDigestOptions options;
    options.blockSize = blockSize;
    const auto start = std::chrono::steady_clock::now();
    const FileDigestResult result = digestFile(file, options);
    // Keeps the digest in use, so the optimiser cannot discard the work being timed.
    benchmark::DoNotOptimize(result.digest);
    if (!result.ok()) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DigestFile(benchmark::State& state) {
    const std::string& file = benchFile();
    for (auto _ : state) {
        if (runDigestFile(file, static_cast<std::size_t>(state.range(0))) < 0) {
            state.SkipWithError("digestFile failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
}
// The argument is the read block size in bytes, from 64 KiB to 4 MiB.
BENCHMARK(BM_DigestFile)
    ->ArgName("block")
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Md5sum(benchmark::State& state) {
    const std::string& file = benchFile();
    for (auto _ : state) {
        if (runMd5sum(file) < 0) {
            state.SkipWithError("md5sum failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
}
// The hashing happens in a child process, whose CPU time is not charged to this one; only real
// time gives a meaningful rate here.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our digest and md5sum taken in turn in every iteration; "ratio" is our throughput over
// md5sum's (above 1: faster than md5sum).
void BM_RatioToMd5sum(benchmark::State& state) {
    const std::string& file = benchFile();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double a = runDigestFile(file, std::size_t(1) << 20);
        const double b = runMd5sum(file);
        if (a < 0 || b < 0) {
            state.SkipWithError("a digest failed");
            return;
        }
        ours += a;
        theirs += b;
    }
    // Both sides digest the same bytes, so the throughput ratio is the inverse of the time ratio:
    // 2 s for ours and 3 s for md5sum give 1.5.
    state.counters["ratio"] = theirs / ours;
    // Megabytes here are 10^6 bytes: three passes over 1 GiB in 6 s come to about 537.
    state.counters["md5check_MBps"] = double(fileSize()) * state.iterations() / ours / 1e6;
    state.counters["md5sum_MBps"] = double(fileSize()) * state.iterations() / theirs / 1e6;
}
BENCHMARK(BM_RatioToMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same read loop through QCryptographicHash: the library we did not choose.
void BM_QCryptographicHash(benchmark::State& state) {
    const std::string& file = benchFile();
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        // A hash object accumulates what it is given, so each pass needs a fresh one.
        QCryptographicHash hash(QCryptographicHash::Md5);
        ssize_t n = 0;
        while ((n = ::read(fd, block.data(), block.size())) > 0) {
            // The view passes just the n bytes read, without copying them; the last block is
            // usually shorter than the buffer.
            hash.addData(QByteArrayView(block.data(), n));
        }
        ::close(fd);
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
}
BENCHMARK(BM_QCryptographicHash)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text page's own implementation, over memory.
void BM_TMd5Digest(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    const TMd5Digest md5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(md5.digest(text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 1 KiB brings out the fixed cost of a call, 16 MiB the steady rate.
BENCHMARK(BM_TMd5Digest)->Arg(1 << 10)->Arg(16 << 20);

} // namespace

BENCHMARK_MAIN();
