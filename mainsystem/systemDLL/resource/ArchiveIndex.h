#pragma once
// A whole archive index held in memory, with a lookup that gives the same answer as the
// linear scan of the index (the first entry in index order whose name begins with the wanted
// name) in logarithmic time, and the process-wide cache of such indexes.
//
// The cache is keyed by the archive's host path and checked against its size, modification
// time (nanoseconds), file identity (device, inode) and the code page at every use, so a
// changed archive is read again at the next open. A rewrite that keeps the size and the inode
// within one tick of the file system's clock goes unseen until the time moves on; game
// archives are not rewritten while they are played. Nothing else changes: archives are still
// found by enumerating their folder at every open and tried in the same order.
#include "resource/ArchiveFormat.h"

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace resource {

class ArchiveIndex {
public:
    struct Entry {
        uint32_t nameStart = 0;
        uint32_t nameLength = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t compressed = 0;
        uint32_t storedSize = 0;
    };
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Reads the archive's header and index (OCErrorException when the index does not inflate).
    static std::shared_ptr<const ArchiveIndex> read(FILE* file, uint64_t fileSize, int codePage);

    const ArchiveHeader& header() const { return m_header; }
    IndexStatus status() const { return m_status; }
    size_t count() const { return m_entries.size(); }
    const Entry& entry(size_t i) const { return m_entries[i]; }
    std::string_view name(size_t i) const {
        return std::string_view(m_names).substr(m_entries[i].nameStart, m_entries[i].nameLength);
    }
    RawEntry raw(size_t i) const;

    // The first entry in index order whose name begins with `wanted` (already normalised).
    size_t findFirst(std::string_view wanted) const;
    // Every such entry, in index order.
    void findAll(std::string_view wanted, std::vector<size_t>& out) const;

private:
    void buildLookup();
    // The range of sorted positions whose folded names begin with folded.
    std::pair<size_t, size_t> range(std::string_view folded) const;
    std::string_view folded(size_t i) const {
        return std::string_view(m_folded).substr(m_entries[i].nameStart, m_entries[i].nameLength);
    }

    ArchiveHeader m_header;
    IndexStatus m_status = IndexStatus::NotAnArchive;
    int m_codePage = 0;
    std::vector<Entry> m_entries;
    std::string m_names;
    std::string m_folded;          // the folded names, at the same offsets as m_names
    std::vector<uint32_t> m_sorted; // entry numbers in folded-name order
    std::vector<uint32_t> m_minTree; // segment tree: the smallest entry number of each range
};

namespace archivecache {

// The cached index of the archive at hostPath (relative paths are fine: the identity check
// tells apart two archives of one relative name), read now from file when it is not cached
// or when the file changed since (st is the archive's fstat). Raises like ArchiveIndex::read.
std::shared_ptr<const ArchiveIndex> get(const std::string& hostPath, const struct stat& st, FILE* file);

// The cached index when it is there and still describes the file st was taken of; null
// otherwise. Raises when the cached archive's index did not inflate.
std::shared_ptr<const ArchiveIndex> peek(const std::string& hostPath, const struct stat& st);

// On by default; off restores the plain linear scan of every index at every open.
void setEnabled(bool on);
bool enabled();
void clear();
size_t size();

} // namespace archivecache

} // namespace resource
