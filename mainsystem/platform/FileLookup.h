#pragma once
// Windows-style names on a Linux file system. Engine names are code-page bytes with
// backslashes, compared without regard to case; disk names are UTF-8 with slashes.
// Every function here takes engine names: "\" becomes "/", the name is converted from the
// ANSI code page to UTF-8 and every path component is matched case-insensitively (an exact
// match is preferred; among several case-insensitive matches the first in
// case-insensitive, then byte order wins, so lookups are deterministic).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path (UTF-8, "/") of an engine name. Components that exist are replaced by
// their real spelling on disk; the first missing one and all after it are kept as written,
// so the answer is also the path to create.
std::string hostPath(std::string_view name);

bool fileExists(std::string_view name);      // an existing file or folder
bool isDirectory(std::string_view name);     // an existing folder
bool isRegularFile(std::string_view name);   // an existing non-folder

// Creates every missing folder of the chain (the name itself is a folder).
bool createDirectories(std::string_view name);

// The engine name of the current directory (code-page bytes, "\" separators are not used:
// the answer is the host path converted to the code page).
std::string currentDirectory();

struct FoundFile {
    std::string name; // the found entry's name in the code page (no folder part)
    bool isDirectory = false;
};

// Enumerates the entries of the pattern's folder whose names match its last component
// ('*' any run, '?' one character; without wildcards an exact name), case-insensitively.
// The order is case-insensitive name order (then byte order) for every folder; "." and
// ".." are never listed.
std::vector<FoundFile> findFiles(std::string_view pattern);

// Case-insensitive wildcard match of code-page names ('*' and '?'; '?' is one character).
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Case-insensitive ordering of file names, the order archives and enumerations use.
bool nameLess(std::string_view a, std::string_view b);

} // namespace platform
