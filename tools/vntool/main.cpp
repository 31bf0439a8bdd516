/*
 * Gathers the command families into one table and runs the one named on the command line.
 * Registration objects fill the table while static objects are constructed, before main starts.
 * main then strips the common options, sets the code page, enters the game folder and passes the
 * remaining words to the family's handler, whose result becomes the exit status. The text helpers
 * convert names between UTF-8 and the code page for those handlers.
 */
#include "Command.h"

#include "platform/CodePage.h"
#include "platform/FileLookup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

namespace vntool {

namespace {

struct Entry {
    std::string summary;
    std::string usage;
    CommandFn fn;
};

// The map is built on first call, so a Registration in another source file can use it whatever the
// order of static initialisation.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}

void usage(FILE* out) {
    std::fprintf(out, "usage: vntool [--game DIR] [--codepage 932|936] COMMAND ARGS...\n"
                      "       vntool --version\n\ncommands:\n");
    for (const auto& [name, entry] : registry())
        std::fprintf(out, "  %-8s %s\n", name.c_str(), entry.summary.c_str());
}

} // namespace

Registration::Registration(const char* family, const char* summary, const char* usage, CommandFn fn) {
    // A second registration under the same family name replaces the first.
    registry()[family] = Entry{summary, usage, std::move(fn)};
}

std::string displayName(std::string_view codePageText) {
    return platform::toUtf8(codePageText, platform::ansiCodePage(), platform::Unconvertible::Escape);
}

// Adds ".*" when the last path component has no dot, so "face" becomes "face.*" while "face.png"
// stays; a dot in a folder name does not count.
std::string resourceName(const std::string& utf8) {
    std::string name = platform::fromUtf8(utf8);
    const size_t separator = platform::lastSeparator(name);
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    if (name.find('.', start) == std::string::npos)
        name += ".*";
    return name;
}

std::string escapeText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        // Doubling the backslash keeps a real line feed distinct from a literal "\n" in the text.
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace vntool

int main(int argc, char** argv) {
    using namespace vntool;
    CommonOptions options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Taken even after the command word, so handlers do not see these two; without a value
        // they fall through to the words.
        if ((a == "--game" || a == "--codepage") && i + 1 < argc) {
            if (a == "--game")
                options.gameDir = argv[++i];
            else {
                options.codePage = std::atoi(argv[++i]);
                options.codePageGiven = true;
            }
        } else if ((a == "--help" || a == "-h") && words.empty()) {
            usage(stdout);
            return 0;
        } else if (a == "--version" && words.empty()) {
            // After the command word it is the command's own option (pak create --version N).
            std::printf("vntool %s\n", VNTOOL_VERSION);
            return 0;
        } else if (a == "--help" || a == "-h") {
            // After a family's name: that family's usage.
            auto family = registry().find(words.front());
            if (family == registry().end())
                usage(stdout);
            else
                std::fputs(family->second.usage.c_str(), stdout);
            return 0;
        } else {
            words.emplace_back(a);
        }
    }
    if (!platform::isSupportedCodePage(options.codePage)) {
        std::fprintf(stderr, "vntool: code page %d is not supported (932 or 936)\n", options.codePage);
        return 2;
    }
    platform::setAnsiCodePage(options.codePage);
    if (words.empty()) {
        usage(stderr);
        return 2;
    }
    auto it = registry().find(words.front());
    if (it == registry().end()) {
        std::fprintf(stderr, "vntool: unknown command \"%s\"\n", words.front().c_str());
        usage(stderr);
        return 2;
    }
    std::error_code ec;
    // From here relative paths in the command's arguments, output files included, start at the
    // game folder.
    std::filesystem::current_path(options.gameDir, ec);
    if (ec) {
        std::fprintf(stderr, "vntool: cannot enter the game folder %s: %s\n", options.gameDir.c_str(),
                     ec.message().c_str());
        return 2;
    }
    // Handlers get their subcommand as the first word; the map iterator is unaffected.
    words.erase(words.begin());
    return it->second.fn(options, words);
}
