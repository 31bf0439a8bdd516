// Message text: characters drawn per second into a text picture at 24 px with the face
// games get ("宋体", Noto Serif CJK SC), with and without antialiasing, through the glyph
// cache and around it; and a full page of 200 characters laid out and drawn (shadow and
// text) without waits.
//
//   build/default/bin/bench_text --benchmark_min_time=0.5
#include "fontshim/FontShimTesting.h"
#include "frame/Settings.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "platform/Font.h"
#include "text/FontRecord.h"
#include "text/GlyphDraw.h"
#include "text/NullMessageHost.h"
#include "text/TextArea.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

// 2,000 different level-1 GB2312 characters, in code order.
std::vector<uint32_t> hanzi() {
    std::vector<uint32_t> codes;
    for (uint32_t lead = 0xB0; codes.size() < 2000; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE && codes.size() < 2000; ++trail)
            if (platform::toCodePoint(lead << 8 | trail, platform::CodePageChinese) != 0xFFFD)
                codes.push_back(lead << 8 | trail);
    return codes;
}

// The fonts come from fontshim with font.ini of an empty folder: "宋体".
void useDefaultFace() {
    static const bool done = [] {
        const auto folder = std::filesystem::temp_directory_path() / "vn-bench-text";
        std::filesystem::create_directories(folder);
        fontshim::testing::reset(folder.string());
        return true;
    }();
    (void)done;
}

void drawGlyphs(benchmark::State& state, text::Antialias aa, platform::GlyphCaching caching) {
    useDefaultFace();
    text::FontRecord record;
    record.logical.height = -24;
    text::createFont(record);
    const platform::Font* font = record.font();
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    state.SetLabel(font->family());
    graphics::MaskedPicture picture;
    picture.create(832, 600, 24);
    picture.mask().create(832, 600, 8);
    const std::vector<uint32_t> codes = hanzi();
    if (caching == platform::GlyphCaching::Use)
        for (uint32_t c : codes) // the cache is warm, as it is after the first pages
            text::drawChar(picture, *font, 0, 0, c, 0xFFFFFF, aa);
    size_t i = 0;
    int32_t x = 0, y = 12;
    for (auto _ : state) {
        const text::DrawnChar d = text::drawChar(picture, *font, x, y, codes[i], 0xFFFFFF, aa, caching);
        benchmark::DoNotOptimize(d);
        if (++i == codes.size())
            i = 0;
        x += 24;
        if (x > 780) {
            x = 0;
            y = y > 540 ? 12 : y + 36;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DrawGlyphAntialiased(benchmark::State& s) {
    drawGlyphs(s, text::Antialias::On, platform::GlyphCaching::Use);
}
void BM_DrawGlyphBilevel(benchmark::State& s) {
    drawGlyphs(s, text::Antialias::Off, platform::GlyphCaching::Use);
}
void BM_DrawGlyphAntialiasedUncached(benchmark::State& s) {
    drawGlyphs(s, text::Antialias::On, platform::GlyphCaching::Bypass);
}
BENCHMARK(BM_DrawGlyphAntialiased);
BENCHMARK(BM_DrawGlyphBilevel);
BENCHMARK(BM_DrawGlyphAntialiasedUncached);

void BM_LayOutPage(benchmark::State& state) {
    useDefaultFace();
    playerSettings().MessageSpeed = 0;
    playerSettings().Antialiasing = static_cast<uint32_t>(state.range(0));
    text::NullMessageHost host;
    text::TextArea area(host);
    // 30 characters a line, seven lines: a page holds the 200 characters.
    area.create(740, 300, 30, 300);
    std::string page;
    const std::vector<uint32_t> codes = hanzi();
    for (int i = 0; i < 200; ++i) {
        const uint32_t c = codes[(i * 7) % codes.size()];
        page += static_cast<char>(c >> 8);
        page += static_cast<char>(c & 0xFF);
    }
    area.addText(page); // the glyphs are cached from here on
    for (auto _ : state) {
        area.clearPage();
        if (area.addText(page) != text::AddResult::Done || area.placed().size() != 200) {
            state.SkipWithError("the page did not hold the text");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.SetLabel(state.range(0) ? "antialiased" : "bilevel");
}
BENCHMARK(BM_LayOutPage)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
