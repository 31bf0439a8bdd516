// Damaged archives: each is skipped or refused, never read outside its buffers, and never
// makes an allocation larger than the file could inflate to. The largest single allocation is
// measured by replacing the global operator new of this test program.
#include "GameFolder.h"

#include "base/OCException.h"
#include "resource/ResourceLookup.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<size_t> g_largest{0};

// Raises g_largest to n with a compare-exchange loop. A failed exchange reloads seen: with 100
// stored and n = 300 the loop stores 300, but if another thread has put 500 there meanwhile, it
// ends and leaves the 500.
void* allocate(size_t n) {
    if (g_tracking.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which would be taken for exhausted memory here, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form that pairs with the plain deletes below, so that no block crosses allocators.
void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
// Turns the exception back into the null that a nothrow caller expects; the request still counts
// towards g_largest.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace resource;
using namespace testing_support;

namespace {

// One index entry exactly as it will be recorded, with no check against the data. For version 1
// the offset counts from the data area behind the index, compressed is a 0 or 1 flag, and stored
// is the byte count in the file.
struct Field {
    std::string name;
    uint32_t offset, size, compressed, stored;
    uint32_t nameLength = UINT32_MAX; // the recorded length; UINT32_MAX: the real one
};

// Lays out each entry as name length, name, offset, size written twice and, with fiveNumbers, the
// compression flag and stored size. An entry for x.txt then takes 4 + 5 + 20 = 29 bytes.
std::vector<uint8_t> plainIndex(const std::vector<Field>& fields, bool fiveNumbers) {
    std::vector<uint8_t> out;
    for (const Field& f : fields) {
        // Just the recorded length can lie; the real name still follows it. A length of 0xFFFFFF00
        // therefore points far past the end of an index that is otherwise well formed.
        putU32(out, f.nameLength == UINT32_MAX ? static_cast<uint32_t>(f.name.size()) : f.nameLength);
        out.insert(out.end(), f.name.begin(), f.name.end());
        putU32(out, f.offset);
        putU32(out, f.size);
        putU32(out, f.size);
        if (fiveNumbers) {
            putU32(out, f.compressed);
            putU32(out, f.stored);
        }
    }
    return out;
}

// A version 1 archive put together field by field, so that any field can lie.
std::vector<uint8_t> handMadeV1(uint32_t count, const std::vector<Field>& fields, const std::string& data) {
    std::vector<uint8_t> index = plainIndex(fields, true);
    std::vector<uint8_t> stored = deflateBytes(index);
    std::vector<uint8_t> out;
    // The header is four 32-bit numbers, 16 bytes in all. The data area begins right behind the
    // deflated index, at 16 + stored.size().
    putU32(out, 1);
    putU32(out, count);
    putU32(out, static_cast<uint32_t>(index.size()));
    putU32(out, static_cast<uint32_t>(stored.size()));
    out.insert(out.end(), stored.begin(), stored.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> v1(const std::vector<Member>& members) { return makeArchive(1, members); }

// Works on its own copy, so one good archive can serve as the base of many cases.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    setU32(bytes, at, value);
    return bytes;
}

// XOR with a non-zero constant changes each byte it touches, and the second bound keeps the range
// inside the file.
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, size_t from, size_t count) {
    for (size_t i = from; i < from + count && i < bytes.size(); ++i)
        bytes[i] ^= 0x5A;
    return bytes;
}

// Expects size to be no larger than the present length, as resize would otherwise append zeros
// instead of cutting.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

const std::string kPayload = "member payload";
const std::string kLong(2000, 'q');

// Fails means that open returned false; Raises means that an OCErrorException came out of the open
// or the reads.
enum class Outcome { Opens, Fails, Raises };

struct DamageCase {
    const char* title;
    std::vector<uint8_t> bytes; // written as a.pak
    bool folder;                // a.pak is a folder instead
    std::string open;
    Outcome outcome;
    // Empty for Fails and Raises. Together with Opens, an empty string means that the member was
    // found but gave no bytes.
    std::string content; // what reads return when it opens
};

std::vector<DamageCase> damageCases() {
    const std::vector<uint8_t> good = v1({{"x.txt", kPayload}, {"y.txt", kLong, true}});
    // Rebuilds the little-endian number at offset 12 from its two low bytes, which is enough while
    // the stored index is smaller than 65536 bytes.
    const uint32_t c = good[12] | good[13] << 8; // the stored index size
    // Offsets patched in the version 1 cases: 0 is the version, 4 the entry count, 8 the inflated
    // index size (the U of the titles), 12 the stored index size, and the index starts at 16. In
    // the version 0 case, 8 + 4 + 5 + 12 = 29 skips the header and the whole entry of x.txt, with
    // its three numbers, and lands on the name length of z.txt.
    return {
        {"version 3 is not an archive", patched(good, 0, 3), false, "x.txt", Outcome::Fails, ""},
        {"a huge version is not an archive", patched(good, 0, 0x80000001), false, "x.txt", Outcome::Fails, ""},
        {"a zero-length archive", {}, false, "x.txt", Outcome::Fails, ""},
        {"a .pak that is a folder", {}, true, "x.txt", Outcome::Fails, ""},
        {"a header cut short", cut(good, 12), false, "x.txt", Outcome::Fails, ""},
        {"a version 2 header cut short", cut(makeArchive(2, {{"x.txt", "x"}}), 200), false, "x.txt", Outcome::Fails,
         ""},
        {"a version 0 index cut short", cut(makeArchive(0, {{"x.txt", "x"}, {"z.txt", "z"}}), 30), false, "x.txt",
         Outcome::Opens, ""},
        {"an index that inflates to more than U", patched(good, 8, 10), false, "x.txt", Outcome::Raises, ""},
        {"an index that inflates to less than U", patched(good, 8, 1000), false, "x.txt", Outcome::Raises, ""},
        {"an index claiming 4 GiB from a few bytes", patched(good, 8, 0xFFFFFFFF), false, "x.txt", Outcome::Raises, ""},
        {"an index whose stored bytes are corrupt", flipped(good, 18, 6), false, "x.txt", Outcome::Raises, ""},
        {"an index whose stored size is cut", patched(good, 12, c / 2), false, "x.txt", Outcome::Raises, ""},
        {"an index cut off by the end of the file", cut(good, 16 + c / 2), false, "x.txt", Outcome::Raises, ""},
        {"a stored index size past the end of the file moves the data area away", patched(good, 12, 0x7FFFFFFF),
         false, "x.txt", Outcome::Opens, ""},
        {"an entry count far larger than the index holds", patched(good, 4, 0xFFFFFFFF), false, "x.txt",
         Outcome::Opens, kPayload},
        {"an entry count far larger, name absent", patched(good, 4, 0xFFFFFFFF), false, "absent", Outcome::Fails, ""},
        {"a version 0 entry count far larger", patched(makeArchive(0, {{"x.txt", "x0"}}), 4, 0xFFFFFFF0), false,
         "x.txt", Outcome::Opens, "x0"},
        {"a name length past the end of the index",
         handMadeV1(2, {{"x.txt", 0, 3, 0, 3}, {"y.txt", 3, 3, 0, 3, 0xFFFFFF00}}, "abcdef"), false, "y.txt",
         Outcome::Fails, ""},
        {"entries before a bad name length still count",
         handMadeV1(2, {{"x.txt", 0, 3, 0, 3}, {"y.txt", 3, 3, 0, 3, 0xFFFFFF00}}, "abcdef"), false, "x.txt",
         Outcome::Opens, "abc"},
        {"a version 0 name length past the end of the file",
         patched(makeArchive(0, {{"x.txt", "x0"}, {"z.txt", "z0"}}), 8 + 4 + 5 + 12, 0xFFFFFFF0), false, "z.txt",
         Outcome::Fails, ""},
        {"a member offset past the end of the file", handMadeV1(1, {{"x.txt", 0xFFFFFF00, 0xFFFFFFF0, 0, 0}}, "abc"),
         false, "x.txt", Outcome::Opens, ""},
        {"a member size past the end of the file", handMadeV1(1, {{"x.txt", 1, 0xFFFFFFF0, 0, 0}}, "abcdef"), false,
         "x.txt", Outcome::Opens, "bcdef"},
        {"a compressed member whose data is corrupt", flipped(good, 16 + c + kPayload.size() + 2, 4), false, "y.txt",
         Outcome::Raises, ""},
        {"a compressed member claiming 4 GiB", handMadeV1(1, {{"y.txt", 0, 0xFFFFFFFF, 1, 20}}, std::string(20, 'x')),
         false, "y.txt", Outcome::Raises, ""},
        {"a compressed member stored past the end of the file",
         handMadeV1(1, {{"y.txt", 0, 100, 1, 0xFFFFFFFF}}, "abc"), false, "y.txt", Outcome::Raises, ""},
        {"a compressed member that inflates to less than its size reads zeros after its stream",
         [] {
             // Five bytes of output for a size of 9 leave four to fill with zeros. The stream
             // itself is complete, which separates this from the cut-off case below. The expected
             // string is given its length because it contains null bytes.
             std::vector<uint8_t> z = deflateBytes(bytesOf("short"));
             return handMadeV1(1, {{"y.txt", 0, 9, 1, static_cast<uint32_t>(z.size())}},
                               std::string(z.begin(), z.end()));
         }(),
         false, "y.txt", Outcome::Opens, std::string("short\0\0\0\0", 9)},
        {"a compressed member whose stream ends with no output reads all zeros",
         [] {
             std::vector<uint8_t> z = deflateBytes({});
             return handMadeV1(1, {{"y.txt", 0, 4, 1, static_cast<uint32_t>(z.size())}},
                               std::string(z.begin(), z.end()));
         }(),
         false, "y.txt", Outcome::Opens, std::string(4, '\0')},
        {"a compressed member whose stream is cut off before its end",
         [] {
             std::vector<uint8_t> z = deflateBytes(bytesOf(kLong + "tail"));
             // 2000 + 4 = 2004 bytes of data also fall short of the 3000 claimed, but here the
             // entry leaves out the last four stored bytes. The stream never reaches its end, and
             // that raises instead of being padded with zeros.
             return handMadeV1(1, {{"y.txt", 0, 3000, 1, static_cast<uint32_t>(z.size() - 4)}},
                               std::string(z.begin(), z.end()));
         }(),
         false, "y.txt", Outcome::Raises, ""},
        {"a compressed member that inflates to more than its size",
         [] {
             std::vector<uint8_t> z = deflateBytes(bytesOf("longer"));
             // Six bytes of output against a size of 3: the surplus has to raise, not be cut down
             // to "lon".
             return handMadeV1(1, {{"y.txt", 0, 3, 1, static_cast<uint32_t>(z.size())}},
                               std::string(z.begin(), z.end()));
         }(),
         false, "y.txt", Outcome::Raises, ""},
        {"the intact archive, for comparison", good, false, "y.txt", Outcome::Opens, kLong},
    };
}

class ArchiveDamage : public ::testing::TestWithParam<bool> {};

TEST_P(ArchiveDamage, EveryDamagedArchiveIsSkippedOrRefused) {
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.title);
        // A new folder for each case, so that no a.pak from an earlier one can answer the open.
        GameFolder game;
        archivecache::setEnabled(GetParam());
        if (c.folder)
            std::filesystem::create_directory(game.path() / "a.pak");
        else
            game.write("a.pak", c.bytes);
        // Reset once the archive has been built and written, so that the open, the reads and the
        // listing are measured and the set-up is not.
        g_largest = 0;
        g_tracking = true;
        Outcome outcome = Outcome::Fails;
        std::string content;
        ResourceStream s;
        try {
            if (s.open(c.open)) {
                // Set before the reads, so that an exception thrown by them still ends as Raises.
                outcome = Outcome::Opens;
                content = s.readAllAsText().str();
                content += readAll(s); // nothing more
            }
        } catch (const OCErrorException& e) {
            outcome = Outcome::Raises;
            EXPECT_EQ(e.message().str(), platform::fromUtf8("数据包解压失败。"));
            EXPECT_FALSE(s.isOpen()) << "a refused open leaves the stream closed";
        }
        std::vector<ScanString> list;
        try {
            // The empty prefix asks for every member. The list is not compared: the call may
            // refuse the archive with this one exception type, and its allocations count towards
            // the limit below.
            ResourceStream::listMembers(HostFolder{game.path().string()}, "", list);
        } catch (const OCErrorException&) {
        }
        g_tracking = false;
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(content, c.content);
        // 1 MiB is far more than these small archives need and far less than the 4 GiB some of
        // them claim, so a buffer sized from a claimed number alone would show up here.
        EXPECT_LT(g_largest.load(), size_t(1) << 20) << "largest allocation";
    }
}

TEST_P(ArchiveDamage, ADamagedArchiveAfterTheMatchIsNeverRead) {
    GameFolder game;
    archivecache::setEnabled(GetParam());
    game.write("a.pak", v1({{"x.txt", "from a"}}));
    // This index claims to inflate to 4 GiB, so reading it raises. The first open can succeed only
    // if the search stops at the match in a.pak.
    game.write("b.pak", patched(v1({{"x.txt", "from b"}}), 8, 0xFFFFFFFF));
    ResourceStream s;
    ASSERT_TRUE(s.open("x.txt"));
    EXPECT_EQ(readAll(s), "from a");
    EXPECT_THROW((void)s.open("other.txt"), OCErrorException) << "b.pak is reached when a.pak has no match";
}

TEST_P(ArchiveDamage, AnArchiveThatIsNotOneIsPassedOver) {
    GameFolder game;
    archivecache::setEnabled(GetParam());
    // Read as a little-endian version, the first four bytes give 0x04034B50, which is none of 0, 1
    // and 2, so the search goes on to b.pak instead of raising.
    game.write("a.pak", "PK\x03\x04 this is some other kind of pak file");
    game.write("b.pak", v1({{"x.txt", "from b"}}));
    ResourceStream s;
    ASSERT_TRUE(s.open("x.txt"));
    EXPECT_EQ(readAll(s), "from b");
}

// Bool() yields false and true, and the lambda turns them into test name suffixes. The
// expectations do not depend on the parameter, so both modes must behave alike.
INSTANTIATE_TEST_SUITE_P(CacheOnAndOff, ArchiveDamage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "Uncached"; });

} // namespace
