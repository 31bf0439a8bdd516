/*
 * Replaces player files through a temporary file and a rename, reads files back whole, and finds
 * the folder for user data. AtomicFile goes through open, write and commit in that order; its
 * state is the descriptor and the temporary name, and a failed write or commit ends in discard,
 * which clears both. replaceFile runs the sequence on a local writer, so an early return cleans up
 * through the destructor.
 */
#include "platform/DataFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// "save/a.dat" gives "save", "/a.dat" gives "/", and a bare name gives the current folder.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

int syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename itself has happened.
    return rc == EINVAL ? 0 : rc;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

int AtomicFile::open(const std::string& hostPath) {
    discard();
    std::error_code ec;
    // The error is dropped here because a folder that could not be made shows up as the failure of
    // the open below.
    std::filesystem::create_directories(parentOf(hostPath), ec);
    m_path = hostPath;
    // One writer per process and file at a time: the pid keeps two running copies of the
    // game from sharing a temporary file.
    std::string temporary = hostPath + ".tmp" + std::to_string(::getpid());
    m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return errno;
    // Recorded only once the open has succeeded, so discard never unlinks a file this writer did
    // not open.
    m_temporary = std::move(temporary);
    return 0;
}

int AtomicFile::write(const void* bytes, size_t size) {
    if (m_fd < 0)
        return EBADF;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close and unlink in discard can overwrite errno.
            const int rc = errno;
            discard();
            return rc;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int AtomicFile::commit(FolderSync folder) {
    if (m_fd < 0)
        return EBADF;
    // The data must reach the disk before the rename; otherwise a power loss could leave the new
    // name on a file with missing contents.
    int rc = ::fsync(m_fd) == 0 ? 0 : errno;
    if (::close(m_fd) != 0 && rc == 0)
        rc = errno;
    m_fd = -1;
    if (rc == 0 && ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        discard();
        return rc;
    }
    // The temporary name is gone after the rename, and clearing it leaves the destructor nothing
    // to unlink.
    m_temporary.clear();
    return folder == FolderSync::Now ? syncFolder(parentOf(m_path)) : 0;
}

int replaceFile(const std::string& hostPath, const void* bytes, size_t size) {
    AtomicFile file;
    if (int rc = file.open(hostPath))
        return rc;
    if (int rc = file.write(bytes, size))
        return rc;
    return file.commit();
}

bool readWholeFile(const std::string& hostPath, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const size_t want = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), maxBytes);
    bytes.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank after fstat ends the loop early; this drops the zero bytes left at the
    // tail.
    bytes.resize(got);
    return true;
}

bool folderWritable(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(hostPath.c_str(), W_OK | X_OK) == 0;
}

std::string userDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            h = pw->pw_dir;
    }
    return h.empty() ? std::string() : h + "/.local/share";
}

} // namespace platform
