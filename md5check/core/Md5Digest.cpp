/*
 * Computes MD5 over a message held in memory and writes digests as hexadecimal text. The byte-span
 * digest does the work: it builds the sixteen words of each block, padding included, and feeds
 * them in order to transform, which folds them into a State. The other overloads only adapt their
 * input or output. No state outlives a call, so one object can digest many messages.
 */
#include "core/Md5Digest.h"

#include <bit>

namespace {

// One added constant for each step of transform, indexed by the step number 0 to 63.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotations per round, four per round, repeated over its sixteen steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The starting values MD5 prescribes; each digest call begins with a fresh State.
struct State {
    std::uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
};

// Mixes one block into the state. The steps run on copies, which are added to the old state at the
// end, so each block's result depends on all blocks before it.
void transform(State& s, const std::uint32_t (&x)[16]) {
    std::uint32_t a = s.a, b = s.b, c = s.c, d = s.d;
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        // Each round has its own mixing function and its own order of reading the words. Step 17
        // is in round 1 and reads word (5 * 17 + 1) % 16 = 6; step 32 reads word (3 * 32 + 5) % 16
        // = 5.
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Must be taken before a is overwritten below. The unsigned sum wraps modulo 2^32, as MD5
        // requires.
        const std::uint32_t sum = a + f + kSine[i] + x[k];
        a = d;
        d = c;
        c = b;
        // b still holds its old value here, already copied to c. Step 17 rotates by kShift[1][1] =
        // 9.
        b = b + std::rotl(sum, kShift[round][i % 4]);
    }
    s.a += a;
    s.b += b;
    s.c += c;
    s.d += d;
}

// Writes the low byte first whatever the host's byte order: 0x67452301 becomes 01 23 45 67.
void putWord(std::uint8_t* out, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
}

} // namespace

Md5Bytes TMd5Digest::digest(std::span<const std::uint8_t> message) const {
    // The padded message is ((length + 8) div 64 + 1) blocks of 16 little-endian words: the
    // text, the byte 0x80, zeros, and the bit length in the last two words, low word first.
    // Each block's words are built as it is reached, so no padded copy of the text is made.
    const std::uint64_t length = message.size();
    // The 8 leaves room for the bit length: 55 bytes fit in one block, 56 need two, and an empty
    // message still gets one.
    const std::uint64_t blocks = (length + 8) / 64 + 1;
    const std::uint64_t bits = length * 8;
    State state;
    for (std::uint64_t block = 0; block < blocks; ++block) {
        std::uint32_t x[16] = {};
        const std::uint64_t start = block * 64;
        if (start + 64 <= length) {
            const std::uint8_t* p = message.data() + start;
            for (int w = 0; w < 16; ++w, p += 4) {
                x[w] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                       std::uint32_t(p[3]) << 24;
            }
        } else {
            // Handles the block where the text ends and a block wholly past it. With 64 bytes of
            // text, block 1 starts with 0x80 and goes on with zeros.
            for (std::uint64_t i = start; i < start + 64; ++i) {
                std::uint32_t byte = 0;
                if (i < length) {
                    byte = message[i];
                } else if (i == length) {
                    byte = 0x80;
                }
                x[(i - start) / 4] |= byte << (8 * (i % 4));
            }
        }
        // The block count guarantees that text and the 0x80 byte end before byte 56 of the last
        // block, so these two words are still zero and nothing is lost.
        if (block == blocks - 1) {
            x[14] = static_cast<std::uint32_t>(bits);
            x[15] = static_cast<std::uint32_t>(bits >> 32);
        }
        transform(state, x);
    }
    Md5Bytes out;
    putWord(out.data(), state.a);
    putWord(out.data() + 4, state.b);
    putWord(out.data() + 8, state.c);
    putWord(out.data() + 12, state.d);
    return out;
}

Md5Bytes TMd5Digest::digest(std::string_view message) const {
    // Reading the characters as unsigned bytes keeps values above 0x7F from being sign-extended.
    return digest(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

std::string TMd5Digest::digestText(std::string_view message) const {
    return hexDigest(digest(message));
}

std::string hexDigest(const Md5Bytes& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        // Two digits are written even for small bytes, so 0x0a gives "0a" and the length stays 32.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}
