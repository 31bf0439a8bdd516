#include "FileLookup.h"

#include "CodePage.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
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

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = compareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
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

std::string toHostSyntax(std::string_view name) {
    std::string utf8 = toUtf8(name);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return utf8;
}

} // namespace

bool nameLess(std::string_view a, std::string_view b) {
    int c = compareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

std::string hostPath(std::string_view name) {
    bool absolute = false;
    std::vector<std::string> parts = components(toHostSyntax(name), absolute);
    std::string path = absolute ? "/" : "";
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next = path + part;
        if (resolving && part != "." && part != "..") {
            struct stat st{};
            if (!statPath(next, st)) {
                std::string found;
                for (const std::string& entry : listDirectory(path)) {
                    if (equalNoCase(entry, part)) {
                        found = entry;
                        break;
                    }
                }
                if (found.empty())
                    resolving = false;
                else
                    next = path + found;
            }
        }
        path = next;
        if (i + 1 < parts.size())
            path += '/';
    }
    return path.empty() ? std::string(".") : path;
}

bool fileExists(std::string_view name) {
    struct stat st{};
    return statPath(hostPath(name), st);
}

bool isDirectory(std::string_view name) {
    struct stat st{};
    return statPath(hostPath(name), st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(std::string_view name) {
    struct stat st{};
    return statPath(hostPath(name), st) && !S_ISDIR(st.st_mode);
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

std::string currentDirectory() {
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer))
        return ".";
    return fromUtf8(buffer);
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // Iterative matcher with one backtrack point for '*'; '?' takes one whole character.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charLength(name, n);
        } else if (p < pattern.size() && lower(pattern[p]) == lower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<FoundFile> findFiles(std::string_view pattern) {
    std::vector<FoundFile> found;
    size_t slash = std::string_view(pattern).find_last_of('\\');
    std::string_view folder = slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash);
    std::string_view mask = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    std::string dir = folder.empty() ? std::string(".") : hostPath(folder);
    for (const std::string& entry : listDirectory(dir)) {
        std::string name = fromUtf8(entry);
        if (!wildcardMatch(mask, name))
            continue;
        struct stat st{};
        bool isDir = statPath(dir + "/" + entry, st) && S_ISDIR(st.st_mode);
        found.push_back(FoundFile{std::move(name), isDir});
    }
    return found;
}

} // namespace platform
