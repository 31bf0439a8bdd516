// vntool res: resolve names and list candidates exactly as the engine does.
//
//   vntool res resolve NAME        how a read open of NAME resolves, with the MD5 of its bytes
//                                  and the archive that served a member (its path on disk,
//                                  relative to the game folder when it lies there; empty for
//                                  a plain file)
//   vntool res candidates PATTERN  the candidate list of a pattern, one path per line
//
// Options of both: --data-path TEXT (game.ini DataPath for the optical-media data folders),
// --mounts FILE (the mount table to read them from, default /proc/self/mounts),
// --data-folder DIR (one more data folder, after those of the media; may repeat).
#include "Command.h"

#include "base/OCException.h"
#include "platform/CodePage.h"
#include "resource/ResourceLookup.h"
#include "resource/ResourceStream.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vntool {

namespace {

// MD5 (RFC 1321) of a byte stream.
class Md5 {
public:
    void update(const uint8_t* data, size_t size) {
        m_length += size;
        while (size > 0) {
            size_t n = std::min(size, sizeof m_block - m_used);
            std::memcpy(m_block + m_used, data, n);
            m_used += n;
            data += n;
            size -= n;
            if (m_used == sizeof m_block) {
                compress(m_block);
                m_used = 0;
            }
        }
    }

    std::string hexDigest() {
        const uint64_t bits = m_length * 8;
        const uint8_t one = 0x80, zero = 0;
        update(&one, 1);
        while (m_used != 56)
            update(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<uint8_t>(bits >> (8 * i));
        update(length, 8);
        std::string hex;
        for (uint32_t word : m_state) {
            for (int i = 0; i < 4; ++i) {
                char byte[3];
                std::snprintf(byte, sizeof byte, "%02x", (word >> (8 * i)) & 0xFF);
                hex += byte;
            }
        }
        return hex;
    }

private:
    static const std::array<uint32_t, 64>& sineTable() {
        static const std::array<uint32_t, 64> table = [] {
            std::array<uint32_t, 64> t{};
            for (size_t i = 0; i < t.size(); ++i)
                t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
            return t;
        }();
        return table;
    }

    void compress(const uint8_t* p) {
        static constexpr int Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
        const auto& k = sineTable();
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<uint32_t>(p[4 * i]) | static_cast<uint32_t>(p[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(p[4 * i + 2]) << 16 | static_cast<uint32_t>(p[4 * i + 3]) << 24;
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            switch (i / 16) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
            }
            f += a + k[i] + m[g];
            int s = Shift[i / 16][i % 4];
            a = d;
            d = c;
            c = b;
            b += (f << s) | (f >> (32 - s));
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint8_t m_block[64] = {};
    size_t m_used = 0;
    uint64_t m_length = 0;
};

constexpr const char* kUsage = "usage: vntool res resolve NAME\n"
                               "       vntool res candidates PATTERN\n"
                               "options: --data-path TEXT  --mounts FILE  --data-folder DIR (repeatable)\n";

int usageRes() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Fills the data-folder list as start-up does and answers the one remaining word.
bool prepare(const std::vector<std::string>& args, std::string& word) {
    std::string dataPath;
    std::string mounts = "/proc/self/mounts";
    std::vector<std::string> extra;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data-path" && i + 1 < args.size())
            dataPath = args[++i];
        else if (a == "--mounts" && i + 1 < args.size())
            mounts = args[++i];
        else if (a == "--data-folder" && i + 1 < args.size())
            extra.push_back(args[++i]);
        else if (word.empty())
            word = a;
        else
            return false;
    }
    if (word.empty())
        return false;
    word = platform::fromUtf8(word);
    resource::clearDataFolders();
    resource::addOpticalDataFolders(platform::fromUtf8(dataPath), mounts);
    for (const std::string& folder : extra)
        resource::addDataFolder(platform::fromUtf8(folder));
    // The engine asks the player about missing files only while it starts.
    resource::setMissingFilePrompt(false);
    return true;
}

int resResolve(const std::string& name) {
    resource::ResourceStream stream;
    if (!stream.open(name, resource::OpenRead)) {
        std::fprintf(stderr, "vntool: nothing opens %s\n", displayName(name).c_str());
        return 1;
    }
    const uint32_t size = stream.size();
    Md5 md5;
    std::vector<uint8_t> buffer(1 << 16);
    while (size_t n = stream.read(buffer.data(), buffer.size()))
        md5.update(buffer.data(), n);
    std::string archive = stream.archivePath();
    if (archive.starts_with("./"))
        archive.erase(0, 2);
    std::printf("resolved\t%s\tarchive\t%d\tcompressed\t%d\tsize\t%u\tmd5\t%s\tpak\t%s\n",
                displayName(stream.resolvedName()).c_str(), stream.inArchive() ? 1 : 0, stream.compressed() ? 1 : 0,
                size, md5.hexDigest().c_str(), archive.c_str());
    return 0;
}

int resCandidates(const std::string& pattern) {
    std::vector<ScanString> list;
    if (!resource::listCandidates(pattern, list)) {
        std::fprintf(stderr, "vntool: no candidates for %s\n", displayName(pattern).c_str());
        return 1;
    }
    for (const ScanString& path : list)
        std::printf("%s\n", displayName(path).c_str());
    return 0;
}

int runRes(const CommonOptions&, const std::vector<std::string>& args) {
    if (args.empty())
        return usageRes();
    std::string word;
    if (!prepare(std::vector<std::string>(args.begin() + 1, args.end()), word))
        return usageRes();
    try {
        if (args[0] == "resolve")
            return resResolve(word);
        if (args[0] == "candidates")
            return resCandidates(word);
    } catch (const OCErrorException& e) {
        std::fprintf(stderr, "vntool: %s\n", platform::toUtf8(e.message()).c_str());
        return 1;
    }
    return usageRes();
}

const Registration registration{"res", "resources: resolve a name, list the candidates of a pattern", kUsage,
                                runRes};

} // namespace

} // namespace vntool
