#include "FileLookup.h"

#include "CodePage.h"
#include "SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int compareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(lower(a[i]));
        auto cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

struct DirEntry {
    std::string name; // UTF-8, as on disk
    unsigned char type = DT_UNKNOWN;
};

// The listings a FolderListingScope keeps for its thread.
struct ListingMemo {
    int depth = 0;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<DirEntry>>> folders;
};
thread_local ListingMemo t_memo;

// One pass of getdents64 over the folder (opendir would add an fstat and a large allocation
// to every listing, and folders are listed at every open).
std::vector<DirEntry> readDirectory(const std::string& dir) {
    std::vector<DirEntry> entries;
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    alignas(8) char buffer[16384];
    for (;;) {
        ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            entries.push_back(DirEntry{std::string(name), e->d_type});
        }
    }
    ::close(fd);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return nameLess(a.name, b.name); });
    return entries;
}

// The entries of a host folder in the enumeration order (on the UTF-8 names, which for the
// ASCII names of game data is the same as on their code-page form).
std::shared_ptr<const std::vector<DirEntry>> listDirectory(const std::string& dir) {
    if (t_memo.depth == 0)
        return std::make_shared<const std::vector<DirEntry>>(readDirectory(dir));
    auto& slot = t_memo.folders[dir];
    if (!slot)
        slot = std::make_shared<const std::vector<DirEntry>>(readDirectory(dir));
    return slot;
}

bool entryIsDirectory(const std::string& folder, const DirEntry& e) {
    if (e.type == DT_DIR)
        return true;
    if (e.type != DT_UNKNOWN && e.type != DT_LNK)
        return false;
    struct stat st{};
    return statPath(folder + "/" + e.name, st) && S_ISDIR(st.st_mode);
}

// Splits a UTF-8 path with "/" into components; remembers whether it was absolute.
std::vector<std::string> components(std::string_view path, bool& absolute) {
    absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// After conversion to UTF-8 every 0x5C byte is a real backslash: trail bytes are gone.
std::string toHostSyntax(std::string_view name) {
    std::string utf8 = toUtf8(name);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return utf8;
}

// One character of a code-page name with ASCII letters folded; a double-byte character
// keeps both bytes as they are.
struct Unit {
    uint32_t code;
    size_t length;
};

Unit unitAt(std::string_view s, size_t i) {
    size_t n = charLength(s, i);
    if (n == 2)
        return {static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << 8 | static_cast<uint8_t>(s[i + 1]), 2};
    return {static_cast<uint8_t>(lower(s[i])), 1};
}

bool matchFrom(std::string_view pattern, std::string_view name) {
    // Iterative matcher with one backtrack point for '*'; every step takes a whole character.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        Unit un = unitAt(name, n);
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += un.length;
            continue;
        }
        if (p < pattern.size()) {
            Unit up = unitAt(pattern, p);
            if (up.code == un.code) {
                p += up.length;
                n += un.length;
                continue;
            }
        }
        if (starP == std::string_view::npos)
            return false;
        p = starP + 1;
        starN += charLength(name, starN);
        n = starN;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool nameLess(std::string_view a, std::string_view b) {
    int c = compareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

namespace {

// The first-pass weight of an ASCII byte other than '-' and '\'': controls, then the
// punctuation and symbols in the locale's order, then digits, then letters (folded).
uint32_t asciiWeight(uint8_t c) {
    static constexpr std::string_view symbols = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
    if (c < 0x20 || c == 0x7F)
        return c == 0x7F ? 0x20 : c;
    if (c >= '0' && c <= '9')
        return 0x100 + (c - '0');
    if (c >= 'a' && c <= 'z')
        return 0x200 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 0x200 + (c - 'A');
    size_t at = symbols.find(static_cast<char>(c));
    return 0x40 + static_cast<uint32_t>(at == std::string_view::npos ? symbols.size() : at);
}

struct LocaleUnit {
    uint32_t weight;
    bool ignored; // '-' or '\'': only the tie-break looks at it
    size_t length;
};

LocaleUnit localeUnitAt(std::string_view s, size_t i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
        if (b == '-' || b == '\'')
            return {b == '\'' ? 0u : 1u, true, 1};
        return {asciiWeight(b), false, 1};
    }
    // Above ASCII by their bytes: a lone byte as its value followed by nothing, a double-byte
    // character as lead then trail (trail bytes are never folded).
    size_t n = charLength(s, i);
    uint32_t w = 0x10000 + (static_cast<uint32_t>(b) << 8);
    if (n == 2)
        w += static_cast<uint8_t>(s[i + 1]);
    return {w, false, n};
}

// Walks a name unit by unit; next() gives the units of one pass: the first-pass units, or
// (ignoredOnly) the '-' and '\'' with the count of first-pass units before each.
class LocaleCursor {
public:
    LocaleCursor(std::string_view s, bool ignoredOnly) : m_s(s), m_ignoredOnly(ignoredOnly) {}
    // False at the end; otherwise the unit's weight and, for ignored units, its position.
    bool next(uint32_t& weight, size_t& position) {
        while (m_at < m_s.size()) {
            LocaleUnit u = localeUnitAt(m_s, m_at);
            m_at += u.length;
            if (u.ignored == m_ignoredOnly) {
                weight = u.weight;
                position = m_counted;
                m_counted += u.ignored ? 0 : 1;
                return true;
            }
            m_counted += u.ignored ? 0 : 1;
        }
        return false;
    }

private:
    std::string_view m_s;
    bool m_ignoredOnly;
    size_t m_at = 0;
    size_t m_counted = 0; // first-pass units passed
};

// One pass over both names: the first difference decides; a name that ends first is less.
int comparePass(std::string_view a, std::string_view b, bool ignoredOnly) {
    LocaleCursor ca(a, ignoredOnly), cb(b, ignoredOnly);
    for (;;) {
        uint32_t wa = 0, wb = 0;
        size_t pa = 0, pb = 0;
        bool ha = ca.next(wa, pa), hb = cb.next(wb, pb);
        if (!ha || !hb)
            return ha == hb ? 0 : ha ? 1 : -1;
        if (ignoredOnly && pa != pb)
            return pa < pb ? -1 : 1;
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

} // namespace

int localeNameCompare(std::string_view a, std::string_view b) {
    if (int c = comparePass(a, b, false))
        return c;
    if (int c = comparePass(a, b, true))
        return c;
    return a == b ? 0 : a < b ? -1 : 1;
}

size_t lastSeparator(std::string_view name) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        size_t n = charLength(name, i);
        if (n == 1 && (name[i] == '\\' || name[i] == '/'))
            last = i;
        i += n;
    }
    return last;
}

namespace {

// The host path of an engine name; complete tells whether every component exists.
std::string resolve(std::string_view name, bool& complete) {
    complete = false;
    std::string direct = toHostSyntax(name);
    if (direct.empty())
        return ".";
    // Where the name exists as written, every component is its exact spelling.
    struct stat st{};
    if (statPath(direct, st)) {
        complete = true;
        return direct;
    }
    bool absolute = false;
    std::vector<std::string> parts = components(direct, absolute);
    std::string path = absolute ? "/" : "";
    bool resolving = true;
    bool asWritten = true; // path is still a prefix of direct, spelt as written
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next = path + part;
        if (resolving && part != "." && part != "..") {
            // The last component spelt as written was the direct path: it is known missing.
            bool known = asWritten && i + 1 == parts.size();
            if (known || !statPath(next, st)) {
                std::string found;
                const auto listing = listDirectory(path.empty() ? "." : path);
                for (const DirEntry& entry : *listing) {
                    if (equalNoCase(entry.name, part)) {
                        found = entry.name;
                        break;
                    }
                }
                if (found.empty()) {
                    resolving = false;
                } else {
                    asWritten = asWritten && found == part;
                    next = path + found;
                }
            }
        }
        path = next;
        if (i + 1 < parts.size())
            path += '/';
    }
    complete = resolving;
    return path.empty() ? std::string(".") : path;
}

} // namespace

