#include "platform/CodePage.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <thread>

using namespace platform;

namespace {

// Fonts are named by family and face, never by file: fontconfig finds what the packages of
// scripts/packages.txt installed (fonts-noto-cjk, fonts-ipafont-gothic).
std::unique_ptr<Font> makeFont(const char* faceUtf8, int charset, int height = -24,
                               int weight = 400, bool italic = false) {
    LogicalFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.italic = italic ? 1 : 0;
    lf.charSet = static_cast<uint8_t>(charset);
    lf.face = fromUtf8(faceUtf8, ansiCodePage());
    return createFont(lf);
}

uint32_t codeOf(const char* utf8, int codePage) {
    return charCode(fromUtf8(utf8, codePage), 0, codePage);
}

long ink(const Glyph& g) {
    long sum = 0;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            sum += g.value(x, y);
    return sum;
}

bool sameGlyph(const GlyphRef& a, const GlyphRef& b) {
    if (!a || !b)
        return !a && !b;
    return a->format() == b->format() && a->metrics() == b->metrics() &&
           a->pitch() == b->pitch() && a->bits() == b->bits();
}

class AnsiCodePage {
public:
    explicit AnsiCodePage(int cp) : m_old(ansiCodePage()) { setAnsiCodePage(cp); }
    ~AnsiCodePage() { setAnsiCodePage(m_old); }

private:
    int m_old;
};

} // namespace

TEST(Font, WindowsFacesAliasToInstalledFamiliesOfTheirLanguage) {
    struct Case {
        int ansiCodePage;
        const char* face;
        int charset;
        const char* family;
    };
    const Case cases[] = {
        {936, "宋体", 134, "Noto Serif CJK SC"},
        {936, "SimSun", 134, "Noto Serif CJK SC"},
        {932, "ＭＳ ゴシック", 128, "IPAGothic"},
        {932, "ＭＳ Ｐゴシック", 128, "IPAPGothic"},
        {932, "System", 128, "IPAPGothic"},
        {936, "ＭＳ Ｐゴシック", 128, "IPAPGothic"}, // the face name is GBK bytes here
        // The character set wins over the face's own language, as the Windows font
        // mapper does: the text is drawn with the forms of its own language.
        {936, "宋体", 128, "Noto Serif CJK JP"},
        {936, "ＭＳ Ｐゴシック", 134, "Noto Sans CJK SC"},
        // Real families are kept, whatever the character set.
        {936, "Noto Sans CJK JP", 134, "Noto Sans CJK JP"},
        {936, "DejaVu Sans", 134, "DejaVu Sans"},
        // No face: the language of the character set chooses a CJK face.
        {936, "", 134, "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        AnsiCodePage cp(c.ansiCodePage);
        auto font = makeFont(c.face, c.charset);
        ASSERT_TRUE(font) << c.face;
        EXPECT_EQ(font->family(), c.family) << c.face << " charset " << c.charset;
        EXPECT_EQ(resolvedFamily(c.face, c.charset), c.family) << c.face;
    }
}

TEST(Font, CharsetChoosesTheCodePageOfGlyphCodes) {
    // The same family with both character sets: あ is 82 A0 in CP932 and A4 A2 in GBK.
    auto ja = makeFont("Noto Sans CJK SC", 128);
    auto zh = makeFont("Noto Sans CJK SC", 134);
    ASSERT_TRUE(ja && zh);
    EXPECT_EQ(ja->codePage(), 932);
    EXPECT_EQ(zh->codePage(), 936);
    auto a = ja->glyph(0x82A0, GlyphFormat::Gray17);
    auto b = zh->glyph(0xA4A2, GlyphFormat::Gray17);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(sameGlyph(a, b));
    EXPECT_EQ(languageForCharset(128), "ja");
    EXPECT_EQ(languageForCharset(134), "zh-cn");
}

TEST(Font, CollectionFacesKeepTheirOwnGlyphForms) {
    // Noto Sans CJK JP and SC live in one collection file; 直 differs between them. A face
    // opened without its collection index would give both the same forms.
    auto jp = makeFont("Noto Sans CJK JP", 134, -48);
    auto sc = makeFont("Noto Sans CJK SC", 134, -48);
    ASSERT_TRUE(jp && sc);
    const uint32_t code = codeOf("直", 936);
    auto a = jp->glyph(code, GlyphFormat::Gray17);
    auto b = sc->glyph(code, GlyphFormat::Gray17);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(sameGlyph(a, b));
}

TEST(Font, HeightsGiveEmAndCellSizes) {
    struct Case {
        int height;
        int em;
        int cell;
    };
    // CJK faces have a cell as high as the em square, as MS Gothic and SimSun had.
    const Case cases[] = {{-24, 24, 24}, {24, 24, 24}, {-10, 10, 10}, {0, 16, 16}};
    for (const Case& c : cases) {
        auto font = makeFont("宋体", 134, c.height);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->metrics().emHeight, c.em) << c.height;
        EXPECT_EQ(font->metrics().height, c.cell) << c.height;
        EXPECT_EQ(font->metrics().ascent + font->metrics().descent, font->metrics().height);
    }
    auto font = makeFont("宋体", 134, -24);
    EXPECT_EQ(font->metrics().ascent, 21);
    // Absurd heights from script data are clamped rather than rasterised.
    auto huge = makeFont("宋体", 134, INT_MIN);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->metrics().emHeight, 2048);
}

