#include "GlyphCache.h"

namespace platform::detail {

size_t GlyphCache::costOf(const CachedGlyph& value) {
    // The bitmap plus a rough share of the bookkeeping, so that empty answers count too.
    return (value.glyph ? value.glyph->size() + sizeof(Glyph) : 0) + sizeof(Entry) + 32;
}

std::optional<CachedGlyph> GlyphCache::find(const GlyphKey& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end()) {
        ++m_misses;
        return std::nullopt;
    }
    ++m_hits;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->value;
}

void GlyphCache::insert(const GlyphKey& key, CachedGlyph value) {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // Another thread rasterised the same glyph meanwhile; both answers are identical.
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return;
    }
    const size_t bytes = costOf(value);
    m_lru.push_front(Entry{key, std::move(value), bytes});
    m_index.emplace(key, m_lru.begin());
    m_bytes += bytes;
    evictToBudget();
}

void GlyphCache::evictToBudget() {
    // The newest entry always stays, even when it alone exceeds the budget.
    while (m_bytes > m_budget && m_lru.size() > 1) {
        Entry& last = m_lru.back();
        m_bytes -= last.bytes;
        m_index.erase(last.key);
        m_lru.pop_back();
    }
}

void GlyphCache::clear() {
    std::lock_guard lock(m_mutex);
    m_index.clear();
    m_lru.clear();
    m_bytes = 0;
    m_hits = 0;
    m_misses = 0;
}

GlyphCacheStats GlyphCache::stats() const {
    std::lock_guard lock(m_mutex);
    return GlyphCacheStats{m_lru.size(), m_bytes, m_hits, m_misses};
}

GlyphCache& GlyphCache::shared() {
    // 16 MB hold some 20,000 glyphs of 24 px: every character a game shows, in a few fonts.
    static GlyphCache cache(16u << 20);
    return cache;
}

} // namespace platform::detail
