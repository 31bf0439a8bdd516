#pragma once
// The engine's one file stream. Opening a name looks for a plain file first and then for a
// member of the game's package archives; a member is then read as if it were a file.
// A stream is in one of three modes: a plain file, an archive member read from the archive
// file, or memory (a compressed member inflated at open, or bytes handed to openMemory).
#include "base/ScanString.h"
#include "resource/ArchiveFormat.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resource {

// Open flags: bits 0-1 select the mode, bit 3 keeps the archive search in the current folder.
enum OpenFlags : uint32_t {
    OpenRead = 0,             // "rb"
    OpenWrite = 1,            // "w+b": create or truncate
    OpenAppend = 2,           // "a+b"
    OpenModeMask = 3,
    OpenCurrentFolderOnly = 8 // do not search the data-folder list
};

enum class SeekOrigin { Start, Current, End };

// A folder given by its path on the host (UTF-8, "/"): the current folder is searched this
// way, so that a folder name the code page cannot spell is still found.
struct HostFolder {
    std::string path;
};

struct ArchiveEntry {
    ScanString name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t compressed = 0;
    uint32_t storedSize = 0;
};

class ResourceStream {
public:
    ResourceStream();
    ~ResourceStream();
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;

    // A name with "*" opens the first file the disk enumerates for it (folders skipped); any
    // other name opens when it exists on disk, or always in write and append mode (missing
    // folders are created). Otherwise the archives of the current folder and then, unless
    // OpenCurrentFolderOnly, of each data folder are searched (a wildcard name by its text up
    // to the first "*"). When nothing opens while the missing-file prompt is on, or when
    // writing, the player is asked "  文件夹 %s 打开失败。": Retry repeats, Ignore fails,
    // Abort raises OCErrorException "  文件夹 %s 无法打开。". A name ends at a NUL byte.
    [[nodiscard]] bool open(std::string_view name, uint32_t flags = OpenRead);
    // Memory mode over the given bytes (the stream owns them).
    void openMemory(std::vector<uint8_t> bytes, std::string_view resolvedName = {});
    void close();
    bool isOpen() const;

    // Reads of a member stop at its end (memory mode: at the end of the buffer).
    size_t read(void* destination, size_t count);
    // Whether a read since the stream was opened delivered fewer bytes than asked for
    // (a record cut off by the end of its file).
    bool shortRead() const { return m_shortRead; }
    // Where the first such read began (for a counted string whose count is larger than the
    // rest of the stream: its count word); the position while no read came up short.
    int64_t shortReadAt() const { return m_shortRead ? m_shortReadAt : m_position; }
    // A short write raises OCErrorException "文件读取失败。".
    size_t write(const void* source, size_t count);
    void seek(int64_t offset, SeekOrigin origin);
    int64_t position() const { return m_position; }
    uint32_t size();

    // size() bytes from the current position.
    ScanString readAllAsText();
    // A 32-bit little-endian byte count, then the bytes.
    ScanString readCountedString();
    void writeCountedString(std::string_view text);
    // 32-bit little-endian integers, the form every engine file stores numbers in.
    uint32_t readU32();
    void writeU32(uint32_t value);

    const ScanString& requestedName() const { return m_requestedName; }
    const ScanString& resolvedName() const { return m_resolvedName; }
    bool inArchive() const { return m_inArchive; }
    bool compressed() const { return m_compressed; }
    bool memoryMode() const { return m_memoryMode; }
    const ArchiveEntry& entry() const { return m_entry; }
    // The host path of the archive that served the open member; empty for a plain file and
    // for openMemory.
    const std::string& archivePath() const { return m_archivePath; }

    // Looks for a member whose name begins with `name` in the archives (*.pak) of `folder`
    // and, on success, leaves the stream open on it. Archives are tried in the locale's name
    // order (platform::localeNameCompare) and the first entry in index order that matches
    // wins; doubled backslashes in `name` count as one. A compressed member is inflated into
    // memory here; when its stream ends before the recorded size, the rest of the member
    // reads as zeros. An index that does not inflate to its size, or a member stream that is
    // corrupt, cut off or longer than the recorded size, raises OCErrorException
    // "数据包解压失败。".
    bool findMember(std::string_view folder, std::string_view name);
    bool findMember(const HostFolder& folder, std::string_view name);
    // Appends the names of all members of all archives of `folder` that begin with prefix,
    // archives in the same order as findMember and entries in index order.
    static bool listMembers(std::string_view folder, std::string_view prefix,
                            std::vector<ScanString>& list);
    static bool listMembers(const HostFolder& folder, std::string_view prefix,
                            std::vector<ScanString>& list);

private:
    bool tryOpen(std::string_view name, uint32_t flags);
    bool searchArchives(std::string_view name, uint32_t flags);
    bool openMember(FILE* file, uint64_t fileSize, const ArchiveHeader& header, const RawEntry& entry);
    // Bytes a read can still deliver from the position.
    uint64_t remaining();
    void noteShortRead(int64_t at);

    FILE* m_file = nullptr;
    ScanString m_requestedName;
    ScanString m_resolvedName;
    bool m_compressed = false;
    int64_t m_position = 0;
    bool m_inArchive = false;
    ArchiveEntry m_entry;
    int64_t m_memberBase = 0;
    uint64_t m_available = 0; // bytes of an uncompressed member the archive file really holds
    bool m_seekPending = false; // the archive handle is placed at member base + position at the next read
    bool m_memoryMode = false;
    bool m_shortRead = false;
    int64_t m_shortReadAt = 0;
    std::vector<uint8_t> m_buffer;
    std::string m_archivePath;
};

// Where open(name, flags) looks, for a player's message (UTF-8): the file's full path, then
// each folder whose archives are searched, with the archives found there.
std::string describeSearch(std::string_view name, uint32_t flags = OpenRead);

// The missing-file prompt: on at process start, switched off once game.ini has been read.
bool missingFilePrompt();
void setMissingFilePrompt(bool on);

// The data-folder list: extra folders searched after the current one (filled at start-up).
void addDataFolder(std::string_view folder);
const std::vector<ScanString>& dataFolders();
void clearDataFolders(); // for tests

// The existence test of archive and data folders: one trailing backslash is dropped and the
// rest must be an existing folder (a drive-letter path names none here). Answers its host path.
std::optional<std::string> existingFolder(std::string_view folder);

} // namespace resource