TEST(Font, SpacesHaveAnAdvanceButNoBitmap) {
    struct Case {
        int charset;
        uint32_t code;
        bool fullWidth;
    };
    const Case cases[] = {
        {128, 0x8140, true}, // the full-width space in CP932
        {134, 0xA1A1, true}, // and in GBK
        {128, 0x20, false},
        {134, 0x20, false},
    };
    for (const Case& c : cases) {
        auto font = makeFont(c.charset == 128 ? "ＭＳ ゴシック" : "宋体", c.charset);
        ASSERT_TRUE(font);
        for (GlyphFormat format : {GlyphFormat::Gray17, GlyphFormat::Mono}) {
            auto g = font->glyph(c.code, format);
            ASSERT_TRUE(g) << std::hex << c.code;
            EXPECT_EQ(g->size(), 0u);
            EXPECT_EQ(g->width(), 0);
            if (c.fullWidth) {
                EXPECT_EQ(g->metrics().cellIncX, 24);
            } else {
                EXPECT_TRUE(g->metrics().cellIncX > 0 && g->metrics().cellIncX < 24);
            }
        }
    }
}

TEST(Font, MissingGlyphsAreReportedNotDrawnAsTheDefaultGlyph) {
    auto font = makeFont("ＭＳ ゴシック", 128);
    ASSERT_TRUE(font);
    const uint32_t missing[] = {
        0xF040, // CP932 user-defined area: U+E000, which no installed face has
        0x81,   // a lead byte alone
        0x8100, // a lead byte with a zero trail
        0x4141, // no lead byte
        0x12345,
    };
    const int32_t defaultAdvance = font->advance(0xF040);
    EXPECT_GT(defaultAdvance, 0);
    for (uint32_t code : missing) {
        EXPECT_FALSE(font->glyph(code, GlyphFormat::Gray17)) << std::hex << code;
        EXPECT_FALSE(font->glyph(code, GlyphFormat::Mono)) << std::hex << code;
        EXPECT_EQ(font->advance(code), defaultAdvance) << std::hex << code;
    }
    // A character the face lacks comes from a fallback face: DejaVu has no kanji.
    auto latin = makeFont("DejaVu Sans", 134);
    ASSERT_TRUE(latin);
    auto g = latin->glyph(codeOf("中", 936), GlyphFormat::Gray17);
    ASSERT_TRUE(g);
    EXPECT_GT(ink(*g), 0);
}

TEST(Font, GreyGlyphsHaveSeventeenLevelsInPaddedRows) {
    auto font = makeFont("宋体", 134);
    ASSERT_TRUE(font);
    auto g = font->glyph(codeOf("中", 936), GlyphFormat::Gray17);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pitch() % 4, 0);
    EXPECT_GE(g->pitch(), g->width());
    EXPECT_EQ(g->size(), static_cast<size_t>(g->pitch()) * g->height());
    int maxLevel = 0;
    bool partial = false;
    for (int y = 0; y < g->height(); ++y) {
        for (int x = 0; x < g->pitch(); ++x) {
            const int v = g->row(y)[x];
            ASSERT_LE(v, 16);
            if (x >= g->width()) {
                EXPECT_EQ(v, 0); // the padding stays clear
            }
            maxLevel = std::max(maxLevel, v);
            partial = partial || (v > 0 && v < 16);
        }
    }
    EXPECT_EQ(maxLevel, 16);
    EXPECT_TRUE(partial);
    // The black box sits in the cell: on or right of the pen, within ascent and descent.
    const GlyphMetrics& m = g->metrics();
    EXPECT_GE(m.originX, 0);
    EXPECT_LE(m.originY, font->metrics().ascent + 1);
    EXPECT_GE(m.originY - m.blackBoxY, -font->metrics().descent - 1);
    EXPECT_EQ(m.cellIncX, 24);
}

