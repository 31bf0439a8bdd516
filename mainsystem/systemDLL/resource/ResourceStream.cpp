/*
 * Opens a game resource by name and serves it through one set of read, write and seek calls
 * wherever it lies. A name is tried on the disk, then in the archives of the current folder, then
 * in those of the data folders. An open stream is a plain file, an uncompressed member read in
 * place inside its archive, or a memory buffer that holds an inflated member or bytes handed in.
 * Memory mode is tested first throughout, and m_position counts from the start of the resource,
 * not of the archive. The prompt switch and the data-folder list are shared by all streams.
 */
#include "resource/ResourceStream.h"

#include "base/OCException.h"
#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "platform/MessageBox.h"
#include "resource/ArchiveIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace resource {

namespace {

std::atomic<bool> g_missingFilePrompt{true};
// Searched in the order of insertion. The list has no lock, so it must not change while another
// thread opens a stream.
std::vector<ScanString> g_dataFolders;

// The write mode empties an existing file, the append mode keeps it, and both create a missing
// one.
const char* cMode(uint32_t flags) {
    switch (flags & OpenModeMask) {
    case OpenWrite:
        return "w+b";
    case OpenAppend:
        return "a+b";
    default:
        return "rb";
    }
}

bool writes(uint32_t flags) { return (flags & OpenModeMask) != OpenRead; }

// The folder part of a name (up to its last backslash, double-byte aware), or empty.
std::string_view folderPart(std::string_view name) {
    // "cg\a\b.png" gives "cg\a", without the closing backslash.
    size_t last = platform::lastSeparator(name);
    return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}

// fopen that, as on Windows, does not open a folder.
FILE* openHostFile(const std::string& path, const char* mode) {
    FILE* f = std::fopen(path.c_str(), mode);
    struct stat st{};
    // On Linux fopen opens a folder for reading without complaint and only the reads fail, so the
    // handle itself is examined.
    if (f && (::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

} // namespace

// Turns an engine folder into a host path, or null when it is no existing directory. One closing
// backslash is dropped first, so both "" and "\" end up empty and are refused, as is anything that
// starts with a drive letter, such as "D:\music". Code that means the current folder passes
// HostFolder{"."} and does not come through here.
std::optional<std::string> existingFolder(std::string_view folder) {
    if (!folder.empty() && platform::lastSeparator(folder) == folder.size() - 1 && folder.back() == '\\')
        folder.remove_suffix(1);
    if (folder.empty())
        return std::nullopt;
    if (folder.size() >= 2 && folder[1] == ':' &&
        ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')))
        return std::nullopt;
    std::string host = platform::hostPath(folder);
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return host;
}

namespace {

// The archives of a folder in the order they are tried (host paths): the locale's
// case-insensitive order of their names. The index cache knows an archive by this path and
// checks the file's identity, size and time at every use, so a relative path stays correct
// when the current folder changes.
std::vector<std::string> archivesIn(const std::string& hostFolder) {
    std::vector<platform::FoundFile> found = platform::findFilesIn(hostFolder, "*.pak");
    std::erase_if(found, [](const platform::FoundFile& f) { return f.isDirectory; });
    // The first archive with a matching member wins, so without the sort the result would depend
    // on the order in which the file system lists the folder.
    std::sort(found.begin(), found.end(), [](const platform::FoundFile& a, const platform::FoundFile& b) {
        return platform::localeNameCompare(a.name, b.name) < 0;
    });
    std::vector<std::string> archives;
    archives.reserve(found.size());
    for (platform::FoundFile& f : found)
        archives.push_back(std::move(f.hostPath));
    return archives;
}

// Opens one archive for reading; empty when it cannot be read as a file. st: its fstat.
FileHandle openArchive(const std::string& path, struct stat& st) {
    FileHandle f(std::fopen(path.c_str(), "rb"));
    if (f && (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)))
        f.reset();
    return f;
}

// A replaced file normally shows in the inode or device, one rewritten in place in its size or
// time, so all of them are compared.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The cached index of an archive, checked against a stat of its path. The file is opened
// (into file) only when the index has to be read. Null when the archive is not a readable file.
std::shared_ptr<const ArchiveIndex> cachedIndex(const std::string& path, FileHandle& file, struct stat& st) {
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // On a cache hit the file stays empty, and a caller that needs the member's bytes has to open
    // the archive itself.
    if (auto index = archivecache::peek(path, st))
        return index;
    // This also overwrites st with the opened file's own data, so the index is cached under the
    // identity of the file it was read from, even if the path was replaced after the stat above.
    file = openArchive(path, st);
    if (!file)
        return nullptr;
    return archivecache::get(path, st, file.get());
}

// The linear walk of an archive's index: found(entry) for each entry whose name begins with
// wanted, in index order, until it answers false.
template <typename Found>
void scanMatches(FILE* file, const struct stat& st, std::string_view wanted, ArchiveHeader& header, Found found) {
    const int codePage = platform::ansiCodePage();
    scanArchive(file, static_cast<uint64_t>(st.st_size), header, [&](const RawEntry& e) {
        // An entry that does not match answers true and keeps the walk going; only for a match
        // does found decide.
        return !namePrefixMatches(e.name, wanted, codePage) || found(e);
    });
}

} // namespace

bool missingFilePrompt() { return g_missingFilePrompt.load(); }
void setMissingFilePrompt(bool on) { g_missingFilePrompt.store(on); }

void addDataFolder(std::string_view folder) { g_dataFolders.emplace_back(folder); }
const std::vector<ScanString>& dataFolders() { return g_dataFolders; }
void clearDataFolders() { g_dataFolders.clear(); }

ResourceStream::ResourceStream() = default;

ResourceStream::~ResourceStream() { close(); }

// A stream over handed-in bytes has no file, so the file pointer alone would not tell.
bool ResourceStream::isOpen() const { return m_file != nullptr || m_memoryMode; }

// Returns the stream to its unopened state and may be called at any time, also twice. The
// requested and resolved names and the entry keep their last values.
void ResourceStream::close() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_buffer.clear();
    // clear() alone keeps the capacity, and a large inflated member would go on occupying memory
    // in a closed stream.
    m_buffer.shrink_to_fit();
    m_memoryMode = false;
    m_inArchive = false;
    m_compressed = false;
    m_position = 0;
    m_memberBase = 0;
    m_available = 0;
    m_seekPending = false;
    m_shortRead = false;
    m_archivePath.clear();
}

// Closing has to come first, because it empties the buffer that then takes over the bytes. The
// entry is reset so that nothing of an earlier member remains, and its size is set because size()
// answers from it in memory mode.
void ResourceStream::openMemory(std::vector<uint8_t> bytes, std::string_view resolvedName) {
    close();
    m_buffer = std::move(bytes);
    m_memoryMode = true;
    m_entry = ArchiveEntry{};
    m_entry.size = static_cast<uint32_t>(m_buffer.size());
    m_resolvedName = resolvedName;
}

// Tries the name until it opens or the player gives up: Retry runs the whole search again, Abort
// raises an exception, and any other answer returns false.
bool ResourceStream::open(std::string_view name, uint32_t flags) {
    close();
    // Names are C strings to the file system: nothing after a NUL byte takes part.
    name = name.substr(0, name.find('\0'));
    m_requestedName = name;
    for (;;) {
        if (tryOpen(name, flags)) {
            m_position = 0;
            return true;
        }
        // The switch silences reads only; a failed write asks the player even when the prompt is
        // off.
        if (!missingFilePrompt() && !writes(flags))
            return false;
        // The player sees where the file was looked for, not only the name the game asked for.
        std::error_code ec;
        // The overload with an error code does not throw for a path that cannot be made absolute;
        // the message then shows the name as given.
        const std::filesystem::path where = std::filesystem::absolute(platform::hostPath(name), ec);
        const std::string shown = ec ? platform::toUtf8(name) : where.lexically_normal().string();
        platform::Answer answer = platform::messageBoxUtf8("  文件夹 " + shown + " 打开失败。", "文件夹出错",
                                                           platform::mb::AbortRetryIgnore | platform::mb::Topmost);
        if (answer == platform::Answer::Retry)
            continue;
        if (answer == platform::Answer::Abort) {
            throw OCErrorException(0, ScanString::format(platform::fromUtf8("  文件夹 %s 无法打开。").c_str(),
                                                         std::string(name).c_str()));
        }
        return false;
    }
}

bool ResourceStream::tryOpen(std::string_view name, uint32_t flags) {
    const char* mode = cMode(flags);
    // A read looks at the same folders several times; a write must see what it creates.
    std::optional<platform::FolderListingScope> listings;
    if (!writes(flags))
        listings.emplace();
    // The found files are tried in enumeration order and the first that opens is taken, so one
    // unreadable match does not end the search.
    if (name.find('*') != std::string_view::npos) {
        std::string_view folder = folderPart(name);
        for (const platform::FoundFile& f : platform::findFiles(name)) {
            if (f.isDirectory)
                continue;
            m_file = openHostFile(f.hostPath, mode);
            if (m_file) {
                ScanString path;
                if (!folder.empty()) {
                    path.append(folder);
                    path.append('\\');
                }
                path.append(f.name);
                m_resolvedName = path;
                return true;
            }
        }
        // Archives are searched by prefix: "cg\bg01.*" becomes "cg\bg01.", and the dot that
        // remains keeps "cg\bg012.png" from matching.
        return searchArchives(name.substr(0, name.find('*')), flags);
    }
    // A name that exists on the disk settles the matter: if it cannot be opened, the archives are
    // not tried. A write comes here even when the file is missing, and its folder is created first
    // if needed.
    if (platform::fileExists(name) || writes(flags)) {
        std::string_view folder = folderPart(name);
        if (!folder.empty() && !platform::isDirectory(folder))
            platform::createDirectories(folder);
        m_file = openHostFile(platform::hostPath(name), mode);
        if (m_file) {
            m_resolvedName = name;
            return true;
        }
        return false;
    }
    return searchArchives(name, flags);
}

// The current folder's archives come before the data folders, so a member there hides one of the
// same name on other media.
bool ResourceStream::searchArchives(std::string_view name, uint32_t flags) {
    if (findMember(HostFolder{"."}, name))
        return true;
    if (flags & OpenCurrentFolderOnly)
        return false;
    for (const ScanString& folder : g_dataFolders) {
        if (findMember(folder, name))
            return true;
    }
    return false;
}

// Builds the text that tells where a name was looked for, without opening anything. It repeats the
// order and the folder rule of searchArchives by hand, so a change there has to be made here too.
std::string describeSearch(std::string_view name, uint32_t flags) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(platform::hostPath(name), ec);
    std::string out = "looked for the file " + (ec ? platform::toUtf8(name) : file.lexically_normal().string());
    auto archivesOf = [&](const std::string& hostFolder, const std::string& shown) {
        out += "; in the archives of " + shown + ": ";
        const std::vector<std::string> archives = archivesIn(hostFolder);
        if (archives.empty())
            out += "none there";
        for (size_t i = 0; i < archives.size(); ++i)
            out += (i ? ", " : "") + std::filesystem::path(archives[i]).filename().string();
    };
    archivesOf(".", platform::hostCurrentDirectory());
    if (!(flags & OpenCurrentFolderOnly)) {
        for (const ScanString& folder : g_dataFolders) {
            if (std::optional<std::string> host = existingFolder(folder))
                archivesOf(*host, *host);
        }
    }
    return out;
}

// Closes even when the folder does not exist, so a failed search does not leave the previous
// resource open.
bool ResourceStream::findMember(std::string_view folder, std::string_view name) {
    close();
    std::optional<std::string> host = existingFolder(folder);
    return host && findMember(HostFolder{*host}, name);
}

// Takes the first match of the first archive that has one and opens it. With the cache off each
// index is scanned from the file; with it on the lookup runs on the index in memory, and the
// archive is often opened only after a match. An archive that cannot be read is passed over like
// one without a match.
bool ResourceStream::findMember(const HostFolder& folder, std::string_view name) {
    close();
    const std::string wanted = normaliseMemberName(name, platform::ansiCodePage());
    for (const std::string& archive : archivesIn(folder.path)) {
        FileHandle file;
        struct stat st{};
        if (!archivecache::enabled()) {
            file = openArchive(archive, st);
            if (!file)
                continue;
            ArchiveHeader header;
            std::optional<RawEntry> match;
            std::string matchName; // the scan's names live only as long as the scan
            scanMatches(file.get(), st, wanted, header, [&](const RawEntry& e) {
                match = e;
                matchName = e.name;
                // Answering false ends the scan at the first match, which is also the entry the
                // cached lookup gives.
                return false;
            });
            if (!match)
                continue;
            // The entry's name still refers to the scan's own storage, so it is pointed at the
            // copy before use.
            match->name = matchName;
            m_archivePath = archive;
            // release() hands the file to the stream, whose close() ends it, also when inflating
            // fails.
            return openMember(file.release(), static_cast<uint64_t>(st.st_size), header, *match);
        }
        std::shared_ptr<const ArchiveIndex> index = cachedIndex(archive, file, st);
        if (!index)
            continue;
        size_t i = index->findFirst(wanted);
        if (i == ArchiveIndex::npos)
            continue;
        // No file here means that the index came from the cache, so the archive itself is opened
        // only now.
        if (!file) {
            struct stat now{};
            file = openArchive(archive, now);
            if (!file)
                continue;
            if (!sameFile(now, st)) {
                // Replaced between the look at its name and the open: read what was opened.
                st = now;
                index = archivecache::get(archive, st, file.get());
                // The earlier entry number belongs to the old index and may name another member in
                // the new one, or none.
                i = index->findFirst(wanted);
                if (i == ArchiveIndex::npos)
                    continue;
            }
        }
        m_archivePath = archive;
        return openMember(file.release(), static_cast<uint64_t>(st.st_size), index->header(), index->raw(i));
    }
    return false;
}

// Takes ownership of the file and sets the stream up for one member. An uncompressed member is
// left in the archive and read on demand; a compressed one is inflated whole into the buffer at
// once, so that it can be positioned freely. Version 0 has no compression fields, so such members
// count as uncompressed and their stored size is their size.
bool ResourceStream::openMember(FILE* file, uint64_t fileSize, const ArchiveHeader& header, const RawEntry& e) {
    m_file = file;
    m_inArchive = true;
    m_entry.name = e.name;
    m_entry.offset = e.offset;
    m_entry.size = e.size;
    m_entry.compressed = header.version == 0 ? 0 : e.compressed;
    m_entry.storedSize = header.version == 0 ? e.size : e.storedSize;
    m_resolvedName = e.name;
    m_compressed = m_entry.compressed != 0;
    // With the data area at 500, a stored offset of 40 gives 540, whereas version 0 stores 540
    // itself.
    const uint64_t base = header.version == 0 ? e.offset : header.dataBase() + e.offset;
    m_memberBase = static_cast<int64_t>(base);
    // Cuts the member to what the file holds: 300 bytes claimed at 900 in a file of 1000 leave
    // 100. A base at or past the end gives 0, since the unsigned subtraction would wrap.
    m_available = base >= fileSize ? 0 : std::min<uint64_t>(e.size, fileSize - base);
    m_position = 0;
    if (!m_compressed) {
        m_seekPending = true;
        return true;
    }
    fseeko(m_file, static_cast<off_t>(base), SEEK_SET);
    try {
        // A member cannot inflate to more than its stored bytes allow: no larger buffer.
        uint64_t stored = base >= fileSize ? 0 : std::min<uint64_t>(m_entry.storedSize, fileSize - base);
        if (m_entry.size > maxInflatedSize(stored))
            throwInflateFailure();
        // A stream that ends before the recorded size leaves the rest of the member zeros
        // (resize fills with them); only a corrupt or over-long stream is refused.
        m_buffer.resize(m_entry.size);
        (void)inflateStream(m_file, m_entry.storedSize, m_buffer.data(), m_buffer.size());
    } catch (...) {
        // The flags and the file are already set at this point, so without this the stream would
        // count as open after the exception.
        close();
        throw;
    }
    // The archive file stays open until close(), but from here on all access goes to the buffer,
    // so the base becomes 0.
    m_memoryMode = true;
    m_memberBase = 0;
    m_available = m_buffer.size();
    return true;
}

bool ResourceStream::listMembers(std::string_view folder, std::string_view prefix, std::vector<ScanString>& list) {
    std::optional<std::string> host = existingFolder(folder);
    return host && listMembers(HostFolder{*host}, prefix, list);
}

// Unlike findMember this goes through every archive of the folder, so a name held by two archives
// is listed twice. With a cached index the archive is not opened at all, since names are all that
// is needed.
bool ResourceStream::listMembers(const HostFolder& folder, std::string_view prefix, std::vector<ScanString>& list) {
    const std::string wanted = normaliseMemberName(prefix, platform::ansiCodePage());
    const size_t before = list.size();
    std::vector<size_t> hits;
    for (const std::string& archive : archivesIn(folder.path)) {
        FileHandle file;
        struct stat st{};
        if (!archivecache::enabled()) {
            file = openArchive(archive, st);
            if (!file)
                continue;
            ArchiveHeader header;
            scanMatches(file.get(), st, wanted, header, [&](const RawEntry& e) {
                list.emplace_back(e.name);
                return true;
            });
            continue;
        }
        std::shared_ptr<const ArchiveIndex> index = cachedIndex(archive, file, st);
        if (!index)
            continue;
        index->findAll(wanted, hits);
        for (size_t i : hits)
            list.emplace_back(index->name(i));
    }
    return list.size() > before;
}

// Gives the bytes left from the current position. Seeking does not check its target, so a position
// before the start or past the end is caught here and gives 0 instead of wrapping. Members count
// against m_available and not the recorded size, which a truncated archive may not fill.
uint64_t ResourceStream::remaining() {
    if (m_position < 0)
        return 0;
    const auto at = static_cast<uint64_t>(m_position);
    if (m_memoryMode)
        return at < m_buffer.size() ? m_buffer.size() - at : 0;
    if (m_inArchive)
        return at < m_available ? m_available - at : 0;
    uint64_t total = size();
    return at < total ? total - at : 0;
}

void ResourceStream::noteShortRead(int64_t at) {
    // Only the first short read sets the place; later ones often just follow from it. The place
    // means something only while the flag is set.
    if (!m_shortRead)
        m_shortReadAt = at;
    m_shortRead = true;
}

// Delivers up to count bytes and returns how many there were. Running out raises nothing: it is
// noted with the position where the read began, and the caller goes by the return value.
size_t ResourceStream::read(void* destination, size_t count) {
    // Kept because count is cut below for archive members, and a comparison with the cut value
    // would miss the short read.
    const size_t asked = count;
    const int64_t start = m_position;
    if (m_memoryMode) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, remaining()));
        // With nothing left the position may lie outside the buffer, where even forming the
        // pointer is not allowed.
        if (n > 0)
            std::memcpy(destination, m_buffer.data() + m_position, n);
        m_position += static_cast<int64_t>(n);
        if (n < count)
            noteShortRead(start);
        return n;
    }
    if (!m_file) {
        if (count > 0)
            noteShortRead(start);
        return 0;
    }
    if (m_inArchive) {
        // Without this limit a read would run on into the bytes of the next member: at 90 of 100,
        // a request for 20 gets 10.
        count = static_cast<size_t>(std::min<uint64_t>(count, remaining()));
        // The file is placed only after an open or a seek; consecutive reads go on where the last
        // one stopped. When nothing is to be read the flag stays set for a later read.
        if (m_seekPending && count > 0) {
            fseeko(m_file, static_cast<off_t>(m_memberBase + m_position), SEEK_SET);
            m_seekPending = false;
        }
    }
    size_t n = count > 0 ? std::fread(destination, 1, count, m_file) : 0;
    m_position += static_cast<int64_t>(n);
    if (n < asked)
        noteShortRead(start);
    return n;
}

