#pragma once
// Helpers shared by the script tests: files kept in memory, tokens written as one line.
#include "platform/CodePage.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"
#include "script/Tokenizer.h"

#include <cstdio>
#include <map>
#include <string>

namespace scripttest {

// A file source over a map of names to texts, names compared without case like files.
struct MemoryFiles {
    std::map<std::string, std::string> files;
    int opens = 0;

    script::FileSource source() {
        return [this](std::string_view name, std::string& text, std::string& resolved) {
            ++opens;
            for (const auto& [n, t] : files) {
                if (textrules::equalsNoCase(n, name)) {
                    text = t;
                    resolved = n;
                    return true;
                }
            }
            return false;
        };
    }
};

// Entries as "code:text|code:text", CR written as \r.
inline std::string render(const std::vector<script::TagEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty())
            out += '|';
        char code[8];
        std::snprintf(code, sizeof code, "%04x:", e.code);
        out += code;
        for (char c : e.text.view())
            out += c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return out;
}

inline std::string tokensOf(std::string_view preprocessed) {
    script::LoadedScript s;
    s.setText("test.txt", preprocessed);
    return render(s.entries());
}

} // namespace scripttest
