// Glyphs rasterised per second at 24 px with the CJK faces games get ("宋体" is Noto Serif
// CJK SC, "ＭＳ ゴシック" is IPA Gothic), grey levels and bilevel, through the glyph cache
// and around it.
//
//   build/default/bin/bench_glyph --benchmark_min_time=0.5
#include "platform/CodePage.h"
#include "platform/Font.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace platform;

namespace {

struct Face {
    const char* name;
    int charset;
};
const Face kFaces[] = {{"宋体", 134}, {"ＭＳ ゴシック", 128}};

std::unique_ptr<Font> makeFont(const Face& face) {
    LogicalFont lf;
    lf.height = -24;
    lf.weight = 400;
    lf.charSet = static_cast<uint8_t>(face.charset);
    lf.face = fromUtf8(face.name, ansiCodePage());
    return createFont(lf);
}

// 2,000 different kanji of the font's code page, in code order: level-1 GB2312 rows, or
// the JIS level-1 rows of CP932.
std::vector<uint32_t> kanji(int codePage) {
    std::vector<uint32_t> codes;
    const uint32_t firstLead = codePage == CodePageJapanese ? 0x88 : 0xB0;
    for (uint32_t lead = firstLead; codes.size() < 2000; ++lead) {
        for (uint32_t trail = codePage == CodePageJapanese ? 0x40 : 0xA1; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || (codePage != CodePageJapanese && trail > 0xFE))
                continue;
            if (toCodePoint(lead << 8 | trail, codePage) != 0xFFFD)
                codes.push_back(lead << 8 | trail);
        }
    }
    codes.resize(2000);
    return codes;
}

void run(benchmark::State& state, GlyphFormat format, GlyphCaching caching) {
    const Face& face = kFaces[state.range(0)];
    auto font = makeFont(face);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    state.SetLabel(font->family());
    const std::vector<uint32_t> codes = kanji(font->codePage());
    if (caching == GlyphCaching::Use) {
        for (uint32_t code : codes)
            benchmark::DoNotOptimize(font->glyph(code, format));
    }
    size_t i = 0;
    for (auto _ : state) {
        GlyphRef g = font->glyph(codes[i], format, caching);
        benchmark::DoNotOptimize(g);
        if (++i == codes.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GlyphGreyUncached(benchmark::State& s) { run(s, GlyphFormat::Gray17, GlyphCaching::Bypass); }
void BM_GlyphGreyCached(benchmark::State& s) { run(s, GlyphFormat::Gray17, GlyphCaching::Use); }
void BM_GlyphMonoUncached(benchmark::State& s) { run(s, GlyphFormat::Mono, GlyphCaching::Bypass); }
void BM_GlyphMonoCached(benchmark::State& s) { run(s, GlyphFormat::Mono, GlyphCaching::Use); }

// A line of text measured and fetched as the message window does per character.
void BM_ExtentOfCachedLine(benchmark::State& state) {
    auto font = makeFont(kFaces[0]);
    const std::string line = fromUtf8("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。", 936);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->extent(line));
    state.SetItemsProcessed(state.iterations() * 24);
}

} // namespace

BENCHMARK(BM_GlyphGreyUncached)->DenseRange(0, 1);
BENCHMARK(BM_GlyphGreyCached)->DenseRange(0, 1);
BENCHMARK(BM_GlyphMonoUncached)->DenseRange(0, 1);
BENCHMARK(BM_GlyphMonoCached)->DenseRange(0, 1);
BENCHMARK(BM_ExtentOfCachedLine);

BENCHMARK_MAIN();
