/*
 * Expands a sound name pattern into full candidate names, taking matching disk files first and
 * archive members only when the disk gave none. Results are appended, so success is judged by
 * growth over the starting size and not by the list being non-empty.
 */
#include "sound/Candidates.h"

#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "resource/ResourceStream.h"

namespace sound {

namespace {
// Up to and including the last backslash (double-byte aware), or empty.
std::string_view folderPrefix(std::string_view name) {
    size_t end = 0;
    for (size_t i = 0; i < name.size();) {
        // Steps by whole characters, because the second byte of a double-byte character can have
        // the value of a backslash.
        size_t n = platform::charLength(name, i);
        if (n == 1 && name[i] == '\\')
            end = i + 1;
        i += n;
    }
    return name.substr(0, end);
}
} // namespace

bool listCandidates(std::string_view pattern, std::vector<ScanString>& list) {
    const size_t before = list.size();
    std::string_view folder = folderPrefix(pattern);
    for (const platform::FoundFile& found : platform::findFiles(pattern)) {
        if (found.isDirectory)
            continue;
        ScanString path(folder);
        path.append(found.name);
        list.push_back(std::move(path));
    }
    if (list.size() > before)
        return true;
    // For "se\step*.ogg" the prefix is "se\step", so the part after the star does not restrict
    // archive members. Without a star, find gives npos and the whole pattern is the prefix.
    std::string_view prefix = pattern.substr(0, pattern.find('*'));
    if (resource::ResourceStream::listMembers(platform::currentDirectory(), prefix, list) && list.size() > before)
        return true;
    for (const ScanString& dataFolder : resource::dataFolders()) {
        if (resource::ResourceStream::listMembers(dataFolder.view(), prefix, list) && list.size() > before)
            return true;
    }
    return list.size() > before;
}

} // namespace sound
