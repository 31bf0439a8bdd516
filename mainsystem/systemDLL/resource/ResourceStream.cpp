#include "resource/ResourceStream.h"

#include "frame/OCException.h"
#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace resource {

namespace {

std::atomic<bool> g_missingFilePrompt{true};
std::vector<ScanString> g_dataFolders;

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
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        size_t n = platform::charLength(name, i);
        if (n == 1 && name[i] == '\\')
            last = i;
        i += n;
    }
    return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}

} // namespace

bool missingFilePrompt() { return g_missingFilePrompt.load(); }
void setMissingFilePrompt(bool on) { g_missingFilePrompt.store(on); }

void addDataFolder(std::string_view folder) { g_dataFolders.emplace_back(folder); }
const std::vector<ScanString>& dataFolders() { return g_dataFolders; }
void clearDataFolders() { g_dataFolders.clear(); }

ResourceStream::ResourceStream() = default;

ResourceStream::~ResourceStream() { close(); }

bool ResourceStream::isOpen() const { return m_file != nullptr || m_memoryMode; }

void ResourceStream::close() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_memoryMode = false;
    m_inArchive = false;
    m_compressed = false;
    m_position = 0;
    m_memberBase = 0;
}

void ResourceStream::openMemory(std::vector<uint8_t> bytes, std::string_view resolvedName) {
    close();
    m_buffer = std::move(bytes);
    m_memoryMode = true;
    m_entry = ArchiveEntry{};
    m_entry.size = static_cast<uint32_t>(m_buffer.size());
    m_resolvedName = resolvedName;
}

bool ResourceStream::open(std::string_view name, uint32_t flags) {
    close();
    m_requestedName = name;
    for (;;) {
        if (tryOpen(name, flags)) {
            m_position = 0;
            return true;
        }
        if (!missingFilePrompt() && !writes(flags))
            return false;
        ScanString text = ScanString::format(platform::fromUtf8("  文件夹 %s 打开失败。").c_str(),
                                             std::string(name).c_str());
        platform::Answer answer =
            platform::messageBox(text, platform::fromUtf8("文件夹出错"),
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
    if (name.find('*') != std::string_view::npos) {
        std::string_view folder = folderPart(name);
        for (const platform::FoundFile& f : platform::findFiles(name)) {
            if (f.isDirectory)
                continue;
            ScanString path;
            if (!folder.empty()) {
                path.append(folder);
                path.append('\\');
            }
            path.append(f.name);
            m_file = std::fopen(platform::hostPath(path).c_str(), mode);
            if (m_file) {
                m_resolvedName = path;
                return true;
            }
        }
        return searchArchives(name.substr(0, name.find('*')), flags);
    }
    if (platform::fileExists(name) || writes(flags)) {
        std::string_view folder = folderPart(name);
        if (!folder.empty() && !platform::isDirectory(folder))
            platform::createDirectories(folder);
        m_file = std::fopen(platform::hostPath(name).c_str(), mode);
        if (m_file) {
            m_resolvedName = name;
            return true;
        }
        return false;
    }
    return searchArchives(name, flags);
}

bool ResourceStream::searchArchives(std::string_view name, uint32_t flags) {
    if (findMember(platform::currentDirectory(), name))
        return true;
    if (flags & OpenCurrentFolderOnly)
        return false;
    for (const ScanString& folder : g_dataFolders) {
        if (findMember(folder, name))
            return true;
    }
    return false;
}

bool ResourceStream::findMember(std::string_view, std::string_view) {
    // Archive reading arrives with the package-archive work.
    return false;
}

bool ResourceStream::listMembers(std::string_view, std::string_view, std::vector<ScanString>&) {
    return false;
}

size_t ResourceStream::read(void* destination, size_t count) {
    if (m_memoryMode) {
        size_t available = m_position < static_cast<int64_t>(m_buffer.size())
                               ? m_buffer.size() - static_cast<size_t>(m_position)
                               : 0;
        size_t n = std::min(count, available);
        if (n > 0)
            std::memcpy(destination, m_buffer.data() + m_position, n);
        m_position += static_cast<int64_t>(n);
        return n;
    }
    if (!m_file)
        return 0;
    size_t n = std::fread(destination, 1, count, m_file);
    m_position += static_cast<int64_t>(n);
    return n;
}

size_t ResourceStream::write(const void* source, size_t count) {
    size_t n = 0;
    if (m_memoryMode) {
        if (m_position + static_cast<int64_t>(count) > static_cast<int64_t>(m_buffer.size()))
            m_buffer.resize(static_cast<size_t>(m_position) + count);
        std::memcpy(m_buffer.data() + m_position, source, count);
        n = count;
    } else if (m_file) {
        n = std::fwrite(source, 1, count, m_file);
    }
    m_position += static_cast<int64_t>(n);
    if (n != count)
        throw errorFromUtf8(0, "文件读取失败。");
    return n;
}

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
            m_position = static_cast<int64_t>(m_entry.size) - offset;
            break;
        }
        fseeko(m_file, static_cast<off_t>(m_memberBase + m_position), SEEK_SET);
        return;
    }
    int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    fseeko(m_file, static_cast<off_t>(offset), whence);
    m_position = ftello(m_file);
}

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
    std::string text(size(), '\0');
    size_t n = read(text.data(), text.size());
    text.resize(n);
    return ScanString(text);
}

ScanString ResourceStream::readCountedString() {
    uint32_t length = readU32();
    // Never allocate more than the stream can still deliver.
    uint32_t total = size();
    int64_t left = static_cast<int64_t>(total) - m_position;
    if (left < 0)
        left = 0;
    std::string text(std::min<int64_t>(length, left), '\0');
    size_t n = read(text.data(), text.size());
    text.resize(n);
    return ScanString(text);
}

void ResourceStream::writeCountedString(std::string_view text) {
    writeU32(static_cast<uint32_t>(text.size()));
    if (!text.empty())
        write(text.data(), text.size());
}

uint32_t ResourceStream::readU32() {
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void ResourceStream::writeU32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    write(b, 4);
}

} // namespace resource
