/*
 * Builds a package archive in two stages. Each added member has its stored bytes, compressed or as
 * given, sent to a temporary file while its name, sizes and running offset collect in memory.
 * Finishing turns those records into an index and writes header, index and member bytes in that
 * order. Version 0 gets a plain index with absolute offsets; versions 1 and 2 get a deflated one
 * whose offsets count from the start of the member data.
 */
#include "resource/ArchiveWriter.h"

#include "resource/ArchiveFormat.h"

#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace resource {

namespace {

// The largest value a 32-bit field holds. It is kept as 64 bits so that the sums checked against
// it do not wrap before the comparison.
constexpr uint64_t Limit = std::numeric_limits<uint32_t>::max();

} // namespace

// The lowest byte goes first whatever the host's byte order: 0x0102 is appended as 02 01 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void setU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> deflateBytes(std::span<const uint8_t> data) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(bound);
    if (compress2(out.data(), &bound, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the data");
    // compress2 has replaced the bound with the length it really produced, so this cuts off the
    // unused tail.
    out.resize(bound);
    return out;
}

ArchiveWriter::ArchiveWriter(uint32_t version) : m_version(version) {
    if (version > 2)
        throw std::invalid_argument("archive version must be 0, 1 or 2");
    m_data = std::tmpfile();
    if (!m_data)
        throw std::runtime_error("cannot create a temporary file for the member data");
}

ArchiveWriter::~ArchiveWriter() {
    if (m_data)
        std::fclose(m_data);
}

void ArchiveWriter::add(std::string_view name, std::span<const uint8_t> data, bool compress) {
    if (compress && m_version == 0)
        throw std::invalid_argument("version 0 archives store members uncompressed");
    if (data.size() > Limit || name.size() > Limit)
        throw std::runtime_error("a member of 4 GiB or more does not fit the archive format");
    std::vector<uint8_t> packed;
    std::span<const uint8_t> stored = data;
    if (compress) {
        packed = deflateBytes(data);
        stored = packed;
    }
    // Tested on the stored size, after compression, because that is what moves the next member's
    // offset.
    if (m_dataSize + stored.size() > Limit)
        throw std::runtime_error("the member data passes the 4 GiB the archive format can address");
    if (!stored.empty() && std::fwrite(stored.data(), 1, stored.size(), m_data) != stored.size())
        throw std::runtime_error("cannot write the temporary member data");
    // The running size before the addition is this member's offset: after members storing 10 and
    // 20 bytes, the next one starts at 30.
    m_entries.push_back(Entry{std::string(name), m_dataSize, static_cast<uint32_t>(data.size()),
                              compress ? 1u : 0u, static_cast<uint32_t>(stored.size())});
    m_dataSize += stored.size();
}

std::vector<uint8_t> ArchiveWriter::indexBytes(uint64_t dataBase) const {
    std::vector<uint8_t> index;
    for (const Entry& e : m_entries) {
        putU32(index, static_cast<uint32_t>(e.name.size()));
        index.insert(index.end(), e.name.begin(), e.name.end());
        putU32(index, static_cast<uint32_t>(dataBase + e.offset));
        putU32(index, e.size); // the field readers discard
        putU32(index, e.size);
        // An entry takes 16 bytes plus its name in version 0, and 24 plus its name in the others.
        if (m_version != 0) {
            putU32(index, e.compressed);
            putU32(index, e.storedSize);
        }
    }
    return index;
}

bool ArchiveWriter::finish(FILE* out) {
    std::vector<uint8_t> head;
    putU32(head, m_version);
    putU32(head, static_cast<uint32_t>(m_entries.size()));
    std::vector<uint8_t> index;
    if (m_version == 0) {
        // Offsets are absolute: the data follows the header and the plain index.
        size_t indexSize = indexBytes(0).size();
        if (ArchiveHeaderSizeV0 + indexSize + m_dataSize > Limit)
            throw std::runtime_error("the archive passes the 4 GiB its offsets can address");
        // Each offset takes four bytes whatever its value, so the pass with base 0 measured the
        // exact length that this pass, with the real base, fills.
        index = indexBytes(ArchiveHeaderSizeV0 + indexSize);
    } else {
        std::vector<uint8_t> plain = indexBytes(0);
        index = deflateBytes(plain);
        putU32(head, static_cast<uint32_t>(plain.size()));
        putU32(head, static_cast<uint32_t>(index.size()));
        if (m_version == 2)
            head.resize(ArchiveHeaderSizeV2, 0);
    }
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size() ||
        std::fwrite(index.data(), 1, index.size(), out) != index.size())
        return false;
    std::rewind(m_data);
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_data)) > 0) {
        if (std::fwrite(buffer, 1, n, out) != n)
            return false;
    }
    // Puts the position back at the end so that a later add() appends, and gives the stream the
    // positioning call C requires between reading and writing.
    std::fseek(m_data, 0, SEEK_END);
    return std::fflush(out) == 0;
}

std::vector<uint8_t> ArchiveWriter::finishToBytes() {
    FILE* mem = std::tmpfile();
    if (!mem)
        throw std::runtime_error("cannot create a temporary file");
    std::vector<uint8_t> bytes;
    if (finish(mem)) {
        long size = std::ftell(mem);
        bytes.resize(static_cast<size_t>(size));
        std::rewind(mem);
        if (std::fread(bytes.data(), 1, bytes.size(), mem) != bytes.size())
            bytes.clear();
    }
    std::fclose(mem);
    // A finished archive has at least its header, so no bytes can only mean that writing or
    // reading back failed.
    if (bytes.empty())
        throw std::runtime_error("cannot assemble the archive");
    return bytes;
}

} // namespace resource
