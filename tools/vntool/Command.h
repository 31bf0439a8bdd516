#pragma once
// vntool's command families register themselves here; main() dispatches on the first word.
//
//   static const vntool::Registration reg{"pak", "archives: list, extract, create", runPak};
#include <functional>
#include <string>
#include <vector>

namespace vntool {

// The options every command takes, parsed by main() before the command runs:
// --game DIR (work as if started in that folder) and --codepage 932|936.
struct CommonOptions {
    std::string gameDir = ".";
    int codePage = 936;
};

// args: the words after the family name, common options already removed.
using CommandFn = std::function<int(const CommonOptions&, const std::vector<std::string>& args)>;

struct Registration {
    Registration(const char* family, const char* summary, CommandFn fn);
};

// Names and bytes on output: code-page text converted to UTF-8, unconvertible bytes as \xNN.
std::string displayName(std::string_view codePageText);
// Text output fields: UTF-8, with \r \n \t and \\ escaped.
std::string escapeText(std::string_view utf8);

} // namespace vntool