// Writes everything or raises. In memory the buffer grows as needed: 4 bytes written at 8 of a
// 10-byte buffer make it 12, and a gap left by seeking past the end is filled with zeros. A
// negative position or a closed stream writes nothing, which raises unless count is 0.
size_t ResourceStream::write(const void* source, size_t count) {
    size_t n = 0;
    if (m_memoryMode) {
        if (m_position >= 0) {
            const auto at = static_cast<size_t>(m_position);
            if (at + count > m_buffer.size())
                m_buffer.resize(at + count);
            if (count > 0)
                std::memcpy(m_buffer.data() + at, source, count);
            n = count;
        }
    } else if (m_file) {
        n = std::fwrite(source, 1, count, m_file);
    }
    m_position += static_cast<int64_t>(n);
    if (n != count)
        throw errorFromUtf8(0, "文件读取失败。");
    return n;
}

// Moves the position without checking it against the size. For a member in an archive only the
// number changes and the file follows at the next read, while a plain file is moved at once.
void ResourceStream::seek(int64_t offset, SeekOrigin origin) {
    if (m_memoryMode) {
        if (origin == SeekOrigin::Start)
            m_position = offset;
        return;
    }
    if (!m_file)
        return;
    if (m_inArchive) {
        switch (origin) {
        case SeekOrigin::Start:
            m_position = offset;
            break;
        case SeekOrigin::Current:
            m_position += offset;
            break;
        case SeekOrigin::End:
            // Counts back from the recorded size: offset 10 in a member of 100 bytes gives 90.
            m_position = static_cast<int64_t>(m_entry.size) - offset;
            break;
        }
        m_seekPending = true; // placed at member base + position when next read
        return;
    }
    int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    fseeko(m_file, static_cast<off_t>(offset), whence);
    // Asked of the file instead of being calculated, so a refused seek leaves the true position
    // here.
    m_position = ftello(m_file);
}

