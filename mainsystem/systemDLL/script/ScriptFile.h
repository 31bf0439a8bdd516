#pragma once
// Where script text comes from: a file read whole through the engine's ResourceStream
// (plain file first, then a package-archive member), or any other source a caller plugs in.
#include <functional>
#include <string>
#include <string_view>

namespace script {

// Reads the file `name` whole into text and answers true, setting resolved to the name it
// was found under (a ".*" wildcard resolved); false when it cannot be opened.
using FileSource = std::function<bool(std::string_view name, std::string& text, std::string& resolved)>;

// The engine's source: resource::ResourceStream in read mode.
bool readResourceFile(std::string_view name, std::string& text, std::string& resolved);

// Every CR LF becomes CR, then every remaining LF becomes CR.
void normalizeLineEnds(std::string& text);

} // namespace script
