#pragma once
// Files the engine keeps for the player (saved games, system data): read whole, and
// replaced atomically so that a crash or a full disk never leaves a half-written file.
// Paths are host paths (UTF-8, "/").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces the file at hostPath: the bytes go to a temporary file beside it, which is
// flushed to the disk (fsync) and renamed over the old file; the folder is flushed after
// the rename so that the new name survives a power loss. Missing folders are created.
// Answers 0, or the errno of the step that failed; on failure the old file is untouched
// and the temporary file removed.
[[nodiscard]] int replaceFile(const std::string& hostPath, const void* bytes, size_t size);

// The steps of replaceFile one by one, for callers that write in pieces:
//   AtomicFile f; f.open(path); f.write(...); f.commit();   // nothing replaced until commit
// A writer destroyed without commit removes its temporary file.
// Whether a commit flushes the folder too (Later: the caller renames several files and
// flushes the folder once, with syncFolder, after the last).
enum class FolderSync { Now, Later };

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    [[nodiscard]] int open(const std::string& hostPath);
    [[nodiscard]] int write(const void* bytes, size_t size);
    [[nodiscard]] int commit(FolderSync folder = FolderSync::Now);
    const std::string& temporaryPath() const { return m_temporary; }

private:
    void discard();

    int m_fd = -1;
    std::string m_path;
    std::string m_temporary;
};

// Flushes the folder's entries (the renames into it) to the disk; 0 or the errno.
[[nodiscard]] int syncFolder(const std::string& hostPath);

// The whole file, up to maxBytes (a longer file reads as its first maxBytes). False when
// it cannot be opened or read.
bool readWholeFile(const std::string& hostPath, std::vector<uint8_t>& bytes,
                   size_t maxBytes = size_t(64) << 20);

// Whether files can be created in the folder (an existing folder the process may write).
bool folderWritable(const std::string& hostPath);

// Where per-user data lives: $XDG_DATA_HOME, or ~/.local/share when it is unset or not
// absolute. Empty when neither is known.
std::string userDataHome();

} // namespace platform
