#pragma once
// The text page's digest: TMd5Digest over the text in the chosen code page, every line followed
// by CR LF (the last line too).

#include "core/TextCodePage.h"

#include <cstddef>
#include <string>
#include <string_view>

// The bytes the text page digests. Lines end at LF (a CR before it belongs to the line end); a
// text that ends with a line end has no further empty line, as an edit box counts its lines,
// so "abc" and "abc\n" both give "abc\r\n" and the empty text gives no bytes at all.
[[nodiscard]] ConvertedText textMessage(std::string_view text, const std::string& fromCharset,
                                        const TextCodePage& codePage);

struct TextDigest {
    std::string digest;       // 32 lower-case hexadecimal digits
    std::size_t replaced = 0; // characters the code page has no form for
};

[[nodiscard]] TextDigest textDigest(std::string_view text, const std::string& fromCharset,
                                    const TextCodePage& codePage);
