// Opening archive members: a folder of three archives, the last with 20,000 members and a
// compressed index, opened the way the engine opens pictures.
//
//   build/default/bin/bench_archive --benchmark_min_time=0.5
#include "platform/CodePage.h"
#include "resource/ArchiveIndex.h"
#include "resource/ArchiveWriter.h"
#include "resource/ResourceStream.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace resource;

namespace {

// Must stay above 12345: members are numbered from 0, so 20,000 gives cg\bg0.png to
// cg\bg19999.png, and ExactName is number 12345.
constexpr int BigMembers = 20000;
const char* const ExactName = "cg\\bg12345.png";
// The dot ends the number, so this finds bg1234.png and not bg12340.png to bg12349.png.
const char* const PrefixName = "cg\\bg1234.*"; // the archive search uses the prefix cg\bg1234.

// The format must take exactly one int, the member's number; names longer than 63 characters would
// be cut off.
void writeArchive(const fs::path& path, int members, const char* format) {
    ArchiveWriter writer(1);
    const uint8_t payload[8] = {'p', 'i', 'c', 't', 'u', 'r', 'e', '!'};
    char name[64];
    for (int i = 0; i < members; ++i) {
        std::snprintf(name, sizeof name, format, i);
        writer.add(name, payload);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    // The result of fclose counts too, since buffered data may reach the disk only then.
    if (!f || !writer.finish(f) || std::fclose(f) != 0)
        std::abort();
}

// The name is resolved against the current folder, which main has set to the scratch folder.
void openOnce(benchmark::State& state, const char* name) {
    ResourceStream s;
    if (!s.open(name)) {
        state.SkipWithError("the member was not found");
        return;
    }
    benchmark::DoNotOptimize(s.size());
}

void BM_FirstOpen(benchmark::State& state) {
    archivecache::setEnabled(true);
    for (auto _ : state) {
        // Runs inside the timed loop, so the time shown includes emptying the cache.
        archivecache::clear();
        openOnce(state, ExactName);
    }
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMicrosecond);

void BM_CachedOpenExact(benchmark::State& state) {
    archivecache::setEnabled(true);
    // This untimed open fills the cache, so the loop doesn't depend on which benchmark ran before.
    openOnce(state, ExactName);
    for (auto _ : state)
        openOnce(state, ExactName);
}
BENCHMARK(BM_CachedOpenExact)->Unit(benchmark::kMicrosecond);

void BM_CachedOpenPrefix(benchmark::State& state) {
    archivecache::setEnabled(true);
    openOnce(state, PrefixName);
    for (auto _ : state)
        openOnce(state, PrefixName);
}
BENCHMARK(BM_CachedOpenPrefix)->Unit(benchmark::kMicrosecond);

void BM_UncachedOpenExact(benchmark::State& state) {
    archivecache::setEnabled(false);
    for (auto _ : state)
        openOnce(state, ExactName);
    // The switch outlives this function, so it is turned back on for whatever runs next.
    archivecache::setEnabled(true);
}
BENCHMARK(BM_UncachedOpenExact)->Unit(benchmark::kMicrosecond);

void BM_UncachedOpenPrefix(benchmark::State& state) {
    archivecache::setEnabled(false);
    for (auto _ : state)
        openOnce(state, PrefixName);
    archivecache::setEnabled(true);
}
BENCHMARK(BM_UncachedOpenPrefix)->Unit(benchmark::kMicrosecond);

// The index lookup alone, without the folder enumeration and the file open around it.
void BM_IndexLookup(benchmark::State& state) {
    FILE* f = std::fopen("c.pak", "rb");
    auto index = ArchiveIndex::read(f, fs::file_size("c.pak"), platform::ansiCodePage());
    // The file can be closed here because the lookups use only the index already read.
    std::fclose(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(index->findFirst(ExactName));
}
BENCHMARK(BM_IndexLookup)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    std::string folder = (fs::temp_directory_path() / "vn-bench-archive-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so folder then holds the real name.
    if (!::mkdtemp(folder.data()))
        return 1;
    const fs::path previous = fs::current_path();
    // Has to come before the archives are written, as they and the benchmarks use relative names.
    fs::current_path(folder);
    writeArchive("a.pak", 200, "data\\a%03d.ini");
    writeArchive("b.pak", 200, "sound\\se%03d.ogg");
    writeArchive("c.pak", BigMembers, "cg\\bg%d.png");
    setMissingFilePrompt(false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Leave the scratch folder before deleting it, or the process would be left in a removed
    // directory.
    fs::current_path(previous);
    fs::remove_all(folder);
    return 0;
}
