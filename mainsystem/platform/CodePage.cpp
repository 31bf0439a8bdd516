/*
 * Converts text between a game code page and UTF-8 through iconv, and steps through code-page
 * bytes character by character. Both conversions share one loop, which takes a cached converter
 * and a callback that decides what replaces input that does not convert. Character lengths rest on
 * lead-byte ranges alone, without a look at the trail byte; charCode builds on them, while
 * toCodePoint goes through a full conversion. The process-wide code page is a relaxed atomic.
 */
#include "CodePage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace platform {

namespace {

std::atomic<int> g_codePage{CodePageChinese};

const char* iconvName(int codePage) {
    switch (codePage) {
    case CodePageJapanese:
        return "CP932";
    case CodePageChinese:
        return "CP936";
    // An unsupported number is converted as 936 and not refused.
    default:
        return "CP936";
    }
}

// iconv descriptors are not thread-safe and expensive to open: one per thread and direction.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    void resetState() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

// The map is thread_local, so the reference needs no lock and belongs to the calling thread alone.
// A failed open stays cached as well, so callers test valid() first.
Converter& converter(int codePage, bool toUtf8) {
    thread_local std::map<std::pair<int, bool>, std::unique_ptr<Converter>> cache;
    auto& slot = cache[{codePage, toUtf8}];
    if (!slot) {
        slot = toUtf8 ? std::make_unique<Converter>("UTF-8", iconvName(codePage))
                      : std::make_unique<Converter>(iconvName(codePage), "UTF-8");
    }
    slot->resetState();
    return *slot;
}

// Classes the first byte without checking those after it; rest must not be empty. 0xE4 answers 3,
// a stray continuation byte such as 0x80 answers 1, and the clamp keeps a sequence cut off by the
// end from overrunning.
size_t utf8SequenceLength(std::string_view rest) {
    auto c = static_cast<unsigned char>(rest[0]);
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, rest.size());
}

// Converts as much as converts; every input unit that does not convert (one byte of
// code-page text, one UTF-8 sequence) is handed to onBad and skipped.
template <typename OnBad>
std::string convert(Converter& conv, std::string_view in, bool inputIsUtf8, OnBad onBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        // A full buffer is no error: iconv has moved inPtr and inLeft past what it consumed, so
        // the next turn goes on from there. errno counts only when rc reports failure.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for an incomplete sequence at the end.
        std::string_view rest(inPtr, inLeft);
        // At least one byte is skipped each time, so bad input cannot stall the loop.
        size_t skip = inputIsUtf8 ? utf8SequenceLength(rest) : 1;
        onBad(out, rest.substr(0, skip));
        inPtr += skip;
        inLeft -= skip;
        conv.resetState();
    }
    return out;
}

} // namespace

int ansiCodePage() { return g_codePage.load(std::memory_order_relaxed); }

void setAnsiCodePage(int codePage) {
    // An unsupported number leaves the current setting as it was.
    if (isSupportedCodePage(codePage))
        g_codePage.store(codePage, std::memory_order_relaxed);
}

bool isSupportedCodePage(int codePage) {
    return codePage == CodePageJapanese || codePage == CodePageChinese;
}

int codePageForCharset(int charset) {
    switch (charset) {
    case 128:
        return CodePageJapanese;
    case 134:
        return CodePageChinese;
    default:
        return ansiCodePage();
    }
}

bool isLeadByte(uint8_t c, int codePage) {
    if (codePage == CodePageJapanese)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return c >= 0x81 && c <= 0xFE;
}

size_t charLength(std::string_view text, size_t pos, int codePage) {
    if (pos >= text.size())
        return 0;
    if (isLeadByte(static_cast<uint8_t>(text[pos]), codePage) && pos + 1 < text.size())
        return 2;
    return 1;
}

std::string toUtf8(std::string_view bytes, int codePage, Unconvertible mode) {
    Converter& conv = converter(codePage, true);
    if (!conv.valid())
        return std::string(bytes);
    return convert(
        conv, bytes, false,
        [&](std::string& out, std::string_view bad) {
            if (mode == Unconvertible::Escape) {
                static const char hex[] = "0123456789ABCDEF";
                for (unsigned char c : bad) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            } else {
                out += "\xEF\xBF\xBD";
            }
        });
}

std::string fromUtf8(std::string_view utf8, int codePage) {
    Converter& conv = converter(codePage, false);
    if (!conv.valid())
        return std::string(utf8);
    return convert(conv, utf8, true, [](std::string& out, std::string_view) { out += '?'; });
}

uint32_t charCode(std::string_view text, size_t pos, int codePage) {
    size_t n = charLength(text, pos, codePage);
    if (n == 0)
        return 0;
    if (n == 1)
        return static_cast<uint8_t>(text[pos]);
    // Bytes 0x81 0x40 give 0x8140. The cast to uint8_t comes first so that a negative char does
    // not spread its sign into the high bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(text[pos])) << 8 |
           static_cast<uint8_t>(text[pos + 1]);
}

char32_t toCodePoint(uint32_t code, int codePage) {
    char bytes[2];
    size_t n = 0;
    // A code up to 0xFF goes in as one byte, a larger one as lead then trail, the reverse of
    // charCode.
    if (code > 0xFF) {
        bytes[n++] = static_cast<char>(code >> 8);
    }
    bytes[n++] = static_cast<char>(code & 0xFF);
    std::string utf8 = toUtf8(std::string_view(bytes, n), codePage);
    // Decode the first UTF-8 scalar.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t len = utf8.size();
    if (len == 0)
        return 0xFFFD;
    if (s[0] < 0x80)
        return s[0];
    if ((s[0] & 0xE0) == 0xC0 && len >= 2)
        return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    // E4 B8 80 gives 0x4000 + 0xE00 + 0 = 0x4E00. The replacement character EF BF BD also takes
    // this branch and comes out as 0xFFFD, so a failed conversion needs no test of its own.
    if ((s[0] & 0xF0) == 0xE0 && len >= 3)
        return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    if ((s[0] & 0xF8) == 0xF0 && len >= 4)
        return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
               (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    return 0xFFFD;
}

} // namespace platform
