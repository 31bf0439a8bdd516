/*
 * Checks the MD5 computation on byte strings in memory, with known message and digest pairs first
 * and then OpenSSL's result as the reference for generated messages. Both sides are compared as
 * hex text, whose format has a test of its own at the end.
 */
#include "core/Md5Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace {

std::string referenceDigest(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_md5(), nullptr);
    Md5Bytes digest{};
    // An MD5 digest is 16 bytes; the buffer is larger because it has room for any digest OpenSSL
    // offers.
    std::copy(md, md + 16, digest.begin());
    return hexDigest(digest);
}

} // namespace

TEST(TMd5Digest, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object serves all messages, so a digest must leave nothing behind that changes the next
    // one.
    const TMd5Digest md5;
    for (const auto& [message, digest] : suite) {
        EXPECT_EQ(md5.digestText(message), digest) << '"' << message << '"';
    }
}

// Every length through three blocks, so that the 0x80 byte and the bit length land on every
// position of a block and spill into the next, with bytes that use the top bit.
TEST(TMd5Digest, MatchesOpenSslAcrossBlockEdges) {
    std::mt19937 random(1321);
    std::string message;
    const TMd5Digest md5;
    for (std::size_t length = 0; length <= 200; ++length) {
        EXPECT_EQ(md5.digestText(message), referenceDigest(message)) << "length " << length;
        // Added after the check, so the first round digests the empty message and each later one a
        // single byte more.
        message += static_cast<char>(random());
    }
    // A long run of bytes that are negative where char is signed; widening them without going
    // through unsigned char would spoil the digest.
    message.assign(100000, '\xFF');
    EXPECT_EQ(md5.digestText(message), referenceDigest(message));
}

TEST(TMd5Digest, HexDigestIsLowerCaseHighNibbleFirst) {
    Md5Bytes digest{};
    digest[0] = 0x0A;
    digest[1] = 0xF0;
    digest[15] = 0xBC;
    // 0x0A must keep its leading zero, and 0xF0 shows that the high nibble comes first.
    EXPECT_EQ(hexDigest(digest), "0af0000000000000000000000000" "00bc");
}
