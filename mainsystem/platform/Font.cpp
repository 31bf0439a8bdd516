/*
 * Turns a logical font request into a sized face with fallbacks, then answers glyph and width
 * queries for code-page characters. createFont matches the request against the installed faces,
 * opens the first that loads, derives em size and metrics from its design and queues the later
 * matches as fallbacks. A query decodes the character code, walks the faces in order and stores
 * the answer: glyphs in a process-wide cache, advances in a table shared by fonts of one identity.
 * Opening, measuring and rendering need freetypeMutex(), which slotFace, render and measure expect
 * their caller to hold.
 */
#include "Font.h"

#include "CodePage.h"
#include "FontMatch.h"
#include "FontRaster.h"
#include "GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

using detail::FaceChoice;
using detail::SizedFace;

namespace {

// GDI's default cell height for a logical height of 0.
constexpr int32_t kDefaultCellHeight = 16;
// Larger requests are clamped: a glyph of this em size already takes 4 MB of levels.
constexpr int32_t kMaxEm = 2048;

// Rounds to nearest with halves away from zero: 5/2 gives (10 + 2) / 4 = 3 and -5/2 gives -3. den
// must be positive.
int64_t roundDiv(int64_t num, int64_t den) {
    return (num * 2 + (num >= 0 ? den : -den)) / (den * 2);
}

// Fonts with the same render identity share glyph-cache entries.
uint32_t internFontId(const std::string& identity) {
    static std::mutex mutex;
    static std::map<std::string, uint32_t> ids;
    std::lock_guard lock(mutex);
    // The size is read before the insertion, so ids start at 1; for a known identity the new value
    // is discarded and the old id returned.
    auto [it, inserted] = ids.try_emplace(identity, static_cast<uint32_t>(ids.size() + 1));
    return it->second;
}

// Emboldens only when bold was asked for and the face is clearly lighter: for 700 the limit is
// 550, so a 400 face is thickened and a 600 face is left alone.
bool synthesiseBold(int requested, int faceWeight) {
    return requested >= 600 && faceWeight < requested - 150;
}

} // namespace

int Glyph::value(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    const uint8_t* r = row(y);
    // The most significant bit is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
    if (m_format == GlyphFormat::Mono)
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    return r[x];
}

struct FaceSlot {
    FaceChoice choice;
    std::unique_ptr<SizedFace> sized;
    // Set before the first attempt to open, so a face that fails to load is not tried again for
    // every character.
    bool tried = false;
};

class FontImpl {
public:
    LogicalFont logical;
    TextMetrics metrics;
    int codePage = CodePageChinese;
    std::string family;
    detail::Synthesis primarySynthesis;
    // Kept after creation because a fallback's synthesis is decided only when that face is opened.
    detail::FaceQuery query;
    int32_t emHeight = 0;
    int32_t emWidth = 0; // 0: the same as emHeight
    uint32_t fontId = 0;
    // The width given to characters that no face has and to codes that decode() rejects.
    int32_t defaultAdvance = 0;
    // Shared by the fonts of the same identity: a FONT tag that comes back to a size finds
    // its characters measured.
    std::shared_ptr<detail::AdvanceTable> advances;
    // Slot 0 is the font's face; the others are fallbacks opened when first needed.
    // Guarded by freetypeMutex().
    mutable std::vector<FaceSlot> slots;

    ~FontImpl() {
        // The faces are released here, while the lock is held; left to the implicit member
        // destruction, they would go after the lock had ended.
        std::lock_guard lock(detail::freetypeMutex());
        slots.clear();
    }

    // Decided per face, so a bold request can thicken a regular fallback while a primary that is
    // already bold stays as it is.
    detail::Synthesis synthesisFor(const FaceChoice& face) const {
        return {synthesiseBold(query.weight, face.weight), query.italic && !face.italic};
    }

    // Opens the slot on first use and returns null if that failed. Fallbacks take the em size
    // computed from the primary face, not one from their own design.
    const SizedFace* slotFace(size_t i) const {
        FaceSlot& slot = slots[i];
        if (!slot.tried) {
            slot.tried = true;
            if (auto face = detail::loadFace(slot.choice.file, slot.choice.index))
                slot.sized = SizedFace::create(std::move(face), emHeight, emWidth,
                                               synthesisFor(slot.choice));
        }
        return slot.sized.get();
    }

    // The glyph of c from the first face that has it. Called with freetypeMutex() held.
    GlyphRef render(char32_t c, GlyphFormat format) const {
        for (size_t i = 0; i < slots.size(); ++i) {
            // The coverage from the match is checked first, so a fallback file is not opened for a
            // character it lacks. Slot 0 is already open and goes straight to hasChar.
            if (i > 0 && !slots[i].choice.covers(c))
                continue;
            const SizedFace* face = slotFace(i);
            if (face && face->hasChar(c))
                return face->render(c, format);
        }
        return nullptr;
    }

