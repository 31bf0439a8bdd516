#pragma once
// The package archive (.pak) file format and the name comparison of member lookups.
//
// All integers are unsigned 32-bit little-endian; the file begins with its version.
//   version 0: version, count N; the index follows at 8, member offsets are absolute;
//              entries: name length L, name, offset, (discarded), size.
//   version 1: version, N, index size U, stored index size C (16 bytes); the index is one
//              zlib stream of C bytes inflating to U bytes; the data area starts at 16 + C
//              and member offsets are relative to it; entries: L, name, offset, (discarded),
//              size, compressed flag, stored size.
//   version 2: as version 1 with a 4-byte field and a 256-byte block after the four fields
//              (header 276 bytes); their contents mean nothing to a reader.
//
// Readers never trust the counts: an index is parsed only while entries fit in it, names
// never extend past its end, and no buffer is larger than the file could inflate to.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

namespace resource {

inline constexpr uint32_t ArchiveHeaderSizeV0 = 8;
inline constexpr uint32_t ArchiveHeaderSizeV1 = 16;
inline constexpr uint32_t ArchiveHeaderSizeV2 = 276;
inline constexpr uint32_t ArchiveEntryFixedV0 = 16; // L + three numbers
inline constexpr uint32_t ArchiveEntryFixedV1 = 24; // L + five numbers
// The largest output one byte of a deflate stream can give (a match of 258 in two bits).
inline constexpr uint64_t MaxInflateRatio = 1032;
// The inflater is fed in chunks of at most this many bytes.
inline constexpr size_t InflateChunk = 4096;

struct ArchiveHeader {
    uint32_t version = 0;
    uint32_t count = 0;           // N
    uint32_t indexSize = 0;       // U, versions 1 and 2
    uint32_t storedIndexSize = 0; // C, versions 1 and 2

    uint32_t headerSize() const;
    // Where member offsets count from: 0 for version 0, the end of the stored index otherwise.
    uint64_t dataBase() const;
    bool compressedIndex() const { return version != 0; }
};

// One index entry as a reader sees it; the name points into the index being scanned.
struct RawEntry {
    std::string_view name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t compressed = 0;
    uint32_t storedSize = 0;
};

enum class IndexStatus {
    Complete,    // all N entries were read
    Truncated,   // the index ended before N entries (the entries before it were read)
    NotAnArchive // a short header or a version other than 0, 1 and 2: nothing was read
};

// Reads the header and walks the index of an archive opened for reading, calling visit for
// each entry in index order until it answers false. A compressed index that does not inflate
// to exactly U bytes raises OCErrorException "数据包解压失败。".
IndexStatus scanArchive(FILE* file, uint64_t fileSize, ArchiveHeader& header,
                        const std::function<bool(const RawEntry&)>& visit);

// The most bytes `stored` bytes of a zlib stream can inflate to.
inline uint64_t maxInflatedSize(uint64_t stored) { return stored * MaxInflateRatio + 64; }

// Inflates one zlib stream of at most `stored` bytes read from the file's current position,
// in chunks of at most InflateChunk bytes, into at most `size` bytes at out, and answers how
// many it produced. A stream that is corrupt, that the stored bytes cut off before its end,
// or that would produce more than `size` bytes raises "数据包解压失败。"; one that ends early
// is not an error here.
size_t inflateStream(FILE* file, uint64_t stored, uint8_t* out, size_t size);
// inflateStream that also refuses a stream ending before `size` bytes (archive indexes).
void inflateExactly(FILE* file, uint64_t stored, uint8_t* out, size_t size);

// The OCErrorException every inflation failure raises.
[[noreturn]] void throwInflateFailure();

// Member lookup comparison: does `name` begin with `wanted`? The first length(wanted)
// bytes are compared as the multibyte CRT compares them: double-byte characters of the
// code page are units compared exactly, single bytes compare with ASCII letters folded.
bool namePrefixMatches(std::string_view name, std::string_view wanted, int codePage);

// The form two names take so that namePrefixMatches becomes a plain byte-prefix test:
// single bytes ASCII-lowered, double-byte characters kept. Exact for every `wanted` that
// does not end in a lone lead byte (see needsExactCompare).
void foldName(std::string_view name, int codePage, std::string& out);
bool needsExactCompare(std::string_view wanted, int codePage);

// A wanted member name as lookups use it: cut at a NUL byte, every doubled backslash made
// single (a trail byte 0x5C is not a backslash).
std::string normaliseMemberName(std::string_view wanted, int codePage);

} // namespace resource