TEST(Font, MonoGlyphsAreOneBitAndCoverTheSameShape) {
    auto font = makeFont("ＭＳ ゴシック", 128);
    ASSERT_TRUE(font);
    for (const char* ch : {"漢", "あ", "A", "。"}) {
        const uint32_t code = codeOf(ch, 932);
        auto mono = font->glyph(code, GlyphFormat::Mono);
        auto grey = font->glyph(code, GlyphFormat::Gray17);
        ASSERT_TRUE(mono && grey) << ch;
        EXPECT_EQ(mono->pitch(), ((mono->width() + 31) / 32) * 4) << ch;
        long set = 0, dark = 0;
        for (int y = 0; y < mono->height(); ++y)
            for (int x = 0; x < mono->width(); ++x) {
                ASSERT_LE(mono->value(x, y), 1);
                set += mono->value(x, y);
            }
        for (int y = 0; y < grey->height(); ++y)
            for (int x = 0; x < grey->width(); ++x)
                dark += grey->value(x, y) >= 8;
        EXPECT_GT(set, 0) << ch;
        EXPECT_NEAR(double(set), double(dark), dark * 0.35 + 4) << ch;
        // Layout measures with one format and may draw with the other.
        EXPECT_EQ(mono->metrics().cellIncX, grey->metrics().cellIncX) << ch;
    }
}

TEST(Font, BoldAndItalicUseRealFacesOrAreSynthesised) {
    const uint32_t code = codeOf("中", 936);
    // Noto Serif CJK SC has a bold face of its own; IPA Gothic has none.
    auto serif = makeFont("宋体", 134);
    auto serifBold = makeFont("宋体", 134, -24, 700);
    ASSERT_TRUE(serif && serifBold);
    EXPECT_EQ(serifBold->family(), serif->family());
    EXPECT_FALSE(serifBold->syntheticBold());
    EXPECT_GT(ink(*serifBold->glyph(code, GlyphFormat::Gray17)),
              ink(*serif->glyph(code, GlyphFormat::Gray17)));

    auto gothic = makeFont("ＭＳ ゴシック", 128);
    auto gothicBold = makeFont("ＭＳ ゴシック", 128, -24, 700);
    auto gothicItalic = makeFont("ＭＳ ゴシック", 128, -24, 400, true);
    ASSERT_TRUE(gothic && gothicBold && gothicItalic);
    EXPECT_TRUE(gothicBold->syntheticBold());
    EXPECT_TRUE(gothicItalic->syntheticItalic());
    EXPECT_FALSE(gothic->syntheticBold() || gothic->syntheticItalic());
    const uint32_t kanji = codeOf("漢", 932);
    auto regular = gothic->glyph(kanji, GlyphFormat::Gray17);
    auto bold = gothicBold->glyph(kanji, GlyphFormat::Gray17);
    auto italic = gothicItalic->glyph(kanji, GlyphFormat::Gray17);
    ASSERT_TRUE(regular && bold && italic);
    EXPECT_GT(ink(*bold), ink(*regular) * 11 / 10);
    EXPECT_EQ(bold->metrics().cellIncX, regular->metrics().cellIncX + 1);
    // The shear leans the glyph right: wider box, same advance.
    EXPECT_GT(italic->width(), regular->width());
    EXPECT_EQ(italic->metrics().cellIncX, regular->metrics().cellIncX);
}

TEST(Font, ExtentSumsAdvancesInTheFontsCodePage) {
    auto font = makeFont("ＭＳ Ｐゴシック", 128);
    ASSERT_TRUE(font);
    const std::string text = fromUtf8("あA　", 932);
    const Extent e = font->extent(text);
    EXPECT_EQ(e.cy, font->metrics().height);
    EXPECT_EQ(e.cx, font->advance(0x82A0) + font->advance('A') + font->advance(0x8140));
    // A lead byte at the end is one character without a glyph.
    EXPECT_EQ(font->extent(text + "\x82").cx, e.cx + font->advance(0x82));
    EXPECT_EQ(font->extent("").cx, 0);
}

TEST(Font, CachedGlyphsAreByteIdenticalToFreshOnes) {
    clearGlyphCache();
    std::vector<std::unique_ptr<Font>> fonts;
    fonts.push_back(makeFont("宋体", 134));
    fonts.push_back(makeFont("ＭＳ ゴシック", 128, -24, 700, true));
    fonts.push_back(makeFont("DejaVu Sans", 134, -10));
    const char* text = "中文あア「」Ａa 1。";
    for (const auto& font : fonts) {
        ASSERT_TRUE(font);
        const std::string bytes = fromUtf8(text, font->codePage());
        for (GlyphFormat format : {GlyphFormat::Gray17, GlyphFormat::Mono}) {
            for (size_t pos = 0; pos < bytes.size();) {
                const uint32_t code = charCode(bytes, pos, font->codePage());
                pos += charLength(bytes, pos, font->codePage());
                GlyphRef first = font->glyph(code, format);
                GlyphRef again = font->glyph(code, format);
                GlyphRef fresh = font->glyph(code, format, GlyphCaching::Bypass);
                EXPECT_EQ(first, again) << std::hex << code; // the second is a cache hit
                EXPECT_TRUE(sameGlyph(first, fresh)) << std::hex << code;
            }
        }
    }
    const GlyphCacheStats stats = glyphCacheStats();
    EXPECT_GT(stats.hits, 0u);
    EXPECT_GT(stats.entries, 0u);
}