    // The advance render gives c: from the same face, measured without rendering; the
    // default glyph's when no face has c. Called with freetypeMutex() held.
    int32_t measure(char32_t c) const {
        // Must choose the face exactly as render() does, or text would be measured with one face
        // and drawn with another.
        for (size_t i = 0; i < slots.size(); ++i) {
            if (i > 0 && !slots[i].choice.covers(c))
                continue;
            const SizedFace* face = slotFace(i);
            if (face && face->hasChar(c))
                return face->advance(c).value_or(defaultAdvance);
        }
        return defaultAdvance;
    }

    // The Unicode character of a glyph code, or 0 when the code is no character.
    char32_t decode(uint32_t code) const {
        if (code > 0xFFFF)
            return 0;
        if (code > 0xFF) {
            // A two-byte code needs a valid lead byte and a non-zero trail byte.
            if (!isLeadByte(static_cast<uint8_t>(code >> 8), codePage) || (code & 0xFF) == 0)
                return 0;
        } else if (code != 0 && isLeadByte(static_cast<uint8_t>(code), codePage)) {
            return 0; // a lead byte without its trail byte
        }
        const char32_t c = toCodePoint(code, codePage);
        // The replacement character marks a failed conversion; returning 0 keeps it from being
        // drawn as a glyph of its own.
        return c == 0xFFFD ? 0 : c;
    }
};

Font::Font(std::unique_ptr<FontImpl> impl) : m_impl(std::move(impl)) {}
// Defined here because unique_ptr needs the complete FontImpl to delete it, and the header only
// declares that class.
Font::~Font() = default;

const LogicalFont& Font::logical() const { return m_impl->logical; }
const TextMetrics& Font::metrics() const { return m_impl->metrics; }
int Font::codePage() const { return m_impl->codePage; }
const std::string& Font::family() const { return m_impl->family; }
bool Font::syntheticBold() const { return m_impl->primarySynthesis.bold; }
bool Font::syntheticItalic() const { return m_impl->primarySynthesis.italic; }

GlyphRef Font::glyph(uint32_t code, GlyphFormat format, GlyphCaching caching) const {
    const detail::GlyphKey key{m_impl->fontId, code, format};
    auto& cache = detail::GlyphCache::shared();
    if (caching == GlyphCaching::Use) {
        // A hit may hold a null glyph: characters without one are cached too, which spares
        // repeating the search through all faces.
        if (auto hit = cache.find(key))
            return hit->glyph;
    }
    GlyphRef glyph;
    if (const char32_t c = m_impl->decode(code)) {
        // The lock covers only the rendering, so two threads that miss together may both rasterise
        // the same glyph.
        std::lock_guard lock(detail::freetypeMutex());
        glyph = m_impl->render(c, format);
    }
    if (caching == GlyphCaching::Use)
        cache.insert(key, detail::CachedGlyph{glyph});
    return glyph;
}

int32_t Font::advance(uint32_t code) const {
    detail::AdvanceTable& table = *m_impl->advances;
    if (const std::optional<int32_t> known = table.find(code))
        return *known;
    int32_t a = m_impl->defaultAdvance;
    if (const char32_t c = m_impl->decode(code)) {
        std::lock_guard lock(detail::freetypeMutex());
        a = m_impl->measure(c);
    }
    table.insert(code, a);
    return a;
}

Extent Font::extent(std::string_view text) const {
    // The height is set up front, so empty text measures 0 wide and one cell high.
    Extent e{0, m_impl->metrics.height};
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = charLength(text, pos, m_impl->codePage);
        e.cx += advance(charCode(text, pos, m_impl->codePage));
        pos += n;
    }
    return e;
}

std::string languageForCharset(int charset) {
    switch (charset) {
    case 128: // SHIFTJIS_CHARSET
        return "ja";
    case 134: // GB2312_CHARSET
        return "zh-cn";
    case 136: // CHINESEBIG5_CHARSET
        return "zh-tw";
    case 129: // HANGUL_CHARSET
    case 130: // JOHAB_CHARSET
        return "ko";
    default:
        return ansiCodePage() == CodePageJapanese ? "ja" : "zh-cn";
    }
}

namespace {

detail::FaceQuery queryFor(std::string faceUtf8, const LogicalFont& logical) {
    detail::FaceQuery q;
    // The name ends at the first NUL; whatever follows would spoil the family match. A name that
    // is empty after the cut falls back to the generic family below.
    if (auto nul = faceUtf8.find('\0'); nul != std::string::npos)
        faceUtf8.resize(nul);
    q.familyUtf8 = std::move(faceUtf8);
    if (q.familyUtf8.empty())
        q.generic = detail::genericFamily(logical.pitchAndFamily);
    q.language = languageForCharset(logical.charSet);
    q.weight = logical.weight <= 0 ? 400 : std::clamp<int>(logical.weight, 1, 1000);
    q.italic = logical.italic != 0;
    return q;
}

} // namespace

