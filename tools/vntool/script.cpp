// vntool script: the script language from the command line.
//   script preprocess NAME      the preprocessed text, as the loader tokenizes it
//   script tokens NAME          one line per entry: code (4 hex digits), tab, the tag's name
//                               from the tag table ("text" for message text), tab, text
//   script eval [--var N=V]... [--global N=V]... EXPR
//                               the result text, a tab, the result number
//   script attr [--directive] [--default D] TAGTEXT NAME
//                               the value the runtime (or directive) rule reads
// Arguments are UTF-8 and become code-page text; output is UTF-8 with \r \n \t \\ escaped
// and bytes that are no character of the code page written as \xNN.
#include "Command.h"

#include "platform/CodePage.h"
#include "script/Attributes.h"
#include "script/Expression.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"
#include "script/Variables.h"
#include "resource/ResourceStream.h"

#include <cstdio>
#include <string>

namespace vntool {

namespace {

std::string escapedText(std::string_view bytes) {
    const int codePage = platform::ansiCodePage();
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (size_t i = 0; i < bytes.size();) {
        size_t n = platform::charLength(bytes, i, codePage);
        std::string_view ch = bytes.substr(i, n);
        i += n;
        unsigned char c = static_cast<unsigned char>(ch[0]);
        if (n == 1 && c < 0x80) {
            switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += static_cast<char>(c);
            }
            continue;
        }
        std::string utf8 = platform::toUtf8(ch, codePage, platform::Unconvertible::Escape);
        if (utf8.find("\\x") != std::string::npos || utf8.find('\\') != std::string::npos) {
            // Not one character of the code page: every byte as \xNN.
            static const char hex[] = "0123456789ABCDEF";
            for (unsigned char b : ch) {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        } else {
            out += utf8;
        }
    }
    return out;
}

// The name a tag code has in the tag table; message text is "text".
std::string_view tagName(uint32_t code) {
    if (code == script::tag::Text)
        return "text";
    for (const script::TagInfo& row : script::tagTable()) {
        if (row.code == code)
            return row.name;
    }
    return "?";
}

// One line of output, every byte of it.
void writeLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

std::string engineText(const std::string& utf8) { return platform::fromUtf8(utf8); }

// NAME as the loader opens it: without a label, ".*" added when it names no extension.
std::string scriptFileName(const std::string& argument) {
    std::string name = engineText(argument);
    name = name.substr(0, name.find('#'));
    if (name.find('.') == std::string::npos)
        name += ".*";
    return name;
}

constexpr const char* kUsage =
    "usage: vntool script preprocess NAME\n"
    "       vntool script tokens NAME\n"
    "       vntool script eval [--var NAME=VALUE]... [--global NAME=VALUE]... EXPR\n"
    "       vntool script attr [--directive] [--default D] TAGTEXT NAME\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int cannotOpen(const std::string& name) {
    std::fprintf(stderr, "vntool script: cannot open %s\n", displayName(name).c_str());
    return 1;
}

int preprocessCommand(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usage();
    std::string name = scriptFileName(args[1]);
    std::string text;
    if (!script::readScript(name, script::LoadOptions{}, text))
        return cannotOpen(name);
    // The text may hold NUL bytes: it is written as it is, not as a C string.
    writeLine(escapedText(text));
    return 0;
}

int tokensCommand(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usage();
    std::string name = scriptFileName(args[1]);
    script::LoadedScript loaded;
    if (!loaded.load(name))
        return cannotOpen(name);
    for (const script::TagEntry& e : loaded.entries()) {
        std::printf("%04x\t%s\t", e.code & 0xFFFF, std::string(tagName(e.code & 0xFFFF)).c_str());
        writeLine(escapedText(e.text));
    }
    return 0;
}

int evalCommand(const std::vector<std::string>& args) {
    script::Variables variables;
    std::string expression;
    bool haveExpression = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--var" || a == "--global") && i + 1 < args.size()) {
            std::string assignment = engineText(args[++i]);
            size_t eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "vntool script eval: %s needs NAME=VALUE\n", a.c_str());
                return 2;
            }
            variables.set(assignment.substr(0, eq), assignment.substr(eq + 1),
                          a == "--global" ? script::Scope::Global : script::Scope::Work);
        } else if (!haveExpression) {
            expression = engineText(a);
            haveExpression = true;
        } else {
            return usage();
        }
    }
    if (!haveExpression)
        return usage();
    script::ExpressionContext context{variables, {}, {}};
    ScanString result;
    int32_t number = script::evaluate(expression, context, &result);
    std::printf("%s\t%d\n", escapedText(result).c_str(), number);
    return 0;
}

int attrCommand(const std::vector<std::string>& args) {
    bool directive = false;
    std::string defaultValue;
    std::vector<std::string> words;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--directive")
            directive = true;
        else if (args[i] == "--default" && i + 1 < args.size())
            defaultValue = engineText(args[++i]);
        else
            words.push_back(engineText(args[i]));
    }
    if (words.size() != 2)
        return usage();
    script::Variables variables;
    ScanString value = directive
                           ? script::directiveAttribute(words[0], words[1], defaultValue)
                           : script::runtimeAttribute(words[0], words[1], variables, defaultValue);
    std::printf("%s\n", escapedText(value).c_str());
    return 0;
}

int runScript(const CommonOptions&, const std::vector<std::string>& args) {
    if (args.empty())
        return usage();
    // No player to ask: a missing file is simply missing.
    resource::setMissingFilePrompt(false);
    const std::string& verb = args[0];
    if (verb == "preprocess")
        return preprocessCommand(args);
    if (verb == "tokens")
        return tokensCommand(args);
    if (verb == "eval")
        return evalCommand(args);
    if (verb == "attr")
        return attrCommand(args);
    return usage();
}

const Registration registration{"script", "scripts: preprocess, tokens, eval, attr", kUsage, runScript};

} // namespace

} // namespace vntool
