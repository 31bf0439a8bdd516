#pragma once
// The script preprocessor: line ends to CR, then the directives INCLUDE, DEFINE, MACRO and
// "<!" comments (each kind over the whole text, in that order), then "//" line comments.
//
//   script::PreprocessOptions options{.fileName = "script\\main.txt"};
//   std::string text = script::preprocess(std::move(fileText), options);
//
// Every step works forwards over the text, so the whole run is linear in the size of the
// text and of what the directives insert.
#include "base/ScanString.h"
#include "script/ScriptFile.h"

#include <cstddef>
#include <string>

namespace script {

struct PreprocessOptions {
    // The script's file name as loaded: its folder is where INCLUDE looks.
    ScanString fileName;
    // The name the script was found under (its ".*" resolved): an INCLUDE of it, directly
    // or through other files, is not expanded again inside itself.
    ScanString resolvedName;
    // The program's own folder, without its final separator: where it occurs in the folder
    // of an INCLUDE, it and everything before it are dropped (with the separator after it),
    // so that the include is looked for from the game folder.
    ScanString programFolder;
    // Reads included files; the ResourceStream when empty.
    FileSource source;
    // Expansions (INCLUDE, DEFINE, MACRO uses) that would grow the text past this are not
    // carried out, so a file that expands without bound still loads.
    size_t maxSize = size_t(256) << 20;
};

std::string preprocess(std::string text, const PreprocessOptions& options);

// The steps one by one, for tests and tools. Each takes text with normalised line ends.
std::string expandIncludes(std::string text, const PreprocessOptions& options);
std::string applyDefines(std::string text, const PreprocessOptions& options);
// DEFINEs one after the other, each over the whole text: what applyDefines must equal, and
// what it falls back to when it cannot show that its one pass gives the same text.
std::string applyDefinesInTurn(std::string text, const PreprocessOptions& options);
// The one pass applyDefines tries first; false (result untouched) when it cannot show the
// same result as applyDefinesInTurn.
bool applyDefinesInOnePass(const std::string& text, const PreprocessOptions& options, std::string& result);
std::string expandMacros(std::string text, const PreprocessOptions& options);
std::string removeCommentDirectives(std::string text);
std::string removeLineComments(std::string_view text);

// The name INCLUDE opens for src in a script named fileName: the script's folder (through
// its last '\' or '/'), less the program folder where that occurs in it ('\' and '/' alike,
// ASCII letters folded), followed by src; src alone when the name has no folder.
std::string includeName(std::string_view fileName, std::string_view programFolder,
                        std::string_view src);

} // namespace script