// Members and memory streams answer from their entry. A plain file is measured by going to its end
// and back, so its reading position is unchanged and remaining() can call this between reads.
uint32_t ResourceStream::size() {
    if (m_memoryMode || m_inArchive)
        return m_entry.size;
    if (!m_file)
        return 0;
    off_t here = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    off_t end = ftello(m_file);
    fseeko(m_file, here, SEEK_SET);
    return static_cast<uint32_t>(end);
}

ScanString ResourceStream::readAllAsText() {
    // size() is what the entry claims; a damaged archive may hold fewer bytes.
    std::string text(static_cast<size_t>(std::min<uint64_t>(size(), remaining())), '\0');
    // The request is already cut to what is left, so a truncated member gives a shorter text
    // without counting as a short read.
    size_t n = read(text.data(), text.size());
    text.resize(n);
    return ScanString(text);
}

// Reads a four-byte length and then that many bytes. A length of 50 with 20 bytes left gives a
// text of 20 and a short read noted at the position of the length field.
ScanString ResourceStream::readCountedString() {
    const int64_t start = m_position;
    uint32_t length = readU32();
    // Never allocate more than the stream can still deliver.
    const uint64_t available = remaining();
    // It has to be noted here, because the read below asks only for what is there and would not
    // notice.
    if (length > available)
        noteShortRead(start);
    std::string text(static_cast<size_t>(std::min<uint64_t>(length, available)), '\0');
    size_t n = read(text.data(), text.size());
    text.resize(n);
    return ScanString(text);
}

// The length counts bytes, not characters. An empty text is written as four zero bytes, which
// readCountedString turns back into an empty string.
void ResourceStream::writeCountedString(std::string_view text) {
    writeU32(static_cast<uint32_t>(text.size()));
    if (!text.empty())
        write(text.data(), text.size());
}

uint32_t ResourceStream::readU32() {
    // The zeros stand in for bytes the stream no longer has: if only 05 is left the result is 5,
    // and the short read is noted.
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    // Each byte is widened before the shift, since a high top byte moved up by 24 would not fit a
    // signed int.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Writes the lowest byte first, the order readU32 expects, and raises through write() when the
// bytes do not all go out.
void ResourceStream::writeU32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    write(b, 4);
}

} // namespace resource
