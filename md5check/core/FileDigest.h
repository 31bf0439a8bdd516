#pragma once
// The file page's digest: MD5 of a whole file, read in large blocks (never the whole file in
// memory), on whatever thread calls it.

#include "core/Md5Digest.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class FileDigestFailure {
    None,
    Open,      // the file could not be opened
    Locked,    // another program holds the file's write lock
    Read,      // a read failed
    Changed,   // the file was written to while it was read
    Cancelled, // the caller asked to stop
};

struct FileDigestResult {
    FileDigestFailure failure = FileDigestFailure::None;
    Md5Bytes digest{};
    std::string reason; // the system's text for the error, when there is one
    std::uint64_t bytesRead = 0;

    [[nodiscard]] bool ok() const { return failure == FileDigestFailure::None; }
};

struct FileDigestOptions {
    std::size_t blockSize = std::size_t(1) << 20;
    // Checked before every block.
    const std::atomic<bool>* cancel = nullptr;
    // Called after every block with the bytes read so far and the size at opening (0 when
    // the file has no size, as a pipe).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

[[nodiscard]] FileDigestResult digestFile(const std::string& path,
                                          const FileDigestOptions& options = {});

// A line for the command line and the log: "cannot open: No such file or directory".
[[nodiscard]] std::string failureText(const FileDigestResult& result);
