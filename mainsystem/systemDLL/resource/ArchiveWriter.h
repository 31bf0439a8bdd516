#pragma once
// Writes package archives of versions 0, 1 and 2 (see ArchiveFormat.h) for vntool, tests,
// benchmarks and fuzz seeds. The engine itself only reads archives and never links this.
//
// The discarded size field of each entry holds the member size; the version-2 reserved
// bytes are zeros. Member data is kept in a temporary file until finish(), because the data
// area can only be placed once the stored index size is known.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace resource {

class ArchiveWriter {
public:
    // version 0, 1 or 2; anything else throws std::invalid_argument.
    explicit ArchiveWriter(uint32_t version);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Adds a member (name: code-page bytes, backslash separators). compress stores it as a
    // zlib stream (versions 1 and 2 only). Throws std::runtime_error when the archive would
    // pass the 32-bit limits of the format or the temporary file cannot be written.
    void add(std::string_view name, std::span<const uint8_t> data, bool compress = false);

    size_t count() const { return m_entries.size(); }

    // Writes the whole archive; false when the output could not be written.
    [[nodiscard]] bool finish(FILE* out);
    std::vector<uint8_t> finishToBytes();

private:
    struct Entry {
        std::string name;
        uint64_t offset; // in the data area
        uint32_t size;
        uint32_t compressed;
        uint32_t storedSize;
    };
    std::vector<uint8_t> indexBytes(uint64_t dataBase) const;

    uint32_t m_version;
    std::vector<Entry> m_entries;
    FILE* m_data = nullptr;
    uint64_t m_dataSize = 0;
};

// One zlib stream (RFC 1950) of the bytes, as archives store compressed indexes and members.
std::vector<uint8_t> deflateBytes(std::span<const uint8_t> data);

// Little-endian helpers for building (and deliberately damaging) archive bytes.
void putU32(std::vector<uint8_t>& out, uint32_t value);
void setU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

} // namespace resource
