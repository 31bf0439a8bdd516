#include "FontIni.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fontshim::ini {

namespace {

struct Line {
    std::string_view text; // without its line end
    size_t begin = 0;      // offset of the line in the file
    size_t end = 0;        // offset after its line end
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t stop = lf == std::string_view::npos ? text.size() : lf;
        if (stop > pos && text[stop - 1] == '\r')
            --stop;
        lines.push_back(Line{text.substr(pos, stop - pos), pos, next});
        pos = next;
    }
    return lines;
}

bool isHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

std::string_view headerName(std::string_view line) {
    const size_t close = line.find(']');
    return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
}

struct Entry {
    std::string key;
    std::string value;
};

// A key line: escapes expanded, leading tabs skipped, the key to the first tab or "=" (its
// trailing spaces dropped, so "FONT_name = x" is read), the value after the run of tabs,
// spaces and "=" up to the next tab.
std::optional<Entry> parseEntry(std::string_view raw) {
    if (raw.empty() || raw[0] == '\'' || isHeader(raw))
        return std::nullopt;
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == 't')) {
            line += raw[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            line += raw[i];
        }
    }
    size_t pos = line.find_first_not_of('\t');
    if (pos == std::string::npos)
        return std::nullopt;
    const size_t keyEnd = line.find_first_of("\t=", pos);
    Entry e;
    e.key = line.substr(pos, keyEnd == std::string::npos ? std::string::npos : keyEnd - pos);
    while (!e.key.empty() && e.key.back() == ' ')
        e.key.pop_back();
    if (keyEnd != std::string::npos) {
        const size_t valueStart = line.find_first_not_of("\t =", keyEnd);
        if (valueStart != std::string::npos) {
            const size_t valueEnd = line.find('\t', valueStart);
            e.value = line.substr(valueStart, valueEnd == std::string::npos
                                                  ? std::string::npos
                                                  : valueEnd - valueStart);
        }
    }
    return e;
}

// A tab ends a value and a line break ends the line: neither can be stored, so both become
// spaces.
std::string storableValue(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// Ends the text's last line before a line is added after it. A line is over only at a line
// feed: one that stops at a bare CR gets the LF it lacks, so that it still reads as it did.
void endLine(std::string& out) {
    if (out.back() == '\r')
        out += '\n';
    else if (out.back() != '\n')
        out += "\r\n";
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::optional<std::string> read(std::string_view text, std::string_view section,
                                std::string_view key) {
    bool inSection = true; // lines before the first header belong to every section
    for (const Line& line : splitLines(text)) {
        if (isHeader(line.text)) {
            inSection = sameName(headerName(line.text), section);
            continue;
        }
        if (!inSection)
            continue;
        auto entry = parseEntry(line.text);
        if (entry && !entry->value.empty() && sameName(entry->key, key))
            return entry->value;
    }
    return std::nullopt;
}

std::string write(std::string_view text, std::string_view section, std::string_view key,
                  std::string_view value) {
    const std::string newLine = std::string(key) + "=" + storableValue(value);
    const std::vector<Line> lines = splitLines(text);
    auto replaced = [&](const Line& line) {
        std::string out(text.substr(0, line.begin));
        out += newLine;
        out += text.substr(line.begin + line.text.size());
        return out;
    };
    // A key before the first header is read for every section: it is the one to replace.
    for (const Line& line : lines) {
        if (isHeader(line.text))
            break;
        auto entry = parseEntry(line.text);
        if (entry && sameName(entry->key, key))
            return replaced(line);
    }
    // Where the section's header is, and the end of its last non-empty line.
    std::optional<size_t> sectionEnd;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!isHeader(lines[i].text) || !sameName(headerName(lines[i].text), section))
            continue;
        size_t lastFilled = i;
        for (size_t j = i + 1; j < lines.size() && !isHeader(lines[j].text); ++j) {
            auto entry = parseEntry(lines[j].text);
            if (entry && sameName(entry->key, key))
                return replaced(lines[j]);
            if (!lines[j].text.empty())
                lastFilled = j;
        }
        sectionEnd = lastFilled;
        break;
    }
    std::string out;
    if (sectionEnd) {
        const Line& after = lines[*sectionEnd];
        out.assign(text.substr(0, after.end));
        endLine(out);
        out += newLine + "\r\n";
        out += text.substr(after.end);
        return out;
    }
    out.assign(text);
    if (!out.empty())
        endLine(out);
    out += "[" + std::string(section) + "]\r\n" + newLine + "\r\n";
    return out;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFile(const std::string& path, std::string_view text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace fontshim::ini
