// vntool pak: list, extract and create package archives.
//
//   vntool pak list ARCHIVE
//   vntool pak extract ARCHIVE DIR
//   vntool pak create [--version 0|1|2] [--compress] OUT.pak [--root DIR] FILES...
#include "Command.h"

#include "base/OCException.h"
#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "resource/ArchiveIndex.h"
#include "resource/ArchiveWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vntool {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

constexpr const char* kUsage =
    "usage: vntool pak list ARCHIVE\n"
    "       vntool pak extract ARCHIVE DIR\n"
    "       vntool pak create [--version 0|1|2] [--compress] OUT.pak [--root DIR] FILES...\n";

int usagePak() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A member name for one tab-separated field: UTF-8, with unconvertible bytes and control
// characters as \xNN so that a line always has its six fields.
std::string fieldName(std::string_view codePageName) {
    std::string shown = displayName(codePageName);
    std::string out;
    for (char c : shown) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string engineMessage(const OCErrorException& e) { return platform::toUtf8(e.message()); }

// An archive opened for the tools: the file, its size and its whole index.
struct OpenedArchive {
    FileHandle file;
    uint64_t size = 0;
    std::shared_ptr<const resource::ArchiveIndex> index;
};

// Reads the archive or says on stderr why it cannot.
std::optional<OpenedArchive> openArchive(const std::string& path) {
    OpenedArchive a;
    a.file.reset(std::fopen(path.c_str(), "rb"));
    struct stat st{};
    if (!a.file || ::fstat(fileno(a.file.get()), &st) != 0) {
        std::fprintf(stderr, "vntool: cannot open %s\n", path.c_str());
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "vntool: %s is not a file\n", path.c_str());
        return std::nullopt;
    }
    a.size = static_cast<uint64_t>(st.st_size);
    try {
        a.index = resource::ArchiveIndex::read(a.file.get(), a.size, platform::ansiCodePage());
    } catch (const OCErrorException& e) {
        std::fprintf(stderr, "vntool: %s: the index does not inflate: %s\n", path.c_str(), engineMessage(e).c_str());
        return std::nullopt;
    }
    if (a.index->status() == resource::IndexStatus::NotAnArchive) {
        std::fprintf(stderr, "vntool: %s is not a package archive (version 0, 1 or 2)\n", path.c_str());
        return std::nullopt;
    }
    return a;
}

uint64_t memberBase(const resource::ArchiveIndex& index, size_t i) {
    const auto& h = index.header();
    return h.version == 0 ? index.entry(i).offset : h.dataBase() + index.entry(i).offset;
}

bool isCompressed(const resource::ArchiveIndex& index, size_t i) {
    return index.header().version != 0 && index.entry(i).compressed != 0;
}

// The bytes the member occupies in the archive file.
uint64_t storedBytes(const resource::ArchiveIndex& index, size_t i) {
    return isCompressed(index, i) ? index.entry(i).storedSize : index.entry(i).size;
}

bool insideFile(const OpenedArchive& a, size_t i) {
    uint64_t base = memberBase(*a.index, i);
    return base <= a.size && storedBytes(*a.index, i) <= a.size - base;
}

// Reports a truncated index; answers whether the archive is whole.
bool reportTruncation(const std::string& path, const OpenedArchive& a) {
    if (a.index->status() != resource::IndexStatus::Truncated)
        return true;
    std::fprintf(stderr, "vntool: %s: the index holds %zu of the %" PRIu32 " entries it announces\n", path.c_str(),
                 a.index->count(), a.index->header().count);
    return false;
}

int pakList(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return usagePak();
    std::optional<OpenedArchive> a = openArchive(args[0]);
    if (!a)
        return 1;
    const resource::ArchiveIndex& index = *a->index;
    size_t outside = 0;
    for (size_t i = 0; i < index.count(); ++i) {
        const auto& e = index.entry(i);
        uint32_t stored = index.header().version == 0 ? e.size : e.storedSize;
        std::printf("%zu\t%s\t%" PRIu32 "\t%" PRIu32 "\t%d\t%" PRIu32 "\n", i, fieldName(index.name(i)).c_str(),
                    e.offset, e.size, isCompressed(index, i) ? 1 : 0, stored);
        if (!insideFile(*a, i))
            ++outside;
    }
    bool whole = reportTruncation(args[0], *a);
    if (outside > 0)
        std::fprintf(stderr, "vntool: %s: members past the end of the file: %zu\n", args[0].c_str(), outside);
    return whole && outside == 0 ? 0 : 1;
}