std::string resolvedFamily(std::string_view faceUtf8, int charset) {
    // The default record has weight 0 and no italic, so the query is for an upright face of weight
    // 400.
    LogicalFont logical;
    logical.charSet = static_cast<uint8_t>(charset);
    const auto faces = detail::matchFaces(queryFor(std::string(faceUtf8), logical));
    return faces.empty() ? std::string() : faces.front().family;
}

std::unique_ptr<Font> createFont(const LogicalFont& logical) {
    auto impl = std::make_unique<FontImpl>();
    impl->logical = logical;
    impl->codePage = codePageForCharset(logical.charSet);
    impl->query = queryFor(toUtf8(logical.face, ansiCodePage()), logical);

    std::vector<FaceChoice> faces = detail::matchFaces(impl->query);
    // Declared after impl, so an early return releases the mutex before impl is destroyed;
    // ~FontImpl takes the same mutex.
    std::lock_guard lock(detail::freetypeMutex());
    // The first face FreeType opens is the font's; the ones after it are its fallbacks.
    std::shared_ptr<detail::LoadedFace> primary;
    size_t chosen = 0;
    for (; chosen < faces.size(); ++chosen) {
        if ((primary = detail::loadFace(faces[chosen].file, faces[chosen].index)))
            break;
    }
    if (!primary)
        return nullptr;
    const FaceChoice& choice = faces[chosen];
    const detail::FaceDesign design = detail::designOf(*primary);
    const int32_t cellUnits = design.ascender + design.descender;

    // A negative height is the character height; a positive one the cell height.
    const int64_t em64 = logical.height < 0
        ? -int64_t(logical.height)
        : roundDiv(int64_t(logical.height > 0 ? logical.height : kDefaultCellHeight) *
                       design.unitsPerEm,
                   cellUnits);
    const int32_t em = static_cast<int32_t>(std::clamp<int64_t>(em64, 1, kMaxEm));
    impl->emHeight = em;
    if (logical.width > 0) {
        // The average width asked for, as a horizontal em size.
        impl->emWidth = static_cast<int32_t>(std::clamp<int64_t>(
            roundDiv(int64_t(logical.width) * design.unitsPerEm, design.averageWidth), 1, kMaxEm));
    }

    impl->primarySynthesis = impl->synthesisFor(choice);
    auto sized = SizedFace::create(primary, em, impl->emWidth, impl->primarySynthesis);
    if (!sized)
        return nullptr;
    impl->defaultAdvance = sized->defaultAdvance();
    impl->family = choice.family;
    impl->slots.push_back(FaceSlot{choice, std::move(sized), true});
    // Matches before the chosen one failed to load and are dropped; later ones stay unopened until
    // a character needs them.
    for (size_t i = chosen + 1; i < faces.size(); ++i)
        impl->slots.push_back(FaceSlot{faces[i], nullptr, false});

    TextMetrics& m = impl->metrics;
    m.emHeight = em;
    m.ascent = static_cast<int32_t>(roundDiv(int64_t(design.ascender) * em, design.unitsPerEm));
    m.height = static_cast<int32_t>(roundDiv(int64_t(cellUnits) * em, design.unitsPerEm));
    // Taken as the difference so that ascent and descent add up to the height. At em 15, with
    // ascender 900 and descender 300 of 1000, the height is 18 and the ascent 14, leaving 4;
    // rounding the descent by itself would give 5.
    m.descent = m.height - m.ascent;
    m.internalLeading = m.height - em;
    m.averageWidth = static_cast<int32_t>(roundDiv(
        int64_t(design.averageWidth) * (impl->emWidth ? impl->emWidth : em), design.unitsPerEm));

    const detail::FaceQuery& q = impl->query;
    // The identity must name whatever changes a glyph or the meaning of its code, since the cache
    // key adds only code and format. The code page belongs to it because one code can be different
    // characters in two code pages. The computed em is used instead of the requested height, so a
    // cell height and a character height that lead to the same em share entries.
    impl->fontId = internFontId(q.familyUtf8 + '\n' + q.generic + '\n' + q.language + '\n' +
                                std::to_string(q.weight) + (q.italic ? "i" : "r") + '\n' +
                                std::to_string(em) + 'x' + std::to_string(impl->emWidth) + '\n' +
                                std::to_string(impl->codePage));
    impl->advances = detail::advanceTable(impl->fontId);
    // make_unique cannot reach the private constructor; createFont can, as a friend.
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

GlyphCacheStats glyphCacheStats() { return detail::GlyphCache::shared().stats(); }
void clearGlyphCache() { detail::GlyphCache::shared().clear(); }
void clearAdvanceCache() { detail::clearAdvanceTables(); }

} // namespace platform
