#include "base/IniFile.h"

#include "platform/CodePage.h"

namespace {

// The length of the character at i, never running into the CR or LF that ends the line.
size_t charLengthInLine(std::string_view text, size_t i) {
    size_t n = platform::charLength(text, i);
    if (n == 2 && (text[i + 1] == '\r' || text[i + 1] == '\n'))
        return 1;
    return n;
}

// Section and key names match without regard to ASCII case; double-byte characters match
// byte for byte, so that a trail byte is never folded.
bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size();) {
        const size_t n = platform::charLength(a, i);
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
        } else if (textrules::asciiLower(a[i]) != textrules::asciiLower(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

// The first single-byte c of the line at or after from; npos when none.
size_t findInLine(std::string_view line, char c, size_t from = 0) {
    for (size_t i = from; i < line.size(); i += charLengthInLine(line, i)) {
        if (line[i] == c)
            return i;
    }
    return std::string_view::npos;
}

// The next "[" of the text at or after from, whole characters only; npos when none.
size_t nextBracket(std::string_view text, size_t from) {
    size_t i = from;
    while (i < text.size()) {
        if (text[i] == '[')
            return i;
        i += charLengthInLine(text, i);
    }
    return std::string_view::npos;
}

// "\n" and "\t" written as two characters become a line feed and a tab.
std::string unescape(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t n = charLengthInLine(line, i);
        if (n == 1 && line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 't')) {
            out += line[i + 1] == 'n' ? '\n' : '\t';
            i += 2;
            continue;
        }
        out.append(line.substr(i, n));
        i += n;
    }
    return out;
}

// Splits a key line; false when the line holds no key/value separator.
bool splitKeyValue(std::string_view l, std::string_view& key, std::string_view& value) {
    size_t start = l.find_first_not_of('\t');
    if (start == std::string_view::npos)
        return false;
    size_t keyEnd = l.find_first_of("\t=", start);
    if (keyEnd == std::string_view::npos)
        return false;
    key = l.substr(start, keyEnd - start);
    size_t valueStart = l.find_first_not_of("\t =", keyEnd);
    if (valueStart == std::string_view::npos) {
        value = {};
        return true;
    }
    size_t valueEnd = l.find('\t', valueStart);
    value = l.substr(valueStart, (valueEnd == std::string_view::npos ? l.size() : valueEnd) - valueStart);
    return true;
}

} // namespace

void IniFile::setText(std::string_view text) {
    m_text = text;
    m_cursor = 0;
}

ScanString IniFile::get(std::string_view section, std::string_view key) {
    const std::string_view text = m_text.view();
    const size_t n = text.size();
    if (n == 0)
        return {};
    const size_t begin = m_cursor < n ? m_cursor : 0;
    size_t pos = begin;
    size_t sectionStart = begin;
    // Lines before the first header belong to every section; a search that starts at a
    // header reads that header first.
    bool inSection = true;
    bool wrapped = false;
    for (;;) {
        if (wrapped && pos >= begin)
            return {};
        if (pos >= n) {
            if (wrapped || begin == 0)
                return {};
            wrapped = true;
            pos = 0;
            sectionStart = 0;
            inSection = true;
            continue;
        }
        // A line ends at LF, the CR of a CR LF pair belonging to the line end: files saved
        // on Windows and files written by a Linux editor read alike.
        size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string_view::npos)
            lineEnd = n;
        const size_t next = lineEnd == n ? n : lineEnd + 1;
        std::string_view line = text.substr(pos, lineEnd - pos);
        if (lineEnd < n && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty()) {
            pos = next;
            continue;
        }
        if (line[0] == '[') {
            const size_t close = findInLine(line, ']', 1);
            const std::string_view name = line.substr(1, (close == std::string_view::npos ? line.size() : close) - 1);
            if (namesEqual(name, section)) {
                inSection = true;
                sectionStart = pos;
                pos = next;
            } else {
                inSection = false;
                const size_t jump = nextBracket(text, pos + 1);
                pos = jump == std::string_view::npos ? n : jump;
            }
            continue;
        }
        if (line[0] != '\'' && inSection) {
            // Most lines hold no escape: they are read in place.
            std::string unescaped;
            std::string_view plain = line;
            if (line.find('\\') != std::string_view::npos) {
                unescaped = unescape(line);
                plain = unescaped;
            }
            std::string_view k, v;
            if (splitKeyValue(plain, k, v) && !v.empty() && namesEqual(k, key)) {
                m_cursor = sectionStart;
                return ScanString(v);
            }
        }
        pos = next;
    }
}

int32_t IniFile::getNumber(std::string_view section, std::string_view key) {
    return textrules::numberFromText(get(section, key));
}

ScanString IniFile::getUtf8(std::string_view section, std::string_view key) {
    return get(platform::fromUtf8(section), platform::fromUtf8(key));
}
