#pragma once
// TMd5Digest: our own MD5 (RFC 1321) over a byte message, used for the text page.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using Md5Bytes = std::array<std::uint8_t, 16>;

class TMd5Digest {
public:
    // The 16 digest bytes of the message.
    [[nodiscard]] Md5Bytes digest(std::span<const std::uint8_t> message) const;
    [[nodiscard]] Md5Bytes digest(std::string_view message) const;

    // The 32 lower-case hexadecimal digits of the digest.
    [[nodiscard]] std::string digestText(std::string_view message) const;
};

// 32 lower-case hexadecimal digits, each byte high nibble first.
[[nodiscard]] std::string hexDigest(const Md5Bytes& digest);
