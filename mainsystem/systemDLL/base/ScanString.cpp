/*
 * Implements the text rules for names and numbers and, on top of them, the byte string that
 * carries a scan position. The rules step through text by platform::charLength, so a trail byte
 * that looks like an ASCII character is not folded or read as a digit. Full-width letters and
 * digits are recognised by their distance from a first code looked up per code page. Overloads
 * without a code page use the active one, so their results depend on it. Editing methods of
 * ScanString also adjust the scan position so that it stays within the text.
 */
#include "base/ScanString.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace textrules {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Narrower than namesEqual: only ASCII letters fold here, so a full-width "Ａ" and "ａ" stay
// different. The size check comes first because the loop reads b at the offsets of a.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const int codePage = platform::ansiCodePage();
    for (size_t i = 0; i < a.size();) {
        size_t n = platform::charLength(a, i, codePage);
        if (n == 1) {
            if (asciiLower(a[i]) != asciiLower(b[i]))
                return false;
        } else if (a.compare(i, n, b, i, n) != 0) {
            return false;
        }
        i += n;
    }
    return true;
}

namespace {

// Declared early because wideLetters needs it; the definition further down, in the reopened
// unnamed namespace, is the same function.
uint32_t codeOf(std::string_view bytes);

// Full-width Latin capitals and small letters: 26 consecutive codes each in both code pages.
struct WideLetters {
    uint32_t upperA = 0;
    uint32_t lowerA = 0;
};

// Both tables are built once, on first use. A code page other than 932 gets the 936 table.
const WideLetters& wideLetters(int codePage) {
    static const WideLetters japanese{codeOf(platform::fromUtf8("Ａ", 932)),
                                      codeOf(platform::fromUtf8("ａ", 932))};
    static const WideLetters chinese{codeOf(platform::fromUtf8("Ａ", 936)),
                                     codeOf(platform::fromUtf8("ａ", 936))};
    return codePage == platform::CodePageJapanese ? japanese : chinese;
}

} // namespace

// Folding swaps a byte for a byte or a pair for a pair, so the result is as long as the input;
// namesEqual relies on that.
std::string foldCase(std::string_view text, int codePage) {
    const WideLetters& wide = wideLetters(codePage);
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        size_t n = platform::charLength(out, i, codePage);
        if (n == 1) {
            out[i] = asciiLower(out[i]);
        } else {
            uint32_t code = platform::charCode(out, i, codePage);
            if (code >= wide.upperA && code < wide.upperA + 26) {
                // The offset within the alphabet carries over. In Shift-JIS "Ｃ" is 0x8262 and "Ａ"
                // is 0x8260, so the offset 2 is added to "ａ" 0x8281 and gives "ｃ" 0x8283, written
                // back as lead 0x82 and trail 0x83.
                uint32_t lower = code - wide.upperA + wide.lowerA;
                out[i] = static_cast<char>(lower >> 8);
                out[i + 1] = static_cast<char>(lower & 0xFF);
            }
        }
        i += n;
    }
    return out;
}

std::string foldCase(std::string_view text) { return foldCase(text, platform::ansiCodePage()); }

