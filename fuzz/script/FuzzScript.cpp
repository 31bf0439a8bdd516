// Input: byte 0 picks the code page; the rest is up to four files separated by "\0\0":
// script\main.txt, then script\a.txt, script\b.txt, script\c.txt for INCLUDE to find.
#include "platform/CodePage.h"
#include "script/Attributes.h"
#include "script/LoadedScript.h"
#include "script/Variables.h"

#include <array>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    platform::setAnsiCodePage(data[0] & 1 ? 932 : 936);
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::array<std::string, 4> names = {"script\\main.txt", "script\\a.txt",
                                                     "script\\b.txt", "script\\c.txt"};
    std::array<std::string, 4> files;
    size_t file = 0;
    for (size_t start = 0; file < files.size();) {
        size_t cut = input.find(std::string_view("\0\0", 2), start);
        files[file++] = std::string(input.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (cut == std::string_view::npos)
            break;
        start = cut + 2;
    }
    script::LoadOptions options;
    options.maxSize = 1 << 16; // big enough for every rule, small enough to stay fast
    options.source = [&](std::string_view name, std::string& text, std::string& resolved) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (textrules::equalsNoCase(name, names[i])) {
                text = files[i];
                resolved = names[i];
                return true;
            }
        }
        return false;
    };
    // DEFINEs in one pass must equal DEFINEs in turn whenever the one pass answers.
    script::PreprocessOptions pre;
    pre.fileName = names[0];
    pre.source = options.source;
    pre.maxSize = options.maxSize;
    std::string included = files[0];
    script::normalizeLineEnds(included);
    included = script::expandIncludes(std::move(included), pre);
    std::string onePass;
    if (script::applyDefinesInOnePass(included, pre, onePass) &&
        onePass != script::applyDefinesInTurn(included, pre))
        __builtin_trap();

    script::LoadedScript loaded;
    loaded.load("script\\main.txt#start", options);
    script::Variables variables;
    for (const script::TagEntry& e : loaded.entries()) {
        (void)script::runtimeAttribute(e.text, "file", variables, "d");
        (void)script::runtimeAttribute(e.text, "name", variables);
        (void)script::directiveAttribute(e.text, "name");
    }
    loaded.findLabel("#top");
    script::TagEntry entry;
    while (loaded.nextEntry(entry)) {
    }
    while (loaded.stepBack(entry)) {
    }
    return 0;
}