TEST(Font, FontsAndGlyphsWorkFromSeveralThreads) {
    clearGlyphCache();
    const std::string text = fromUtf8("春眠不觉晓处处闻啼鸟夜来风雨声花落知多少", 936);
    auto reference = makeFont("宋体", 134, -20);
    ASSERT_TRUE(reference);
    std::vector<GlyphRef> expected;
    for (size_t pos = 0; pos < text.size(); pos += 2)
        expected.push_back(reference->glyph(charCode(text, pos, 936), GlyphFormat::Gray17,
                                            GlyphCaching::Bypass));
    clearGlyphCache();
    clearAdvanceCache();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto font = makeFont("宋体", 134, -20);
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < expected.size(); ++i) {
                    const uint32_t code = charCode(text, i * 2, 936);
                    if (!sameGlyph(font->glyph(code, GlyphFormat::Gray17), expected[i]) ||
                        font->advance(code) != expected[i]->metrics().cellIncX)
                        ++mismatches[t];
                }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

TEST(Font, MeasuredAdvancesAreTheDrawnAdvancesWithoutRendering) {
    struct Case {
        const char* face;
        int charset;
        int height;
        int width = 0;
        int weight = 400;
        bool italic = false;
    };
    // CFF and TrueType faces, real and synthesised bold, slant, a squeezed width, a Latin
    // face whose CJK characters come from its fallbacks; odd sizes where rounding shows.
    const Case cases[] = {
        {"宋体", 134, -24},          {"宋体", 134, -13},
        {"宋体", 134, -37, 0, 700},  {"ＭＳ Ｐゴシック", 128, -24},
        {"ＭＳ Ｐゴシック", 128, -17, 0, 700}, {"ＭＳ ゴシック", 128, -31, 0, 700, true},
        {"ＭＳ ゴシック", 128, -10}, {"ＭＳ Ｐゴシック", 128, -24, 7},
        {"DejaVu Sans", 134, -19},   {"DejaVu Sans", 134, -96, 0, 700},
    };
    const char* text = "中文漢字あアッ「」（。、Ａａ１ WMilj@.,1　";
    clearAdvanceCache();
    for (const Case& c : cases) {
        LogicalFont lf;
        lf.height = c.height;
        lf.width = c.width;
        lf.weight = c.weight;
        lf.italic = c.italic ? 1 : 0;
        lf.charSet = static_cast<uint8_t>(c.charset);
        lf.face = fromUtf8(c.face, ansiCodePage());
        auto font = createFont(lf);
        ASSERT_TRUE(font) << c.face;
        const std::string bytes = fromUtf8(text, font->codePage());
        std::vector<uint32_t> codes;
        for (size_t pos = 0; pos < bytes.size(); pos += charLength(bytes, pos, font->codePage()))
            codes.push_back(charCode(bytes, pos, font->codePage()));

        // Measuring first, with nothing cached: no glyph is rasterised for it.
        clearGlyphCache();
        std::vector<int32_t> measured;
        for (uint32_t code : codes)
            measured.push_back(font->advance(code));
        EXPECT_EQ(font->extent(bytes).cx,
                  std::accumulate(measured.begin(), measured.end(), int32_t{0}));
        const GlyphCacheStats stats = glyphCacheStats();
        EXPECT_EQ(stats.misses, 0u) << c.face << " " << c.height;
        EXPECT_EQ(stats.entries, 0u) << c.face << " " << c.height;

        for (size_t i = 0; i < codes.size(); ++i) {
            for (GlyphFormat format : {GlyphFormat::Gray17, GlyphFormat::Mono}) {
                GlyphRef g = font->glyph(codes[i], format, GlyphCaching::Bypass);
                ASSERT_TRUE(g) << c.face << " " << std::hex << codes[i];
                EXPECT_EQ(measured[i], g->metrics().cellIncX)
                    << c.face << " " << std::dec << c.height << " weight " << c.weight
                    << " code " << std::hex << codes[i];
            }
        }
    }
}
