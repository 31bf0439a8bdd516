/*
 * Reads the index of a package archive in its three layouts and supplies the name comparison that
 * member lookups rest on. scanArchive reads the header and picks the walk: a version 0 index is
 * read from the file entry by entry, while a later one is first inflated whole into memory through
 * inflateExactly. Both walks pass entries to the caller's visit function, which ends the walk by
 * answering false. An index that ends too soon is reported as Truncated, but a failing zlib stream
 * throws. The name functions step by characters of the code page, so the second byte of a
 * double-byte character is not mistaken for a letter or a backslash.
 */
#include "resource/ArchiveFormat.h"

#include "base/OCException.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace resource {

namespace {

// Putting the number together byte by byte makes it independent of the host's byte order and of
// the alignment of p.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool readExactly(FILE* file, void* out, size_t n) { return std::fread(out, 1, n, file) == n; }

// Independent of the locale; bytes outside A to Z pass unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isLead(char c, int codePage) { return platform::isLeadByte(static_cast<uint8_t>(c), codePage); }

// Walks a version 1/2 index held in memory. Entries are taken while they fit.
IndexStatus scanMemoryIndex(const std::vector<uint8_t>& index, uint32_t count,
                            const std::function<bool(const RawEntry&)>& visit) {
    size_t at = 0;
    const size_t end = index.size();
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes end, so the subtraction cannot wrap. The checks below also subtract from
        // what is left instead of adding to length, because a damaged length near the 32-bit limit
        // could overflow a sum.
        if (end - at < 4)
            return IndexStatus::Truncated;
        uint32_t length = le32(&index[at]);
        if (length > end - at - 4 || end - at - 4 - length < ArchiveEntryFixedV1 - 4)
            return IndexStatus::Truncated;
        RawEntry e;
        // The name is a view into the index buffer, which scanArchive frees on return, so a
        // visitor that keeps a name has to copy it.
        e.name = std::string_view(reinterpret_cast<const char*>(&index[at + 4]), length);
        const uint8_t* numbers = &index[at + 4 + length];
        e.offset = le32(numbers);
        e.size = le32(numbers + 8);
        e.compressed = le32(numbers + 12);
        e.storedSize = le32(numbers + 16);
        at += 4 + length + 20;
        if (!visit(e))
            return IndexStatus::Complete;
    }
    return IndexStatus::Complete;
}

// Walks a version 0 index straight from the file. A name is never longer than what is left
// of the file, so a damaged length cannot make a large allocation.
IndexStatus scanFileIndex(FILE* file, uint64_t fileSize, uint32_t count,
                          const std::function<bool(const RawEntry&)>& visit) {
    // scanArchive has read exactly the 8 header bytes, so the file already stands at the first
    // entry. at follows the file position for the bounds checks.
    uint64_t at = ArchiveHeaderSizeV0;
    std::string name;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t word[4];
        if (fileSize - at < 4 || !readExactly(file, word, 4))
            return IndexStatus::Truncated;
        uint32_t length = le32(word);
        at += 4;
        if (length > fileSize - at || fileSize - at - length < 12)
            return IndexStatus::Truncated;
        name.resize(length);
        uint8_t numbers[12];
        if ((length > 0 && !readExactly(file, name.data(), length)) || !readExactly(file, numbers, 12))
            return IndexStatus::Truncated;
        at += length + 12;
        RawEntry e;
        // The view points into a string that the next entry overwrites; it is good only during
        // this visit.
        e.name = name;
        e.offset = le32(numbers);
        e.size = le32(numbers + 8);
        if (!visit(e))
            return IndexStatus::Complete;
    }
    return IndexStatus::Complete;
}

} // namespace

uint32_t ArchiveHeader::headerSize() const {
    switch (version) {
    case 0:
        return ArchiveHeaderSizeV0;
    case 1:
        return ArchiveHeaderSizeV1;
    default:
        return ArchiveHeaderSizeV2;
    }
}

uint64_t ArchiveHeader::dataBase() const {
    // A stored index of 100 bytes puts the data at 116 in version 1 and at 376 in version 2. The
    // sum is made in 64 bits so that a large stored size cannot wrap it.
    return version == 0 ? 0 : static_cast<uint64_t>(headerSize()) + storedIndexSize;
}

void throwInflateFailure() { throw errorFromUtf8(0, "数据包解压失败。"); }

size_t inflateStream(FILE* file, uint64_t stored, uint8_t* out, size_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throwInflateFailure();
    uint8_t chunk[InflateChunk];
    uint8_t spill = 0; // one byte past the buffer: output landing here means the stream is too long
    uint64_t left = stored;
    size_t produced = 0;
    bool ended = false;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            size_t got = std::fread(chunk, 1, static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk)), file);
            // A short read sets left to 0, so a file that ends early is handled like a stream
            // whose stored bytes have run out.
            left = got == 0 ? 0 : left - got;
            z.next_in = chunk;
            z.avail_in = static_cast<uInt>(got);
        }
        // With the buffer full the stream may still have its end marker and checksum to read, so
        // inflate is called again with the spill byte as its only room. A stream of the right
        // length ends without touching it.
        bool full = produced == size;
        z.next_out = full ? &spill : out + produced;
        // zlib counts the room in a uInt, so a larger buffer is offered in pieces of at most 1
        // GiB.
        z.avail_out = full ? 1u : static_cast<uInt>(std::min<size_t>(size - produced, 1u << 30));
        uInt room = z.avail_out;
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t wrote = room - z.avail_out;
        if (full && wrote > 0)
            break;
        produced += wrote;
        if (rc == Z_STREAM_END) {
            ended = true;
            break;
        }
        // No progress with room to write means the stream wants input the stored bytes lack.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0)
            break;
        // Z_BUF_ERROR alone is not fatal: the next turn brings more input or fresh room.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    // The zlib state is released before the throw below, so a failure does not leak it.
    inflateEnd(&z);
    if (!ended)
        throwInflateFailure();
    return produced;
}

