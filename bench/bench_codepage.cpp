// Guessing a game's code page at start-up: the scoring of game.ini, SYSTEM.INI and a start
// script (each read up to its first 64 KiB) in Japanese and in Chinese.
//   build/default/bin/bench_codepage --benchmark_min_time=0.5
#include "base/CodePageGuess.h"
#include "platform/CodePage.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A game's three files of about `scriptSize` bytes of script in the code page: sentences
// drawn at random from a few dozen, so that kana, kanji and tags mix as they do in games.
std::vector<std::string> gameFiles(int codePage, size_t scriptSize) {
    const char* japanese[] = {"「今夜は星がよく見えるね」", "庭の向こうで、誰かが笑った。", "夜の庭に、星がひとつ落ちてきた。",
                              "旅の人、こんばんは。", "明日もまた会えるかな。"};
    const char* chinese[] = {"“今晚的星星真亮啊。”", "花园的另一边，有人轻轻地笑了起来。", "我们明天再来这里看看吧。",
                             "旅人，晚上好。", "一颗星星落在了夜晚的花园里。"};
    const bool ja = codePage == 932;
    std::mt19937 random(7);
    std::string script;
    while (script.size() < scriptSize) {
        if (random() % 4 == 0)
            script += "<BACKGROUND src=\"bg" + std::to_string(random() % 40) + "\">\r\n";
        script += platform::fromUtf8(ja ? japanese[random() % 5] : chinese[random() % 5], codePage) + "<K>\r\n";
    }
    return {platform::fromUtf8("[設定]\r\nname\t=\tgame\r\ntitle\t=\t星の庭\r\nstart\t=\tstart.txt\r\n", codePage),
            platform::fromUtf8("[システム]\r\nwidth\t=\t800\r\nheight\t=\t600\r\n[メッセージ]\r\nfontSize\t=\t24\r\n", codePage),
            script};
}

void BM_GuessCodePage(benchmark::State& state) {
    const int codePage = static_cast<int>(state.range(0));
    const std::vector<std::string> files = gameFiles(codePage, static_cast<size_t>(state.range(1)));
    size_t bytes = 0;
    for (const std::string& f : files)
        bytes += std::min<size_t>(f.size(), 64 * 1024);
    for (auto _ : state) {
        const base::CodePageGuess g = base::guessCodePage(files);
        if (static_cast<int>(g.codePage) != codePage)
            state.SkipWithError("guessed the other code page");
        benchmark::DoNotOptimize(g);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

BENCHMARK(BM_GuessCodePage)->Args({932, 4 * 1024})->Args({932, 1 << 20})->Args({936, 4 * 1024})->Args({936, 1 << 20})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
