// Loading scripts: preprocessing and tokenizing generated scripts of 1 to 8 MB, a 4 MB script
// with 200 DEFINEs and a macro used 5,000 times, and the tokenizer alone.
//   build/default/bin/bench_script --benchmark_min_time=0.5
#include "platform/CodePage.h"
#include "script/LoadedScript.h"
#include "script/Preprocessor.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Builds script text in memory and times how fast it is preprocessed and split into entries. The
// text is generated before the timed loop, so its cost stays out of the results. Two benchmarks
// hand their text to a shared loop that runs both stages, while the last preprocesses once up
// front and times only the tokenizer. Fixed seeds give each benchmark the same text on every run.
constexpr size_t MB = size_t(1) << 20;

// A script of about `size` bytes of message text and tags with CR LF line ends, as games
// write them: picture, sound and wait tags, inline text tags, comments, labels.
std::string generateScript(size_t size, unsigned seed, int defines = 0, int macroUses = 0) {
    // Must come before the word list, whose fromUtf8 calls convert to the code page set here.
    platform::setAnsiCodePage(932);
    std::mt19937 random(seed);
    const std::string words[] = {platform::fromUtf8("今日は"), platform::fromUtf8("いい天気"),
                                 platform::fromUtf8("ですね。"), "Hello ", "world, ",
                                 platform::fromUtf8("「そうだね」"), platform::fromUtf8("ソフト")};
    std::string s;
    s.reserve(size + 4096);
    for (int i = 0; i < defines; ++i)
        s += "<DEFINE src=\"@N" + std::to_string(i) + "@\" dest=\"name" + std::to_string(i) + "\">\r\n";
    if (macroUses)
        s += "<MACRO name=\"SAY\">\r\n<VOICE file=\"v_WHO\"><FONT color=\"1\">WHO</FONT>: <K>\r\n</MACRO>\r\n";
    // Spread the macro uses and defined names evenly over the text.
    size_t lines = size / 60 + 1;
    // For 4 MB and 5,000 uses, lines is 69,906 and this gives 13 + 1 = 14, a use after every 14th
    // line. The count is approximate, because the loop below stops on bytes, not lines. The + 1
    // keeps the interval above zero when there are more uses than lines; zero means no macro.
    size_t macroEvery = macroUses ? lines / macroUses + 1 : 0;
    for (size_t line = 0; s.size() < size; ++line) {
        switch (random() % 10) {
        case 0: s += "<BACKGROUND file=\"bg" + std::to_string(random() % 50) + "\">\r\n"; break;
        case 1: s += "<WIPE effect=\"fade\" time=\"7\">\r\n"; break;
        case 2: s += "<BGM file=\"bgm0" + std::to_string(random() % 9) + "\" loop=\"on\">\r\n"; break;
        case 3: s += "// a comment about the scene\r\n"; break;
        // The line number keeps marker names unique.
        case 4: s += "<MARKER name=\"l" + std::to_string(line) + "\">\r\n"; break;
        case 5: s += "<!-- a comment directive -->\r\n"; break;
        // Values 6 to 9 land here, so about four lines in ten are message text.
        default:
            for (int w = 0; w < 5; ++w)
                s += words[random() % std::size(words)];
            // Testing defines first avoids a modulo by zero and draws no random number when there
            // are none.
            if (defines && random() % 4 == 0)
                s += "@N" + std::to_string(random() % defines) + "@";
            s += (random() % 3 == 0) ? "<K>\r\n" : "\r\n";
            if (random() % 5 == 0)
                s += "\r\n";
        }
        if (macroEvery && line % macroEvery == 0)
            s += "<SAY WHO=\"Taro\">\r\n";
    }
    return s;
}

script::PreprocessOptions memoryOptions() {
    script::PreprocessOptions options;
    options.fileName = "script\\main.txt";
    // Supplies no text for any name, so nothing is read from disk through this callback.
    options.source = [](std::string_view, std::string&, std::string&) { return false; };
    return options;
}

void loadScript(benchmark::State& state, const std::string& source) {
    script::PreprocessOptions options = memoryOptions();
    size_t entries = 0;
    for (auto _ : state) {
        std::string text = script::preprocess(source, options);
        // A new object each pass, so no entries carry over from the previous one.
        script::LoadedScript loaded;
        loaded.setText("script\\main.txt", text);
        entries = loaded.entries().size();
        benchmark::DoNotOptimize(entries);
    }
    // Throughput counts the source before preprocessing, whereas BM_Tokenize counts the
    // preprocessed text.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
    state.counters["entries"] = double(entries);
}

void BM_PreprocessAndTokenize(benchmark::State& state) {
    std::string source = generateScript(size_t(state.range(0)) * MB, 1);
    loadScript(state, source);
}
BENCHMARK(BM_PreprocessAndTokenize)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DefinesAndMacro(benchmark::State& state) {
    std::string source = generateScript(4 * MB, 2, 200, 5000);
    loadScript(state, source);
}
BENCHMARK(BM_DefinesAndMacro)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state) {
    std::string text = script::preprocess(generateScript(MB, 3), memoryOptions());
    for (auto _ : state) {
        script::LoadedScript loaded;
        loaded.setText("script\\main.txt", text);
        benchmark::DoNotOptimize(loaded.entries().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