void inflateExactly(FILE* file, uint64_t stored, uint8_t* out, size_t size) {
    if (inflateStream(file, stored, out, size) != size)
        throwInflateFailure();
}

IndexStatus scanArchive(FILE* file, uint64_t fileSize, ArchiveHeader& header,
                        const std::function<bool(const RawEntry&)>& visit) {
    header = ArchiveHeader{};
    // Only the first 8 bytes are read at first, since a version 0 archive may hold nothing more.
    // The other 8 are read once the version calls for them.
    uint8_t head[ArchiveHeaderSizeV1];
    if (fileSize < ArchiveHeaderSizeV0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        !readExactly(file, head, ArchiveHeaderSizeV0))
        return IndexStatus::NotAnArchive;
    header.version = le32(head);
    header.count = le32(head + 4);
    if (header.version > 2)
        return IndexStatus::NotAnArchive;
    if (header.version == 0)
        return scanFileIndex(file, fileSize, header.count, visit);

    if (fileSize < header.headerSize() || !readExactly(file, head + 8, 8))
        return IndexStatus::NotAnArchive;
    header.indexSize = le32(head + 8);
    header.storedIndexSize = le32(head + 12);
    // The reserved field and block of version 2 are read past, whatever they hold.
    if (std::fseek(file, static_cast<long>(header.headerSize()), SEEK_SET) != 0)
        return IndexStatus::NotAnArchive;
    // An index that claims more than its stored bytes could give cannot inflate to U bytes:
    // refuse it before allocating anything.
    uint64_t storedAvailable = std::min<uint64_t>(header.storedIndexSize, fileSize - header.headerSize());
    // For 100 stored bytes the limit is 100 * 1032 + 64 = 103264. The size check above keeps the
    // subtraction from wrapping.
    if (header.indexSize > maxInflatedSize(storedAvailable))
        throwInflateFailure();
    std::vector<uint8_t> index(header.indexSize);
    inflateExactly(file, header.storedIndexSize, index.data(), index.size());
    return scanMemoryIndex(index, header.count, visit);
}

// An empty wanted matches every name, and "BG01" matches "bg01.png". Since the bytes before j have
// already agreed, j is a character boundary in both strings.
bool namePrefixMatches(std::string_view name, std::string_view wanted, int codePage) {
    size_t j = 0;
    while (j < wanted.size()) {
        if (isLead(wanted[j], codePage)) {
            if (j + 1 == wanted.size()) {
                // A lone lead byte ends the count: it agrees with any lead byte there, or
                // with the end of the name.
                return name.size() == j || (name.size() > j && isLead(name[j], codePage));
            }
            if (name.size() < j + 2 || name[j] != wanted[j] || name[j + 1] != wanted[j + 1])
                return false;
            j += 2;
            continue;
        }
        if (name.size() <= j || asciiLower(name[j]) != asciiLower(wanted[j]))
            return false;
        ++j;
    }
    return true;
}

// The result has as many bytes as the name, which ArchiveIndex::buildLookup relies on. The second
// byte of a double-byte character can lie in the range A to Z, and lowering it would make another
// character of it.
void foldName(std::string_view name, int codePage, std::string& out) {
    out.clear();
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        size_t n = platform::charLength(name, i, codePage);
        if (n == 2) {
            out += name[i];
            out += name[i + 1];
        } else {
            out += asciiLower(name[i]);
        }
        i += n;
    }
}

// Stepping by whole characters tells a real lone lead byte at the end from a second byte that
// merely has a lead byte's value.
bool needsExactCompare(std::string_view wanted, int codePage) {
    size_t i = 0;
    while (i < wanted.size()) {
        size_t n = platform::charLength(wanted, i, codePage);
        if (n == 1 && i + 1 == wanted.size() && isLead(wanted[i], codePage))
            return true;
        i += n;
    }
    return false;
}

std::string normaliseMemberName(std::string_view wanted, int codePage) {
    size_t nul = wanted.find('\0');
    if (nul != std::string_view::npos)
        wanted = wanted.substr(0, nul);
    std::string out;
    out.reserve(wanted.size());
    for (size_t i = 0; i < wanted.size();) {
        size_t n = platform::charLength(wanted, i, codePage);
        // A pair is consumed in one go and its result is not looked at again: four backslashes
        // become two, and so do three.
        if (n == 1 && wanted[i] == '\\' && i + 1 < wanted.size() && wanted[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        out.append(wanted.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace resource
