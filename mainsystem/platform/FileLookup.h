#pragma once
// Windows-style names on a Linux file system. Engine names are code-page bytes with
// backslashes, compared without regard to case; disk names are UTF-8 with slashes.
//
// Every function here takes engine names: "\" (and "/") separate components, the name is
// converted from the ANSI code page to UTF-8, and every component is matched against the
// disk case-insensitively (ASCII letters fold; double-byte characters compare as they are).
// When a folder holds several spellings of one name, the exact spelling wins, otherwise the
// first in enumeration order (below), so every lookup is deterministic.
//
// Enumeration order: findFiles lists the entries of a folder in ascending case-insensitive
// order of their code-page names (ASCII letters folded, bytes compared unsigned), and names
// that are equal under that rule in plain byte order. This order does not depend on the file
// system, so "the first file found" for a pattern such as cg\bg01.* is the same everywhere
// (bg01.bmp before bg01.png).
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

// The current directory as engine text (the host path converted to the code page; the
// separators stay "/"). Characters the code page lacks become '?': code that must reach the
// folder itself uses hostCurrentDirectory().
std::string currentDirectory();
// The current directory as a host path (UTF-8).
std::string hostCurrentDirectory();

struct FoundFile {
    std::string name;     // the entry's name in the code page (no folder part)
    std::string hostPath; // the entry's path on disk, ready to open
    bool isDirectory = false;
};

// Enumerates the entries of the pattern's folder whose names match its last component
// ('*' any run, '?' one character; without wildcards an exact name), case-insensitively,
// in the enumeration order above; "." and ".." are never listed. As on Windows, a last
// component ending in ".*" also matches names without an extension (bg01.* finds bg01).
std::vector<FoundFile> findFiles(std::string_view pattern);
// The same enumeration in a folder given as a host path (UTF-8, "/"), with the mask in the
// code page: for callers that already hold the folder's real path.
std::vector<FoundFile> findFilesIn(const std::string& hostFolder, std::string_view mask);

// Case-insensitive wildcard match of code-page names ('*' any run, '?' one character).
// Double-byte characters are whole units: their bytes are never case-folded or split.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// The enumeration order: case-insensitive ordering of code-page names, then byte order.
bool nameLess(std::string_view a, std::string_view b);

// The order of the Windows locale's case-insensitive string compare for the characters a
// file name can hold, the order in which the archives of a folder are tried. ASCII letters
// fold; punctuation and symbols come before digits and digits before letters, in the
// locale's order:  space ! " # $ % & ( ) * , . / : ; ? @ [ \ ] ^ _ ` { | } ~ + < = >
// (so "_" is before "0" and "a"). '-' and '\'' are left out of that first comparison and
// only break its ties: they are compared in turn, the one standing earlier (counted in the
// characters compared before it) first, '\'' before '-' at the same place, and a name that
// has no more of them before one that has (data2 before data-2). Bytes 0x80 and above
// (double-byte characters as units) come after every ASCII character, by their bytes.
// Names still equal are ordered by their bytes, so only identical names compare 0.
int localeNameCompare(std::string_view a, std::string_view b);

// The byte offset of the last "\" or "/" of a code-page name that is a separator (a
// trail byte 0x5C of a double-byte character is not one); npos when there is none.
size_t lastSeparator(std::string_view name);

// A folder is often listed several times within one engine operation (a name resolved
// component by component, then the archives of the same folder enumerated). While a scope
// lives on a thread, each folder is read from disk once and its listing reused; scopes nest,
// and the listings are dropped when the outermost ends. Outside a scope every call reads the
// disk. Keep scopes short: a listing does not see files created while it is held.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;
};

// Mount points (host paths) of mounted optical media, the file system types iso9660 and
// udf, read from a mount table in the /proc/self/mounts form, in descending byte order of
// the path. An unreadable table gives an empty list.
std::vector<std::string> opticalMountPoints(const std::string& mountTable = "/proc/self/mounts");

} // namespace platform
