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

AdvanceTable::Page::Page() {
    for (auto& a : advances)
        a.store(Unknown, std::memory_order_relaxed);
}

AdvanceTable::~AdvanceTable() {
    for (auto& page : m_pages)
        delete page.load(std::memory_order_relaxed);
}

std::optional<int32_t> AdvanceTable::find(uint32_t code) const {
    if (code > MaxCode)
        return std::nullopt;
    const Page* page = m_pages[code >> 8].load(std::memory_order_acquire);
    if (!page)
        return std::nullopt;
    const int32_t a = page->advances[code & 0xFF].load(std::memory_order_relaxed);
    if (a == Unknown)
        return std::nullopt;
    return a;
}

void AdvanceTable::insert(uint32_t code, int32_t advance) {
    if (code > MaxCode || advance == Unknown)
        return;
    std::atomic<Page*>& slot = m_pages[code >> 8];
    Page* page = slot.load(std::memory_order_acquire);
    if (!page) {
        auto* made = new Page;
        // Another thread may have made the page meanwhile: its page stays.
        if (slot.compare_exchange_strong(page, made, std::memory_order_acq_rel))
            page = made;
        else
            delete made;
    }
    page->advances[code & 0xFF].store(advance, std::memory_order_relaxed);
}

namespace {

struct AdvanceRegistry {
    // Enough for every face and size a game uses; a script (or a fuzzer) that asks for
    // ever new sizes makes the oldest tables go, from the registry, not from their fonts.
    static constexpr size_t MaxTables = 64;
    std::mutex mutex;
    std::unordered_map<uint32_t, std::shared_ptr<AdvanceTable>> tables;
    std::list<uint32_t> order; // first made first
};

AdvanceRegistry& advanceRegistry() {
    static auto* registry = new AdvanceRegistry; // fonts may be released by static destructors
    return *registry;
}

} // namespace

std::shared_ptr<AdvanceTable> advanceTable(uint32_t fontId) {
    AdvanceRegistry& r = advanceRegistry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.tables.try_emplace(fontId);
    if (!inserted)
        return it->second;
    std::shared_ptr<AdvanceTable> table = std::make_shared<AdvanceTable>();
    it->second = table;
    r.order.push_back(fontId);
    if (r.order.size() > AdvanceRegistry::MaxTables) {
        r.tables.erase(r.order.front());
        r.order.pop_front();
    }
    return table;
}

void clearAdvanceTables() {
    AdvanceRegistry& r = advanceRegistry();
    std::lock_guard lock(r.mutex);
    r.tables.clear();
    r.order.clear();
}

} // namespace platform::detail
