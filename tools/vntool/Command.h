#pragma once
// vntool's command families register themselves here; main() dispatches on the first word.
//
//   static const vntool::Registration reg{"pak", "archives: list, extract, create", kUsage, runPak};
//
// "vntool FAMILY --help" prints the family's usage text on standard output and exits 0.
#include <functional>
#include <string>
#include <vector>

namespace vntool {

// The options every command takes, parsed by main() before the command runs:
// --game DIR (work as if started in that folder) and --codepage 932|936.
struct CommonOptions {
    std::string gameDir = ".";
    int codePage = 936;
    bool codePageGiven = false; // --codepage was on the command line
};

// args: the words after the family name, common options already removed.
using CommandFn = std::function<int(const CommonOptions&, const std::vector<std::string>& args)>;

struct Registration {
    // usage: the family's full usage text, one "usage: vntool ..." block ending in a line feed.
    Registration(const char* family, const char* summary, const char* usage, CommandFn fn);
};

// Names and bytes on output: code-page text converted to UTF-8, unconvertible bytes as \xNN.
std::string displayName(std::string_view codePageText);
// A picture or sound name from the command line (UTF-8) as the engine opens it: code-page
// text, with ".*" appended when its last path component has no dot (bg01 -> bg01.*).
std::string resourceName(const std::string& utf8);
// Text output fields: UTF-8, with \r \n \t and \\ escaped.
std::string escapeText(std::string_view utf8);

} // namespace vntool
