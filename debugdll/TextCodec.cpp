#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace debugger {

namespace {

const char* charsetOf(int codePage) { return codePage == 932 ? "CP932" : "CP936"; }

// Converts, putting `substitute` in place of each byte that does not convert.
std::string convert(std::string_view text, const char* to, const char* from, const char* substitute) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[512];
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, o - buffer);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte that is not text of that code page: skip it (a whole UTF-8 sequence
            // when converting from UTF-8).
            size_t skip = 1;
            if (from[0] == 'U')
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            out += substitute;
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string toUtf8(std::string_view text, int codePage) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return convert(text, "UTF-8", charsetOf(codePage), "\xEF\xBF\xBD");
    return std::string(text);
}

std::string fromUtf8(std::string_view utf8, int codePage) {
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return convert(utf8, charsetOf(codePage), "UTF-8", "?");
    return std::string(utf8);
}

} // namespace debugger
