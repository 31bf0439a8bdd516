// Message text: characters drawn per second into a text picture at 24 px with the face
// games get ("宋体", Noto Serif CJK SC), with and without antialiasing, through the glyph
// cache and around it; and a full page of 200 characters laid out and drawn (shadow and
// text) without waits, also with five FONT size changes in it.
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
#include <memory>
#include <string>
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

// The 200 characters of a page with five FONT changes of size among them, as one piece;
// or with five bold words instead.
enum class Changes { Size, Bold };
std::string pageWithFontChanges(Changes changes = Changes::Size) {
    const std::vector<uint32_t> codes = hanzi();
    const int sizes[] = {30, 20, 36, 28, 18};
    std::string page;
    for (int i = 0; i < 200; ++i) {
        if (i % 40 == 20)
            page += changes == Changes::Size
                ? "<FONT size=\"" + std::to_string(sizes[i / 40]) + "\">"
                : std::string("<B>");
        if (changes == Changes::Bold && i % 40 == 24)
            page += "</B>";
        const uint32_t c = codes[(i * 11) % codes.size()];
        page += static_cast<char>(c >> 8);
        page += static_cast<char>(c & 0xFF);
    }
    return page;
}

// A page whose FONT changes rebuild the main font five times: the font creations, the
// measuring of every character in the new sizes and the drawing. First argument 1: the
// page is shown again (its glyphs and advances cached, as from the second showing on); 0:
// every showing starts with nothing cached, so each glyph drawn is rasterised once. Second
// argument 1: five bold words (ten rebuilds between two faces) instead of five sizes.
void BM_LayOutPageWithFontChanges(benchmark::State& state) {
    useDefaultFace();
    playerSettings().MessageSpeed = 0;
    playerSettings().Antialiasing = 1;
    const bool cached = state.range(0) != 0;
    text::NullMessageHost host;
    text::TextArea area(host);
    area.create(740, 600, 30, 0);
    const std::string page = pageWithFontChanges(state.range(1) ? Changes::Bold : Changes::Size);
    area.addText(page);
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            platform::clearGlyphCache();
            platform::clearAdvanceCache();
            state.ResumeTiming();
        }
        area.clearPage();
        area.font().setFont(std::nullopt, -1);
        if (area.addText(page) != text::AddResult::Done || area.placed().size() != 200) {
            state.SkipWithError("the page did not hold the text");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.SetLabel(std::string(state.range(1) ? "five bold words, " : "five sizes, ") +
                   (cached ? "shown again" : "nothing cached"));
}
BENCHMARK(BM_LayOutPageWithFontChanges)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Measuring alone: the characters of the page in five sizes, as the layout measures them.
// Argument 1: advances known; 0: each size measured afresh.
void BM_MeasurePageInFiveSizes(benchmark::State& state) {
    useDefaultFace();
    const bool cached = state.range(0) != 0;
    std::vector<std::unique_ptr<text::FontRecord>> fonts;
    for (int size : {24, 30, 20, 36, 28}) {
        fonts.push_back(std::make_unique<text::FontRecord>());
        fonts.back()->logical.height = -size;
        text::createFont(*fonts.back());
        if (!fonts.back()->font()) {
            state.SkipWithError("no font");
            return;
        }
    }
    std::string chars;
    const std::vector<uint32_t> codes = hanzi();
    for (int i = 0; i < 40; ++i) {
        const uint32_t c = codes[(i * 11) % codes.size()];
        chars += static_cast<char>(c >> 8);
        chars += static_cast<char>(c & 0xFF);
    }
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            platform::clearAdvanceCache();
            for (auto& f : fonts)
                text::createFont(*f); // fresh fonts take fresh advance tables
            state.ResumeTiming();
        }
        int32_t sum = 0;
        for (auto& f : fonts)
            for (size_t i = 0; i < chars.size(); i += 2)
                sum += f->font()->extent(std::string_view(chars).substr(i, 2)).cx;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.SetLabel(cached ? "advances known" : "measured afresh");
}
BENCHMARK(BM_MeasurePageInFiveSizes)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
