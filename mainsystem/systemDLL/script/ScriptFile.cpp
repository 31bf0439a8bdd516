/*
 * Reads a script whole through a ResourceStream and, as a separate in-place pass, turns its line
 * ends into single CRs.
 */
#include "script/ScriptFile.h"

#include "resource/ResourceStream.h"

namespace script {

bool readResourceFile(std::string_view name, std::string& text, std::string& resolved) {
    resource::ResourceStream stream;
    if (!stream.open(name, resource::OpenRead))
        return false;
    text = stream.readAllAsText().str();
    resolved = stream.resolvedName().empty() ? std::string(name) : stream.resolvedName().str();
    return true;
}

void normalizeLineEnds(std::string& text) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Stepping over the LF leaves c as the CR, so "a\r\n\nb" becomes "a\r\rb".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        else if (c == '\n')
            c = '\r';
        text[out++] = c;
    }
    text.resize(out);
}

} // namespace script
