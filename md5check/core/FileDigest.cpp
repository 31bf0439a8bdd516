#include "core/FileDigest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string errorText(int error) {
    char buffer[256];
    // GNU strerror_r: the text may or may not be placed in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

FileDigestResult failed(FileDigestFailure failure, int error) {
    FileDigestResult result;
    result.failure = failure;
    if (error != 0) {
        result.reason = errorText(error);
    }
    return result;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A pipe or device may have nothing to read for a long time: wait in short steps, so that a
// cancel request is seen even then. Returns false when the wait was cancelled.
bool waitReadable(int fd, const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true; // readable, hung up, or an error that read will report
        }
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

FileDigestResult digestFile(const std::string& path, const FileDigestOptions& options) {
    // O_NONBLOCK only for the open: a FIFO without a writer must not hang it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return failed(FileDigestFailure::Open, errno);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        return failed(FileDigestFailure::Open, errno);
    }
    // Linux has no share modes, so "deny writing to others" is done in the two ways it
    // allows: a shared lock keeps out writers that take the file's lock (and fails while one
    // holds it), and the size and modification time, compared before and after, catch the
    // writers that take no lock.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) < 0 && errno == EWOULDBLOCK) {
        return failed(FileDigestFailure::Locked, 0);
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) < 0) {
        return failed(FileDigestFailure::Open, errno);
    }
    const bool regular = S_ISREG(before.st_mode);
    const std::uint64_t total = regular ? static_cast<std::uint64_t>(before.st_size) : 0;
    if (regular) {
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return failed(FileDigestFailure::Read, ENOMEM);
    }
    std::vector<unsigned char> block(options.blockSize > 0 ? options.blockSize : 1);
    std::uint64_t done = 0;
    for (;;) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            return failed(FileDigestFailure::Cancelled, 0);
        }
        if (!regular && !waitReadable(fd.get(), options.cancel)) {
            return failed(FileDigestFailure::Cancelled, 0);
        }
        const ssize_t n = ::read(fd.get(), block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileDigestResult result = failed(FileDigestFailure::Read, errno);
            result.bytesRead = done;
            return result;
        }
        if (n == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
        if (options.progress) {
            options.progress(done, total);
        }
    }

    if (regular) {
        struct stat after {};
        if (::fstat(fd.get(), &after) < 0 || !sameFile(before, after) || done != total) {
            FileDigestResult result = failed(FileDigestFailure::Changed, 0);
            result.bytesRead = done;
            return result;
        }
    }
    FileDigestResult result;
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), result.digest.data(), &length);
    result.bytesRead = done;
    return result;
}

std::string failureText(const FileDigestResult& result) {
    std::string text;
    switch (result.failure) {
    case FileDigestFailure::None:
        return "ok";
    case FileDigestFailure::Open:
        text = "cannot open";
        break;
    case FileDigestFailure::Locked:
        return "locked for writing by another program";
    case FileDigestFailure::Read:
        text = "read error";
        break;
    case FileDigestFailure::Changed:
        return "the file changed while it was read";
    case FileDigestFailure::Cancelled:
        return "cancelled";
    }
    if (!result.reason.empty()) {
        text += ": " + result.reason;
    }
    return text;
}
