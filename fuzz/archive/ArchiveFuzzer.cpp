// Every input is the one archive of a private folder. It is listed and searched with the
// index cache on and off, which must agree entry for entry; every member found is read to its
// end. Inflation failures are the expected answer to damaged input; anything else that
// escapes, any read outside a buffer and any disagreement is a finding.
#include "base/OCException.h"
#include "platform/CodePage.h"
#include "resource/ArchiveIndex.h"
#include "resource/ResourceStream.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace resource;

// The private folder, made once; never freed, so that the exit handler can still remove it.
const std::string& folder() {
    static const std::string* path = [] {
        auto* p = new std::string((std::filesystem::temp_directory_path() / "vn-fuzz-archive-XXXXXX").string());
        if (!::mkdtemp(p->data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(*path); });
        return p;
    }();
    return *path;
}

struct Listing {
    bool raised = false;
    std::vector<std::string> names;
};

Listing list(std::string_view prefix) {
    Listing l;
    std::vector<ScanString> found;
    try {
        ResourceStream::listMembers(HostFolder{folder()}, prefix, found);
    } catch (const OCErrorException&) {
        l.raised = true;
    }
    for (const ScanString& n : found)
        l.names.push_back(n.str());
    return l;
}

struct Opened {
    bool raised = false;
    bool found = false;
    std::string resolved;
    std::string bytes;
};

Opened open(std::string_view name) {
    Opened o;
    ResourceStream s;
    try {
        o.found = s.findMember(HostFolder{folder()}, name);
        if (o.found) {
            o.resolved = s.resolvedName().str();
            o.bytes = s.readAllAsText().str();
            s.seek(0, SeekOrigin::End);
            char rest[64];
            while (size_t n = s.read(rest, sizeof rest))
                o.bytes.append(rest, n);
        }
    } catch (const OCErrorException&) {
        o.raised = true;
    }
    return o;
}

void agree(bool same) {
    if (!same)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setAnsiCodePage(size % 2 ? 932 : 936);
    const std::string path = folder() + "/a.pak";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    archivecache::setEnabled(false);
    const Listing linear = list("");
    archivecache::setEnabled(true);
    archivecache::clear();
    const Listing cached = list("");
    agree(linear.raised == cached.raised && linear.names == cached.names);

    // Names taken from the index, whole and cut, as exact names and as prefixes.
    std::vector<std::string> probes = {"", "cg\\", "x"};
    for (size_t i = 0; i < cached.names.size() && i < 8; ++i) {
        probes.push_back(cached.names[i]);
        probes.push_back(cached.names[i].substr(0, cached.names[i].size() / 2));
    }
    for (const std::string& probe : probes) {
        archivecache::setEnabled(false);
        const Opened a = open(probe);
        archivecache::setEnabled(true);
        const Opened b = open(probe);
        agree(a.raised == b.raised && a.found == b.found && a.resolved == b.resolved && a.bytes == b.bytes);
        const Listing l = list(probe);
        agree(l.raised || l.names.empty() == !b.found || b.raised);
    }
    return 0;
}
