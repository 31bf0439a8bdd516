/*
 * Holds archive indexes in memory with a case-folded lookup and caches them by host path.
 * ArchiveIndex::read copies the scanned entries into one name buffer and fixed-size records, then
 * buildLookup derives the folded names, their sorted order and a tree of minimums, which findFirst
 * and findAll search. In archivecache, get tries peek first, reads the file on a miss and stores
 * the outcome, failures included. One mutex guards the slots and the use counter. Indexes are
 * handed out as shared pointers, so one dropped from the cache lives on while somebody holds it.
 */
#include "resource/ArchiveIndex.h"

#include "base/OCException.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace resource {

RawEntry ArchiveIndex::raw(size_t i) const {
    const Entry& e = m_entries[i];
    return RawEntry{name(i), e.offset, e.size, e.compressed, e.storedSize};
}

std::shared_ptr<const ArchiveIndex> ArchiveIndex::read(FILE* file, uint64_t fileSize, int codePage) {
    auto index = std::make_shared<ArchiveIndex>();
    index->m_codePage = codePage;
    index->m_status = scanArchive(file, fileSize, index->m_header, [&](const RawEntry& e) {
        // Name positions are kept in 32 bits, so the walk stops before a name that would end
        // beyond them.
        if (index->m_names.size() + e.name.size() > std::numeric_limits<uint32_t>::max())
            return false;
        Entry entry;
        entry.nameStart = static_cast<uint32_t>(index->m_names.size());
        entry.nameLength = static_cast<uint32_t>(e.name.size());
        entry.offset = e.offset;
        entry.size = e.size;
        entry.compressed = e.compressed;
        entry.storedSize = e.storedSize;
        // The name has to be copied here, because the view in e does not outlive this call.
        index->m_names.append(e.name);
        index->m_entries.push_back(entry);
        return true;
    });
    index->buildLookup();
    return index;
}

void ArchiveIndex::buildLookup() {
    m_folded.clear();
    m_folded.reserve(m_names.size());
    std::string one;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        foldName(name(i), m_codePage, one);
        m_folded += one; // folding keeps every length, so the offsets stay valid
    }
    const size_t n = m_entries.size();
    m_sorted.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_sorted[i] = static_cast<uint32_t>(i);
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [this](uint32_t a, uint32_t b) { return folded(a) < folded(b); });
    // Leaves at n..2n-1 hold the entry numbers in sorted order; each parent their minimum.
    m_minTree.assign(2 * n, 0);
    for (size_t i = 0; i < n; ++i)
        m_minTree[n + i] = m_sorted[i];
    // Running downwards fills both children before their parent. With three entries sorted as 2,
    // 0, 1 the leaves are nodes 3 to 5, node 2 becomes min(0, 1) = 0 and node 1 becomes min(0, 2)
    // = 0.
    for (size_t i = n; i-- > 1;)
        m_minTree[i] = std::min(m_minTree[2 * i], m_minTree[2 * i + 1]);
}

std::pair<size_t, size_t> ArchiveIndex::range(std::string_view key) const {
    // Names that begin with key sort together, right at the first name not below key.
    auto first = std::lower_bound(m_sorted.begin(), m_sorted.end(), key,
                                  [this](uint32_t e, std::string_view k) { return folded(e) < k; });
    // The matching names form one block starting at first, which is what a binary search for its
    // end needs. An empty key takes in all names.
    auto last = std::partition_point(first, m_sorted.end(), [this, key](uint32_t e) {
        return folded(e).substr(0, key.size()) == key;
    });
    return {static_cast<size_t>(first - m_sorted.begin()), static_cast<size_t>(last - m_sorted.begin())};
}

// Answers the match that comes first in the archive, not the first in sorted order; the tree of
// minimums finds it without visiting the whole range.
size_t ArchiveIndex::findFirst(std::string_view wanted) const {
    // A lone lead byte at the end agrees with any lead byte, which no folded key can express, so
    // such names are compared one by one.
    if (needsExactCompare(wanted, m_codePage)) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (namePrefixMatches(name(i), wanted, m_codePage))
                return i;
        }
        return npos;
    }
    std::string key;
    foldName(wanted, m_codePage, key);
    auto [lo, hi] = range(key);
    if (lo >= hi)
        return npos;
    const size_t n = m_entries.size();
    uint32_t best = std::numeric_limits<uint32_t>::max();
    // Climbs from the leaves with the half-open range l to r, taking a node whenever its parent
    // would reach outside the range. With n = 4, lo = 1 and hi = 4 it takes node 5, then node 3,
    // and stops.
    for (size_t l = lo + n, r = hi + n; l < r; l /= 2, r /= 2) {
        if (l & 1)
            best = std::min(best, m_minTree[l++]);
        if (r & 1)
            best = std::min(best, m_minTree[--r]);
    }
    return best;
}

