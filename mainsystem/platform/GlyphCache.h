#pragma once
// The process-wide glyph cache behind Font::glyph: rasterised glyphs keyed by the font's
// render identity (face, size, synthesis, code page), the format and the character code,
// kept within a byte budget, least recently used first out. Internal to the font code.
#include "platform/Font.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform::detail {

struct GlyphKey {
    uint32_t fontId = 0;
    uint32_t code = 0;
    GlyphFormat format = GlyphFormat::Gray17;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t v = (uint64_t(k.fontId) << 33) ^ (uint64_t(k.code) << 1) ^ uint64_t(k.format);
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(v ^ (v >> 32));
    }
};

// A cached answer: the glyph, or none (the character has no glyph in that font).
struct CachedGlyph {
    GlyphRef glyph;
};

class GlyphCache {
public:
    explicit GlyphCache(size_t byteBudget) : m_budget(byteBudget) {}

    std::optional<CachedGlyph> find(const GlyphKey& key);
    void insert(const GlyphKey& key, CachedGlyph value);
    void clear();
    GlyphCacheStats stats() const;

    // The cache every font shares.
    static GlyphCache& shared();

private:
    struct Entry {
        GlyphKey key;
        CachedGlyph value;
        size_t bytes;
    };
    static size_t costOf(const CachedGlyph& value);
    void evictToBudget();

    mutable std::mutex m_mutex;
    size_t m_budget;
    size_t m_bytes = 0;
    uint64_t m_hits = 0;
    uint64_t m_misses = 0;
    std::list<Entry> m_lru; // most recently used first
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> m_index;
};

// The advances of one font identity by character code (codes up to 0xFFFF: a byte, or
// lead * 256 + trail), kept apart from the glyphs: measuring text never rasterises, and
// advances stay when the glyph cache lets the bitmaps of large sizes go. Pages of 256 codes
// are made on first use. Lookups take no lock.
class AdvanceTable {
public:
    static constexpr uint32_t MaxCode = 0xFFFF;

    AdvanceTable() = default;
    ~AdvanceTable();
    AdvanceTable(const AdvanceTable&) = delete;
    AdvanceTable& operator=(const AdvanceTable&) = delete;

    std::optional<int32_t> find(uint32_t code) const;
    void insert(uint32_t code, int32_t advance);

private:
    static constexpr int32_t Unknown = INT32_MIN;
    struct Page {
        Page();
        std::atomic<int32_t> advances[256];
    };
    std::atomic<Page*> m_pages[256] = {};
};

// The advance table of a font identity, shared by every font of that identity made while
// the registry keeps it (the 64 identities made last).
std::shared_ptr<AdvanceTable> advanceTable(uint32_t fontId);
void clearAdvanceTables();

} // namespace platform::detail
