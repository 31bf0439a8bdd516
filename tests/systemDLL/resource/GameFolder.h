#pragma once
// Test helpers: a throw-away game folder that is the current directory while it lives, and
// archives built at test time by our own writer.
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "resource/ArchiveIndex.h"
#include "resource/ArchiveWriter.h"
#include "resource/ResourceStream.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

inline std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct Member {
    std::string name; // code-page bytes
    std::string data;
    bool compress = false;
};

inline std::vector<uint8_t> makeArchive(uint32_t version, const std::vector<Member>& members) {
    resource::ArchiveWriter writer(version);
    for (const Member& m : members)
        writer.add(m.name, bytesOf(m.data), m.compress);
    return writer.finishToBytes();
}

// A fresh folder under the temporary directory, made the current directory; the previous
// one is restored and the folder removed at the end. Resets the engine's global file state.
class GameFolder {
public:
    GameFolder() {
        m_previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "vn-game-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        fs::current_path(m_path);
        resource::clearDataFolders();
        resource::archivecache::clear();
        resource::setMissingFilePrompt(false);
        platform::setAnsiCodePage(936);
    }
    ~GameFolder() {
        std::error_code ec;
        fs::current_path(m_previous, ec);
        fs::remove_all(m_path, ec);
        resource::clearDataFolders();
        resource::archivecache::clear();
        resource::archivecache::setEnabled(true);
        resource::setMissingFilePrompt(true);
        platform::setAnsiCodePage(936);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const fs::path& path() const { return m_path; }

    // rel: a host path below the folder ("/" separators, UTF-8).
    void write(const std::string& rel, std::string_view bytes) const {
        fs::path p = m_path / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(m_path / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_previous;
    fs::path m_path;
};

// Answers message boxes from a queue (Ignore when it runs dry) and keeps what was asked.
class MessageBoxScript {
public:
    explicit MessageBoxScript(std::deque<platform::Answer> answers = {}) : m_answers(std::move(answers)) {
        m_previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
            asked.push_back(r);
            if (m_answers.empty())
                return platform::Answer::Ignore;
            platform::Answer a = m_answers.front();
            m_answers.pop_front();
            return a;
        });
    }
    ~MessageBoxScript() { platform::setMessageBoxHandler(m_previous); }
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    std::vector<platform::MessageBoxRequest> asked;

private:
    std::deque<platform::Answer> m_answers;
    platform::MessageBoxHandler m_previous;
};

// Everything a read returns, to the end.
inline std::string readAll(resource::ResourceStream& s) {
    std::string out;
    char buffer[4096];
    while (size_t n = s.read(buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

} // namespace testing_support
