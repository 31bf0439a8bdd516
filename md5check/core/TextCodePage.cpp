#include "core/TextCodePage.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace {

bool isAsciiCharset(std::string_view name) {
    return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII";
}

std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

TextCodePage localeCodePage() {
    std::string charset = nl_langinfo(CODESET);
    if (charset.empty() || isAsciiCharset(charset)) {
        charset = "UTF-8";
    }
    return {0, charset};
}

std::optional<TextCodePage> windowsCodePage(int number) {
    if (number <= 0) {
        return std::nullopt;
    }
    std::string charset = number == 65001 ? "UTF-8" : "CP" + std::to_string(number);
    if (!Iconv(charset, "UTF-8").valid()) {
        return std::nullopt;
    }
    // Only pages that keep ASCII (and so CR LF) as it is: no EBCDIC, no UTF-16.
    const std::string ascii = "Az09 ?\r\n";
    const ConvertedText probe = convertText(ascii, "UTF-8", charset);
    if (probe.replaced != 0 || probe.bytes != ascii) {
        return std::nullopt;
    }
    return TextCodePage{number, charset};
}

namespace {

// One iconv pass. A failing character becomes one '?': in UTF-8 input the lead byte and the
// continuation bytes that follow it, otherwise a single byte.
ConvertedText convertStep(std::string_view text, const std::string& fromCharset,
                          const std::string& toCharset) {
    ConvertedText out;
    Iconv cd(toCharset, fromCharset);
    if (!cd.valid()) {
        // Both names come from localeCodePage/windowsCodePage, which checked them; an
        // unknown pair still must not lose the text's length: every byte becomes '?'.
        out.bytes.assign(text.size(), '?');
        out.replaced = text.size();
        return out;
    }
    const bool utf8Source = fromCharset == "UTF-8";
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd.handle(), &in, &inLeft, &outPtr, &outLeft);
        out.bytes.append(buffer, outPtr - buffer);
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ (no form in the target, or not a character of the source) or EINVAL (cut
        // short at the end).
        std::size_t skip = 1;
        if (utf8Source) {
            const std::size_t length = utf8Length(static_cast<unsigned char>(*in));
            while (skip < length && skip < inLeft &&
                   (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
                ++skip;
            }
        }
        in += skip;
        inLeft -= skip;
        out.bytes += '?';
        ++out.replaced;
        iconv(cd.handle(), nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd.handle(), nullptr, nullptr, &outPtr, &outLeft);
    out.bytes.append(buffer, outPtr - buffer);
    return out;
}

} // namespace

ConvertedText convertText(std::string_view text, const std::string& fromCharset,
                          const std::string& toCharset) {
    if (fromCharset == "UTF-8") {
        return convertStep(text, fromCharset, toCharset);
    }
    // Through UTF-8, so that a character the target lacks is replaced whole.
    ConvertedText utf8 = convertStep(text, fromCharset, "UTF-8");
    ConvertedText out = convertStep(utf8.bytes, "UTF-8", toCharset);
    out.replaced += utf8.replaced;
    return out;
}
