#include "FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <list>
#include <map>
#include <utility>

namespace platform::detail {

std::mutex& freetypeMutex() {
    static std::mutex m;
    return m;
}

namespace {

FT_Library library() {
    // Made once and kept for the life of the process: faces may be released by static
    // destructors in any order.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

// 8-bit coverage to the 17 levels of GGO_GRAY4_BITMAP, rounding to the nearest level.
const std::array<uint8_t, 256> kLevels = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<uint8_t>((c * 16 + 127) / 255);
    return t;
}();

int32_t roundFixed16(FT_Fixed v) { return static_cast<int32_t>((v + 0x8000) >> 16); }
int32_t round26_6(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

} // namespace

class LoadedFace {
public:
    LoadedFace(FT_Face face, std::string key) : m_face(face), m_key(std::move(key)) {}
    ~LoadedFace();
    FT_Face face() const { return m_face; }

private:
    FT_Face m_face;
    std::string m_key;
};

namespace {

// Open faces by file and index; a face closes when its last font goes.
std::map<std::string, std::weak_ptr<LoadedFace>>& openFaces() {
    static auto* faces = new std::map<std::string, std::weak_ptr<LoadedFace>>;
    return *faces;
}

// The faces used last stay open when their fonts go: a text area rebuilds its font at every
// change of size or weight, deleting the old font before it makes the new one, and opening
// a CJK face again costs milliseconds (a bold face every <B>).
constexpr size_t KeptFaces = 8;

std::list<std::shared_ptr<LoadedFace>>& recentFaces() {
    static auto* faces = new std::list<std::shared_ptr<LoadedFace>>; // as openFaces()
    return *faces;
}

void keepRecent(const std::shared_ptr<LoadedFace>& face) {
    auto& recent = recentFaces();
    if (!recent.empty() && recent.front() == face)
        return;
    recent.remove(face);
    recent.push_front(face);
    if (recent.size() > KeptFaces)
        recent.pop_back();
}

} // namespace

LoadedFace::~LoadedFace() {
    openFaces().erase(m_key);
    FT_Done_Face(m_face);
}

std::shared_ptr<LoadedFace> loadFace(const std::string& file, int index) {
    const std::string key = file + '\n' + std::to_string(index);
    auto& faces = openFaces();
    if (auto it = faces.find(key); it != faces.end()) {
        if (auto face = it->second.lock()) {
            keepRecent(face);
            return face;
        }
    }
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, file.c_str(), index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto loaded = std::make_shared<LoadedFace>(face, key);
    faces[key] = loaded;
    keepRecent(loaded);
    return loaded;
}

FaceDesign designOf(const LoadedFace& loaded) {
    FT_Face face = loaded.face();
    FaceDesign d;
    d.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    d.ascender = face->ascender;
    d.descender = -face->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
        // The typographic ascender and descender: for CJK faces they are the ideographic
        // em box, the cell MS Gothic and SimSun had (cell height = character height), so
        // lines and boxes laid out for those faces keep their spacing. The Windows metrics
        // of the Noto faces would add 45 % of leading.
        if (os2->sTypoAscender > 0 && os2->sTypoAscender - os2->sTypoDescender > 0) {
            d.ascender = os2->sTypoAscender;
            d.descender = -os2->sTypoDescender;
        }
        d.averageWidth = os2->xAvgCharWidth;
    }
    if (d.ascender + d.descender <= 0) {
        d.ascender = d.unitsPerEm * 88 / 100;
        d.descender = d.unitsPerEm - d.ascender;
    }
    if (d.averageWidth <= 0)
        d.averageWidth = d.unitsPerEm / 2;
    return d;
}

struct SizedFace::Rep {
    std::shared_ptr<LoadedFace> face;
    FT_Size size = nullptr;
    Synthesis synthesis;

    ~Rep() {
        // The size belongs to the face: release it while the face is still open.
        if (size)
            FT_Done_Size(size);
    }

    bool load(FT_UInt index, GlyphFormat format) const {
        FT_Face f = face->face();
        if (FT_Activate_Size(size) != 0)
            return false;
        // Outlines only (embedded bitmaps differ from the outline at some sizes), hinted
        // for the target: the grey levels like GGO_GRAY4, the bilevel like TextOut.
        const FT_Int32 flags = FT_LOAD_NO_BITMAP |
            (format == GlyphFormat::Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(f, index, flags) != 0)
            return false;
        return f->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }

    // The advance, the same in both formats: the unhinted advance rounded to the pixel,
    // plus what emboldening added. Layout measures with one and may draw with the other.
    int32_t advanceOfLoaded(FT_Pos emboldenedBy) const {
        return roundFixed16(face->face()->glyph->linearHoriAdvance) + round26_6(emboldenedBy);
    }

