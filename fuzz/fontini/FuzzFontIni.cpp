// Bytes 0 to 2 are the lengths of a section, a key and a value that follow them; the rest
// is the text of font.ini. The key is read, then set, then read back.
#include "fontshim/FontIni.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool hasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

// Names and values the file can hold as they are: a key line parses back to the same key
// and value, a header to the same section.
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    if (hasAny(section, std::string_view("]\r\n", 3)))
        return false;
    if (key.empty() || hasAny(key, std::string_view("\t=\r\n\\", 5)) || key[0] == '\'' || key[0] == '[' ||
        key.back() == ' ')
        return false;
    if (value.empty() || hasAny(value, std::string_view("\t\r\n\\", 4)) || value[0] == ' ' || value[0] == '=')
        return false;
    return true;
}

// The names of the first lines' keys, as a user would ask for them.
std::vector<std::string_view> keysOf(std::string_view text) {
    std::vector<std::string_view> keys;
    size_t pos = 0;
    while (pos < text.size() && keys.size() < 12) {
        size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        keys.push_back(line.substr(0, line.find_first_of("\t=")));
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t lengths[3] = {data[0] % 16u, data[1] % 16u, data[2] % 32u};
    size_t pos = 3;
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t n = std::min(lengths[i], size - pos);
        parts[i] = std::string_view(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
    }
    const auto [section, key, value] = parts;
    const std::string_view text(reinterpret_cast<const char*>(data + pos), size - pos);

    (void)fontshim::ini::read(text, section, key);
    const std::string written = fontshim::ini::write(text, section, key, value);
    const auto back = fontshim::ini::read(written, section, key);
    if (!storable(section, key, value))
        return 0;
    if (!back || *back != value)
        std::abort();
    for (std::string_view other : keysOf(text)) {
        if (fontshim::ini::sameName(other, key))
            continue;
        if (fontshim::ini::read(text, section, other) != fontshim::ini::read(written, section, other))
            std::abort();
    }
    return 0;
}