// Orders by the bytes of the folded forms, not by any dictionary order. The folds use the active
// code page, so a map sorted with NoCaseLess needs that page to stay the same while it holds
// entries.
int compareNoCase(std::string_view a, std::string_view b) {
    int c = foldCase(a).compare(foldCase(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool namesEqual(std::string_view a, std::string_view b) {
    // Names of different length cannot have equal folds, so the size test saves building both
    // folded copies.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

namespace {

// The full-width digits zero..nine and the full-width minus in one code page.
struct WideDigits {
    uint32_t zero = 0;
    uint32_t minus = 0;
};

// Packs lead and trail the way platform::charCode does, so the two can be compared directly;
// anything but two bytes gives 0.
uint32_t codeOf(std::string_view bytes) {
    if (bytes.size() == 2)
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 8 |
               static_cast<uint8_t>(bytes[1]);
    return 0;
}

const WideDigits& wideDigits(int codePage) {
    // Both supported code pages lay the ten full-width digits out consecutively.
    static const WideDigits japanese{codeOf(platform::fromUtf8("０", 932)),
                                     codeOf(platform::fromUtf8("－", 932))};
    static const WideDigits chinese{codeOf(platform::fromUtf8("０", 936)),
                                    codeOf(platform::fromUtf8("－", 936))};
    return codePage == platform::CodePageJapanese ? japanese : chinese;
}

} // namespace

// Digits accumulate across whatever stands between them: "a1-２b" skips the "a", takes 1, notes the
// minus, makes 1 * 10 + 2 = 12, skips the "b" and answers -12. A second minus does not cancel the
// first, and text without digits gives 0.
int32_t numberFromText(std::string_view text, int codePage) {
    const WideDigits& wide = wideDigits(codePage);
    uint32_t value = 0; // unsigned: 32-bit wrap-around without undefined behaviour
    bool negative = false;
    for (size_t i = 0; i < text.size();) {
        size_t n = platform::charLength(text, i, codePage);
        if (n == 1) {
            char c = text[i];
            if (c >= '0' && c <= '9')
                value = value * 10u + static_cast<uint32_t>(c - '0');
            else if (c == '-')
                negative = true;
        } else {
            uint32_t code = platform::charCode(text, i, codePage);
            if (code >= wide.zero && code < wide.zero + 10)
                value = value * 10u + (code - wide.zero);
            else if (code == wide.minus)
                negative = true;
        }
        i += n;
    }
    // The sign is applied last, since a minus may follow the digits. Negating as unsigned keeps
    // "-2147483648" well defined, and a value past 32 bits wraps: "4294967296" reads as 0.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t numberFromText(std::string_view text) {
    return numberFromText(text, platform::ansiCodePage());
}

// Only the kind of character is tested, not its place: "-" and "1-2" both pass, and numberFromText
// reads them as 0 and -12. A space, a "+" or a decimal point fails the test.
bool isNumberText(std::string_view text, int codePage) {
    if (text.empty())
        return false;
    const WideDigits& wide = wideDigits(codePage);
    for (size_t i = 0; i < text.size();) {
        size_t n = platform::charLength(text, i, codePage);
        if (n == 1) {
            char c = text[i];
            if (!((c >= '0' && c <= '9') || c == '-'))
                return false;
        } else {
            uint32_t code = platform::charCode(text, i, codePage);
            if (!((code >= wide.zero && code < wide.zero + 10) || code == wide.minus))
                return false;
        }
        i += n;
    }
    return true;
}

bool isNumberText(std::string_view text) { return isNumberText(text, platform::ansiCodePage()); }

} // namespace textrules

void ScanString::reserveFor(size_t size) {
    if (size <= m_text.capacity())
        return;
    // With a capacity of 100, a request for 101 bytes takes the larger of 101 and 200, and 200 is
    // rounded up to 256, the next multiple of 64.
    size_t grown = std::max(size, m_text.capacity() * 2);
    m_text.reserve((grown + 63) / 64 * 64);
}

ScanString& ScanString::assign(std::string_view text) {
    reserveFor(text.size());
    m_text.assign(text.data(), text.size());
    // New text is scanned from its start, whereas append leaves the scan position where it was.
    m_pos = 0;
    return *this;
}

ScanString& ScanString::append(std::string_view text) {
    reserveFor(m_text.size() + text.size());
    m_text.append(text.data(), text.size());
    return *this;
}

ScanString& ScanString::append(char c) {
    reserveFor(m_text.size() + 1);
    m_text.push_back(c);
    return *this;
}

void ScanString::clear() {
    m_text.clear();
    m_pos = 0;
}

ScanString ScanString::substring(size_t from, size_t to) const {
    from = std::min(from, m_text.size());
    // Raising to up to from first makes a reversed range empty: for a six-byte text, (4, 2)
    // becomes (4, 4). Without it the length to - from would wrap around.
    to = std::min(std::max(to, from), m_text.size());
    return ScanString(std::string_view(m_text).substr(from, to - from));
}

namespace {

// Candidates come from a fast byte search; the walk over whole characters from the last
// known character start decides whether a candidate begins a character. The walk only
// moves forward, so a whole search stays linear.
template <typename FindBytes>
size_t findOnCharacterStart(std::string_view text, size_t needleSize, size_t from,
                            FindBytes findBytes) {
    // Written as a subtraction after from is checked, because from + needleSize could wrap for a
    // huge from such as npos.
    if (from > text.size() || needleSize > text.size() - from)
        return ScanString::npos;
    const int codePage = platform::ansiCodePage();
    size_t boundary = from;
    // In Shift-JIS the bytes 95 5C 5C are "表" and a backslash. A search for the backslash first
    // hits offset 1, but the walk steps from 0 to 2, so that hit is a trail byte and is rejected;
    // the next hit, 2, equals the boundary and is returned.
    for (size_t hit = findBytes(from); hit != ScanString::npos; hit = findBytes(hit + 1)) {
        while (boundary < hit)
            boundary += platform::charLength(text, boundary, codePage);
        if (boundary == hit)
            return hit;
    }
    return ScanString::npos;
}

} // namespace

size_t ScanString::find(std::string_view needle, size_t from) const {
    std::string_view text = m_text;
    return findOnCharacterStart(text, needle.size(), from,
                                [&](size_t at) { return text.find(needle, at); });
}

size_t ScanString::findNoCase(std::string_view needle, size_t from) const {
    std::string_view text = m_text;
    auto sameNoCase = [](char a, char b) {
        return textrules::asciiLower(a) == textrules::asciiLower(b);
    };
    return findOnCharacterStart(text, needle.size(), from, [&](size_t at) -> size_t {
        // A start past the end answers npos, as string_view::find does, since begin() plus at
        // would not be a valid iterator.
        if (at > text.size())
            return npos;
        auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                              needle.begin(), needle.end(), sameNoCase);
        // An empty needle matches where the search starts, which may be the end itself, so
        // reaching the end means "not found" only for a non-empty needle.
        return it == text.end() && !needle.empty() ? npos : static_cast<size_t>(it - text.begin());
    });
}

size_t ScanString::findAnyOf(std::string_view set, size_t from) const {
    for (size_t i = from; i < m_text.size();) {
        size_t n = platform::charLength(m_text, i);
        if (n == 1 && set.find(m_text[i]) != std::string_view::npos)
            return i;
        i += n;
    }
    return npos;
}

void ScanString::erase(size_t from, size_t to) {
    from = std::min(from, m_text.size());
    to = std::min(std::max(to, from), m_text.size());
    m_text.erase(from, to - from);
    // After erase(2, 5) a position of 7 becomes 4, one of 3 falls back to 2, and one of 1 stays.
    if (m_pos > to)
        m_pos -= to - from;
    else if (m_pos > from)
        m_pos = from;
}

void ScanString::insertAtPos(std::string_view text) { insert(m_pos, text); }

void ScanString::insert(size_t at, std::string_view text) {
    at = std::min(at, m_text.size());
    reserveFor(m_text.size() + text.size());
    m_text.insert(at, text.data(), text.size());
    // A position equal to at does not move, which is why insertAtPos leaves the new text next in
    // line to be scanned.
    if (m_pos > at)
        m_pos += text.size();
}

size_t ScanString::replaceAll(std::string_view from, std::string_view to) {
    // An empty pattern would match at start without ever advancing it, and the loop would not end.
    if (from.empty())
        return 0;
    // One pass into a new buffer keeps this linear however many occurrences there are.
    size_t count = 0;
    std::string out;
    size_t start = 0;
    for (size_t hit = m_text.find(from); hit != std::string::npos;
         hit = m_text.find(from, start)) {
        out.append(m_text, start, hit - start);
        out.append(to);
        start = hit + from.size();
        ++count;
    }
    if (count == 0)
        return 0;
    out.append(m_text, start, std::string::npos);
    reserveFor(out.size());
    m_text = std::move(out);
    // The position keeps its byte offset, cut to the new length; unlike in erase and insert, it
    // does not follow the text it pointed at.
    m_pos = std::min(m_pos, m_text.size());
    return count;
}

size_t ScanString::charLengthAt(size_t pos) const { return platform::charLength(m_text, pos); }

uint32_t ScanString::charAtPos() const {
    return platform::charCode(m_text, m_pos, platform::ansiCodePage());
}

// At the end of the text the length is 0, so the position stays there; a scanning loop has to
// compare it with size() to stop.
void ScanString::nextChar() { m_pos += charLengthAt(m_pos); }

int32_t ScanString::toNumber() const { return textrules::numberFromText(m_text); }

bool ScanString::isNumber() const { return textrules::isNumberText(m_text); }

ScanString ScanString::format(const char* fmt, ...) {
    ScanString s;
    va_list args;
    va_start(args, fmt);
    s.appendFormatV(fmt, args);
    va_end(args);
    return s;
}

ScanString& ScanString::appendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatV(fmt, args);
    va_end(args);
    return *this;
}

// Formats into a stack buffer first and uses the heap only when the result does not fit. The
// output is complete before append touches the string, so arguments may point into this string's
// own text. The caller still has to call va_end on args.
ScanString& ScanString::appendFormatV(const char* fmt, va_list args) {
    va_list copy;
    // The first pass consumes its argument list, so it works on a copy and leaves args intact for
    // a second pass.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    // On a formatting error the string is left unchanged.
    if (n < 0)
        return *this;
    // The count excludes the terminating null: 255 characters just fit in the 256 bytes, while 256
    // would be cut and need the larger buffer.
    if (static_cast<size_t>(n) < sizeof small)
        return append(std::string_view(small, static_cast<size_t>(n)));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return append(std::string_view(big.data(), static_cast<size_t>(n)));
}