// The path below DIR a member name stands for, or nothing when the name would leave DIR
// (absolute, a drive letter, a ".." component) or names no file. The name is checked as it
// will be written: converted from the code page first, then split at every "\" and "/" of
// the converted text, so that no byte the conversion treats differently from the split
// (a lead byte before a "/" is no character) hides a component. Bytes that do not convert
// stay in the file name as \xNN.
std::optional<fs::path> memberPath(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const int codePage = platform::ansiCodePage();
    const std::string shown = platform::toUtf8(name, codePage, platform::Unconvertible::Escape);
    // The same conversion with U+FFFD for what does not convert marks where the escapes are:
    // a "\" of an escape is no separator.
    const std::string marked = platform::toUtf8(name, codePage, platform::Unconvertible::Replace);
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::vector<std::string> parts(1);
    for (size_t i = 0, j = 0; i < shown.size();) {
        if (std::string_view(marked).substr(j, Replacement.size()) == Replacement) {
            parts.back() += shown.substr(i, 4);
            i += 4;
            j += Replacement.size();
        } else {
            if (shown[i] == '\\' || shown[i] == '/')
                parts.emplace_back();
            else
                parts.back() += shown[i];
            ++i;
            ++j;
        }
    }
    if (parts.front().empty() && parts.size() > 1)
        return std::nullopt; // absolute
    if (shown.size() >= 2 && shown[1] == ':')
        return std::nullopt; // a drive letter
    if (parts.back().empty() || parts.back() == ".")
        return std::nullopt; // the name ends in a separator: a folder, not a file
    fs::path out;
    for (const std::string& part : parts) {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            out /= part;
    }
    if (out.empty() || out.is_absolute())
        return std::nullopt;
    for (const fs::path& component : out) {
        if (component == "..")
            return std::nullopt; // the path as the file system will take it
    }
    return out;
}