FolderListingScope::FolderListingScope() { ++t_memo.depth; }

FolderListingScope::~FolderListingScope() {
    if (--t_memo.depth == 0)
        t_memo.folders.clear();
}

std::string hostPath(std::string_view name) {
    bool complete = false;
    return resolve(name, complete);
}

bool fileExists(std::string_view name) {
    bool complete = false;
    resolve(name, complete); // every component was seen on disk
    return !name.empty() && complete;
}

bool isDirectory(std::string_view name) {
    struct stat st{};
    bool complete = false;
    std::string path = resolve(name, complete);
    return !name.empty() && complete && statPath(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(std::string_view name) {
    struct stat st{};
    bool complete = false;
    std::string path = resolve(name, complete);
    return !name.empty() && complete && statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool createDirectories(std::string_view name) {
    std::string path = hostPath(name);
    if (path.empty())
        return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    return isDirectory(name);
}

std::string hostCurrentDirectory() {
    std::string buffer(4096, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::char_traits<char>::length(buffer.data()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return ".";
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory() { return fromUtf8(hostCurrentDirectory()); }

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (matchFrom(pattern, name))
        return true;
    // "name.*" also finds "name": the DOS rule for an empty extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchFrom(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::vector<FoundFile> findFilesIn(const std::string& hostFolder, std::string_view mask) {
    std::vector<FoundFile> found;
    const std::string& dir = hostFolder.empty() ? std::string(".") : hostFolder;
    const bool here = dir == ".";
    const auto listing = listDirectory(dir);
    for (const DirEntry& entry : *listing) {
        std::string name = isAscii(entry.name) ? entry.name : fromUtf8(entry.name);
        if (!wildcardMatch(mask, name))
            continue;
        std::string path = here ? entry.name : dir == "/" ? "/" + entry.name : dir + "/" + entry.name;
        bool isDir = entryIsDirectory(dir, entry);
        found.push_back(FoundFile{std::move(name), std::move(path), isDir});
    }
    // The disk order was taken on UTF-8 names; the promised order is that of the code-page names.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundFile& a, const FoundFile& b) { return nameLess(a.name, b.name); });
    return found;
}

std::vector<FoundFile> findFiles(std::string_view pattern) {
    size_t slash = lastSeparator(pattern);
    if (slash == std::string_view::npos)
        return findFilesIn(".", pattern);
    std::string_view folder = slash == 0 ? pattern.substr(0, 1) : pattern.substr(0, slash);
    bool complete = false;
    std::string dir = resolve(folder, complete);
    if (!complete)
        return {};
    return findFilesIn(dir, pattern.substr(slash + 1));
}

std::vector<std::string> opticalMountPoints(const std::string& mountTable) {
    std::ifstream in(mountTable, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> points;
    for (const MountEntry& m : parseMounts(text)) {
        if (m.type == "iso9660" || m.type == "udf")
            points.push_back(m.mountPoint);
    }
    std::sort(points.begin(), points.end(), std::greater<>());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

} // namespace platform