void ArchiveIndex::findAll(std::string_view wanted, std::vector<size_t>& out) const {
    out.clear();
    if (needsExactCompare(wanted, m_codePage)) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (namePrefixMatches(name(i), wanted, m_codePage))
                out.push_back(i);
        }
        return;
    }
    std::string key;
    foldName(wanted, m_codePage, key);
    auto [lo, hi] = range(key);
    for (size_t i = lo; i < hi; ++i)
        out.push_back(m_sorted[i]);
    // The range comes in name order; sorting the entry numbers restores archive order.
    std::sort(out.begin(), out.end());
}

namespace archivecache {

namespace {

// Archives a game keeps open at once are few; beyond this the least recently used goes.
constexpr size_t MaxArchives = 64;

// The stat fields and the code page tell whether the stored result still fits the file. corrupt
// records a failed inflation, in which case index stays null.
struct Slot {
    off_t size = 0;
    int64_t mtimeNs = 0;
    ino_t inode = 0;
    dev_t device = 0;
    int codePage = 0;
    bool corrupt = false;
    std::shared_ptr<const ArchiveIndex> index;
    uint64_t lastUse = 0;
};

std::atomic<bool> g_enabled{true};
std::mutex g_mutex;
std::unordered_map<std::string, Slot> g_slots;
// Counts uses, not time; it is only advanced under g_mutex.
uint64_t g_clock = 0;

int64_t mtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The code page belongs to the comparison because the folded names depend on it.
bool same(const Slot& s, const struct stat& st, int codePage) {
    return s.size == st.st_size && s.mtimeNs == mtimeNs(st) && s.inode == st.st_ino && s.device == st.st_dev &&
           s.codePage == codePage;
}

} // namespace

// Null means unknown or out of date. An unchanged file already found corrupt throws instead,
// without being read again.
std::shared_ptr<const ArchiveIndex> peek(const std::string& hostPath, const struct stat& st) {
    const int codePage = platform::ansiCodePage();
    std::lock_guard lock(g_mutex);
    auto it = g_slots.find(hostPath);
    if (it == g_slots.end() || !same(it->second, st, codePage))
        return nullptr;
    it->second.lastUse = ++g_clock;
    if (it->second.corrupt)
        throwInflateFailure();
    return it->second.index;
}

// Two threads that miss together may both read the file; the later one replaces the slot, and both
// results remain usable.
std::shared_ptr<const ArchiveIndex> get(const std::string& hostPath, const struct stat& st, FILE* file) {
    const int codePage = platform::ansiCodePage();
    if (auto index = peek(hostPath, st))
        return index;
    // Read outside the lock: other threads keep finding their members meanwhile.
    Slot slot;
    slot.size = st.st_size;
    slot.mtimeNs = mtimeNs(st);
    slot.inode = st.st_ino;
    slot.device = st.st_dev;
    slot.codePage = codePage;
    try {
        slot.index = ArchiveIndex::read(file, static_cast<uint64_t>(st.st_size), codePage);
    } catch (const OCErrorException&) {
        slot.corrupt = true;
    }
    {
        std::lock_guard lock(g_mutex);
        // The new slot gets the highest use number before the eviction below, so it cannot be the
        // one removed.
        slot.lastUse = ++g_clock;
        g_slots[hostPath] = slot;
        if (g_slots.size() > MaxArchives) {
            auto oldest = std::min_element(g_slots.begin(), g_slots.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            g_slots.erase(oldest);
        }
    }
    if (slot.corrupt)
        throwInflateFailure();
    return slot.index;
}

void setEnabled(bool on) { g_enabled.store(on); }
bool enabled() { return g_enabled.load(); }

void clear() {
    std::lock_guard lock(g_mutex);
    g_slots.clear();
}

size_t size() {
    std::lock_guard lock(g_mutex);
    return g_slots.size();
}

} // namespace archivecache

} // namespace resource