// Copies one member to path; false with a message on stderr when it cannot.
bool extractMember(const OpenedArchive& a, size_t i, const fs::path& path) {
    const resource::ArchiveIndex& index = *a.index;
    const std::string shown = fieldName(index.name(i));
    if (!insideFile(a, i)) {
        std::fprintf(stderr, "vntool: member %zu (%s) lies past the end of the archive: skipped\n", i, shown.c_str());
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "vntool: cannot write %s\n", path.c_str());
        return false;
    }
    FILE* file = a.file.get();
    fseeko(file, static_cast<off_t>(memberBase(index, i)), SEEK_SET);
    const auto& e = index.entry(i);
    if (isCompressed(index, i)) {
        std::vector<uint8_t> data;
        try {
            if (e.size > resource::maxInflatedSize(e.storedSize))
                resource::throwInflateFailure();
            // As the engine reads it: a stream that ends early leaves the rest zeros.
            data.resize(e.size);
            (void)resource::inflateStream(file, e.storedSize, data.data(), data.size());
        } catch (const OCErrorException& err) {
            std::fprintf(stderr, "vntool: member %zu (%s): %s: skipped\n", i, shown.c_str(), engineMessage(err).c_str());
            out.close();
            fs::remove(path, ec);
            return false;
        }
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    } else {
        std::vector<char> buffer(1 << 16);
        uint64_t left = e.size;
        while (left > 0) {
            size_t n = std::fread(buffer.data(), 1, static_cast<size_t>(std::min<uint64_t>(left, buffer.size())), file);
            if (n == 0)
                break;
            out.write(buffer.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
    if (!out.flush()) {
        std::fprintf(stderr, "vntool: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void progress(bool shown, size_t done, size_t total) {
    if (!shown || total == 0)
        return;
    constexpr int Width = 40;
    int filled = static_cast<int>(done * Width / total);
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "========================================", Width - filled, "",
                 done, total);
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

int pakExtract(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usagePak();
    std::optional<OpenedArchive> a = openArchive(args[0]);
    if (!a)
        return 1;
    const fs::path dir = args[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        std::fprintf(stderr, "vntool: cannot create the folder %s\n", dir.c_str());
        return 1;
    }
    const bool bar = ::isatty(STDERR_FILENO) != 0;
    const resource::ArchiveIndex& index = *a->index;
    bool allGood = reportTruncation(args[0], *a);
    std::set<fs::path> written;
    for (size_t i = 0; i < index.count(); ++i) {
        std::optional<fs::path> rel = memberPath(index.name(i));
        if (!rel) {
            std::fprintf(stderr, "%svntool: member %zu (%s) would leave %s: refused\n", bar ? "\n" : "", i,
                         fieldName(index.name(i)).c_str(), dir.c_str());
            allGood = false;
        } else if (!written.insert(*rel).second) {
            // The engine only ever finds the first member of a name.
            std::fprintf(stderr, "%svntool: member %zu (%s) repeats an earlier name: skipped\n", bar ? "\n" : "", i,
                         fieldName(index.name(i)).c_str());
        } else if (!extractMember(*a, i, dir / *rel)) {
            allGood = false;
        }
        progress(bar, i + 1, index.count());
    }
    return allGood ? 0 : 1;
}

// Files given on the command line, folders expanded in enumeration order.
void collectFiles(const fs::path& path, std::vector<fs::path>& out) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        out.push_back(path);
        return;
    }
    std::vector<fs::path> children;
    for (const auto& entry : fs::directory_iterator(path, ec))
        children.push_back(entry.path());
    std::sort(children.begin(), children.end(),
              [](const fs::path& x, const fs::path& y) { return platform::nameLess(x.filename().string(), y.filename().string()); });
    for (const fs::path& child : children)
        collectFiles(child, out);
}

// The member name of a file: its path relative to the root, "\" separated, in the code page.
std::optional<std::string> memberName(const fs::path& file, const fs::path& root) {
    fs::path rel = fs::absolute(file).lexically_normal().lexically_relative(fs::absolute(root).lexically_normal());
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;
    std::string utf8;
    for (const fs::path& part : rel) {
        if (!utf8.empty())
            utf8 += '\\';
        utf8 += part.string();
    }
    std::string name = platform::fromUtf8(utf8);
    if (platform::toUtf8(name) != utf8)
        return std::nullopt;
    return name;
}

int pakCreate(const std::vector<std::string>& args) {
    uint32_t version = 1;
    bool compress = false;
    fs::path root = ".";
    std::string outPath;
    std::vector<fs::path> inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--version" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (v != "0" && v != "1" && v != "2") {
                std::fprintf(stderr, "vntool: --version takes 0, 1 or 2\n");
                return 2;
            }
            version = static_cast<uint32_t>(v[0] - '0');
        } else if (a == "--compress") {
            compress = true;
        } else if (a == "--root" && i + 1 < args.size()) {
            root = args[++i];
        } else if (outPath.empty()) {
            outPath = a;
        } else {
            inputs.emplace_back(a);
        }
    }
    if (outPath.empty() || inputs.empty())
        return usagePak();
    if (compress && version == 0) {
        std::fprintf(stderr, "vntool: version 0 archives cannot hold compressed members\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (const fs::path& input : inputs) {
        if (!fs::exists(input)) {
            std::fprintf(stderr, "vntool: %s does not exist\n", input.c_str());
            return 1;
        }
        collectFiles(input, files);
    }
    std::error_code ec;
    const fs::path out = fs::absolute(outPath).lexically_normal();
    const fs::path temp = out.string() + ".part";
    try {
        resource::ArchiveWriter writer(version);
        for (const fs::path& file : files) {
            const fs::path absolute = fs::absolute(file).lexically_normal();
            if (absolute == out || absolute == temp)
                continue;
            std::optional<std::string> name = memberName(file, root);
            if (!name) {
                std::fprintf(stderr, "vntool: %s is not inside the root %s or its name has no form in code page %d\n",
                             file.c_str(), root.c_str(), platform::ansiCodePage());
                return 1;
            }
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.eof() && in.fail()) {
                std::fprintf(stderr, "vntool: cannot read %s\n", file.c_str());
                return 1;
            }
            writer.add(*name, data, compress);
        }
        FileHandle f(std::fopen(temp.c_str(), "wb"));
        bool written = f && writer.finish(f.get());
        if (f && std::fclose(f.release()) != 0)
            written = false;
        if (!written) {
            fs::remove(temp, ec);
            std::fprintf(stderr, "vntool: cannot write %s\n", outPath.c_str());
            return 1;
        }
        fs::rename(temp, out);
    } catch (const std::exception& e) {
        fs::remove(temp, ec);
        std::fprintf(stderr, "vntool: %s\n", e.what());
        return 1;
    }
    return 0;
}

int runPak(const CommonOptions&, const std::vector<std::string>& args) {
    if (args.empty())
        return usagePak();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "list")
        return pakList(rest);
    if (args[0] == "extract")
        return pakExtract(rest);
    if (args[0] == "create")
        return pakCreate(rest);
    return usagePak();
}

const Registration registration{"pak", "package archives: list, extract, create", kUsage, runPak};

} // namespace

} // namespace vntool
