/*
 * Turns the text of game.ini into the table of voice classes and the list of test voices, and
 * resolves a class name to an index that may play. Reading walks the text twice, once for each
 * section, and cuts the matching lines into fields. The text stays in code-page bytes, so the
 * section names and the fallback name are converted from UTF-8 before they are compared.
 */
#include "sound/VoiceClasses.h"

#include "platform/CodePage.h"

namespace sound {

namespace {

// Calls fn(section, line) for every non-empty, non-comment line below a section header.
template <typename Fn>
void forEachSectionLine(std::string_view text, Fn&& fn) {
    std::string_view section;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (line.empty() || line[0] == '\'')
            continue;
        // "[abc]" gives abc, but "[abc] " with a trailing space gives "abc]", a different section.
        // A lone "[" gives an empty name.
        if (line[0] == '[') {
            // The name runs to the line's last character, whatever that is.
            section = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view();
            continue;
        }
        fn(section, line);
    }
}

// Fields between runs of separator bytes. Separators are ASCII, which no double-byte
// character of the code page contains as its first byte; trail bytes are skipped whole.
std::vector<std::string_view> splitFields(std::string_view line, std::string_view separators) {
    // `start` is npos between fields, so a run of separators adds no empty field: "A = 1" gives A
    // and 1.
    std::vector<std::string_view> fields;
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < line.size();) {
        const size_t len = platform::charLength(line, i);
        const bool separator = len == 1 && separators.find(line[i]) != std::string_view::npos;
        if (separator) {
            if (start != std::string_view::npos)
                fields.push_back(line.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos)
        fields.push_back(line.substr(start));
    return fields;
}

std::string unescapeTableLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t len = platform::charLength(line, i);
        // A backslash counts only as a one-byte character; a trail byte of the same value is
        // copied unchanged. Before other characters, or at the line's end, it stays in the text.
        if (len == 1 && line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[i + 1];
            if (next == 'n' || next == 't' || next == '0') {
                if (next == 'n')
                    out += '\n';
                else if (next == 't')
                    out += '\t';
                i += 2;
                continue;
            }
        }
        out.append(line.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace

// The first entry of the name decides: if it is disabled, the fallback is not tried. With A
// disabled at index 0 and その他 enabled at index 1, A gives -1 and an unlisted B gives 1.
int32_t VoiceClassTable::playableIndex(std::string_view className) const {
    auto enabledAt = [&](size_t i) { return classes[i].enabled ? static_cast<int32_t>(i) : -1; };
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].name == className)
            return enabledAt(i);
    }
    const std::string other = platform::fromUtf8("その他");
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].name == other)
            return enabledAt(i);
    }
    return -1;
}

VoiceClassTable readVoiceClasses(std::string_view gameIni) {
    VoiceClassTable table;
    const std::string voices = platform::fromUtf8("音声");
    const std::string tests = platform::fromUtf8("テスト音声");
    forEachSectionLine(gameIni, [&](std::string_view section, std::string_view line) {
        if (section != voices)
            return;
        // Unescaping comes before splitting, so a written "\t" separates fields like a real tab.
        // The fields are views into this string, which must outlive them.
        const std::string unescaped = unescapeTableLine(line);
        const std::vector<std::string_view> fields = splitFields(unescaped, "\t= ");
        if (fields.empty())
            return;
        VoiceClass c;
        c.name = fields[0];
        c.enabled = fields.size() >= 2 && textrules::numberFromText(fields[1]) == 1;
        // Disabled classes are kept as well, because a class's index is its position in this list.
        table.classes.push_back(std::move(c));
    });
    forEachSectionLine(gameIni, [&](std::string_view section, std::string_view line) {
        if (section != tests)
            return;
        // Test lines are split as they stand: nothing is unescaped, and "=" stays part of the
        // name.
        const std::vector<std::string_view> fields = splitFields(line, "\t ");
        if (!fields.empty())
            table.testVoices.emplace_back(fields[0]);
    });
    return table;
}

} // namespace sound