    // What FT_GlyphSlot_Embolden adds to an advance that is not 0 at this size: a 24th of
    // the em, in 26.6 pixels.
    FT_Pos emboldening() const {
        FT_Face f = face->face();
        return FT_MulFix(f->units_per_EM, size->metrics.y_scale) / 24;
    }
};

SizedFace::SizedFace(std::unique_ptr<Rep> rep) : m_rep(std::move(rep)) {}
SizedFace::~SizedFace() = default;

std::unique_ptr<SizedFace> SizedFace::create(std::shared_ptr<LoadedFace> face, int32_t emHeight,
                                             int32_t emWidth, Synthesis synthesis) {
    if (!face || emHeight <= 0)
        return nullptr;
    auto rep = std::make_unique<Rep>();
    rep->face = std::move(face);
    rep->synthesis = synthesis;
    FT_Face f = rep->face->face();
    if (FT_New_Size(f, &rep->size) != 0) {
        rep->size = nullptr;
        return nullptr;
    }
    if (FT_Activate_Size(rep->size) != 0 ||
        FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(emWidth > 0 ? emWidth : emHeight),
                           static_cast<FT_UInt>(emHeight)) != 0)
        return nullptr;
    return std::unique_ptr<SizedFace>(new SizedFace(std::move(rep)));
}

bool SizedFace::hasChar(char32_t c) const { return FT_Get_Char_Index(m_rep->face->face(), c) != 0; }

int32_t SizedFace::defaultAdvance() const {
    if (!m_rep->load(0, GlyphFormat::Gray17))
        return 0;
    return m_rep->advanceOfLoaded(0);
}

std::optional<int32_t> SizedFace::advance(char32_t c) const {
    FT_Face f = m_rep->face->face();
    const FT_UInt index = FT_Get_Char_Index(f, c);
    if (index == 0 || FT_Activate_Size(m_rep->size) != 0)
        return std::nullopt;
    // Unhinted, the advance comes from the metrics tables (the fast path of FT_Get_Advance):
    // the linearly scaled advance a loaded glyph reports as linearHoriAdvance.
    FT_Fixed linear = 0;
    if (FT_Get_Advance(f, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING, &linear) != 0)
        return std::nullopt;
    FT_Pos emboldenedBy = 0;
    if (m_rep->synthesis.bold && linear != 0)
        emboldenedBy = m_rep->emboldening();
    return roundFixed16(linear) + round26_6(emboldenedBy);
}

GlyphRef SizedFace::render(char32_t c, GlyphFormat format) const {
    FT_Face f = m_rep->face->face();
    // FT_Load_Char would quietly draw the default glyph for a missing character.
    const FT_UInt index = FT_Get_Char_Index(f, c);
    if (index == 0 || !m_rep->load(index, format))
        return nullptr;
    FT_GlyphSlot slot = f->glyph;
    if (m_rep->synthesis.italic)
        FT_GlyphSlot_Oblique(slot);
    FT_Pos emboldenedBy = 0;
    if (m_rep->synthesis.bold) {
        const FT_Pos before = slot->advance.x;
        FT_GlyphSlot_Embolden(slot);
        emboldenedBy = slot->advance.x - before;
    }
    GlyphMetrics m;
    m.cellIncX = m_rep->advanceOfLoaded(emboldenedBy);
    // An outline without points (a space) has no ink; the bilevel renderer would still
    // answer a blank pixel for it.
    const bool blank = slot->outline.n_points == 0;
    if (!blank && FT_Render_Glyph(slot, format == GlyphFormat::Mono ? FT_RENDER_MODE_MONO
                                                                    : FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;

    const FT_Bitmap& bm = slot->bitmap;
    if (!blank) {
        m.blackBoxX = static_cast<int32_t>(bm.width);
        m.blackBoxY = static_cast<int32_t>(bm.rows);
        m.originX = slot->bitmap_left;
        m.originY = slot->bitmap_top;
    }
    if (m.blackBoxX == 0 || m.blackBoxY == 0) {
        // No ink (a space): no bitmap, as GetGlyphOutline answers a size of 0.
        m.blackBoxX = m.blackBoxY = 0;
        m.originX = m.originY = 0;
        return std::make_shared<Glyph>(format, m, 0, std::vector<uint8_t>{});
    }

    const int32_t rowBytes = format == GlyphFormat::Mono ? (m.blackBoxX + 7) / 8 : m.blackBoxX;
    const int32_t pitch = (rowBytes + 3) & ~3;
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * m.blackBoxY, 0);
    const int32_t srcPitch = std::abs(bm.pitch);
    for (int32_t y = 0; y < m.blackBoxY; ++y) {
        // A negative pitch stores the bottom row first.
        const int32_t srcRow = bm.pitch >= 0 ? y : m.blackBoxY - 1 - y;
        const uint8_t* src = bm.buffer + static_cast<size_t>(srcRow) * srcPitch;
        uint8_t* dst = bits.data() + static_cast<size_t>(y) * pitch;
        if (format == GlyphFormat::Mono) {
            std::copy(src, src + rowBytes, dst);
        } else {
            for (int32_t x = 0; x < m.blackBoxX; ++x)
                dst[x] = kLevels[src[x]];
        }
    }
    return std::make_shared<Glyph>(format, m, pitch, std::move(bits));
}

} // namespace platform::detail
