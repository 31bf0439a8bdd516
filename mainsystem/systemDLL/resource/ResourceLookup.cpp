/*
 * Forms stream names by joining a folder and a bare name without adding a separator, so folder
 * values must already end in one, as folderValue ensures. The lookups then try such names on the
 * disk first and fall back to archives or the data folders. The optical functions append to that
 * same data-folder list, so they must run before anything on the media can be found.
 */
#include "resource/ResourceLookup.h"

#include "platform/CodePage.h"
#include "platform/FileLookup.h"

namespace resource {

namespace {

bool endsWithBackslash(std::string_view text) {
    return !text.empty() && text.back() == '\\' && platform::lastSeparator(text) == text.size() - 1;
}

ScanString concat(std::initializer_list<std::string_view> parts) {
    ScanString out;
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

} // namespace

ScanString folderValue(std::string_view value) {
    ScanString out(value);
    if (!value.empty() && !endsWithBackslash(value))
        out.append('\\');
    return out;
}

ScanString compose(std::string_view folder, std::string_view name) {
    return concat({folder, name, ExtensionWildcard});
}

ScanString composeExtra(std::string_view folder, std::string_view name) {
    return concat({folder, name, "_a", ExtensionWildcard});
}

ScanString composeMedia(std::string_view folder, std::string_view name) {
    size_t separator = platform::lastSeparator(name);
    std::string_view last = separator == std::string_view::npos ? name : name.substr(separator + 1);
    // Only the last component counts: "v1.0\hit" still gets the wildcard, while "hit.ogg" is left
    // as it is.
    if (last.find('.') != std::string_view::npos)
        return concat({folder, name});
    return compose(folder, name);
}

bool openPicture(ResourceStream& stream, std::string_view folder, std::string_view name, bool extraCg,
                 uint32_t flags) {
    if (extraCg && stream.open(composeExtra(folder, name), flags))
        return true;
    return stream.open(compose(folder, name), flags);
}

bool listCandidates(std::string_view pattern, std::vector<ScanString>& list) {
    platform::FolderListingScope listings;
    const size_t before = list.size();
    size_t separator = platform::lastSeparator(pattern);
    std::string_view folder = separator == std::string_view::npos ? std::string_view() : pattern.substr(0, separator);
    for (const platform::FoundFile& f : platform::findFiles(pattern)) {
        if (f.isDirectory)
            continue;
        list.push_back(folder.empty() ? ScanString(f.name) : concat({folder, "\\", f.name}));
    }
    // The caller's list may already hold entries, so success is judged by growth and not by the
    // list being non-empty.
    if (list.size() > before)
        return true;
    // For "voice\a*.ogg" the prefix is "voice\a": what follows the star does not filter archive
    // members. A pattern without a star is used whole.
    std::string_view prefix = pattern.substr(0, pattern.find('*'));
    if (ResourceStream::listMembers(HostFolder{"."}, prefix, list))
        return true;
    for (const ScanString& dataFolder : dataFolders()) {
        if (ResourceStream::listMembers(dataFolder, prefix, list))
            return true;
    }
    return false;
}

std::optional<ScanString> resolveOnDataFolders(std::string_view name) {
    if (platform::fileExists(name))
        return ScanString(name);
    for (const ScanString& dataFolder : dataFolders()) {
        std::string_view folder = dataFolder;
        if (endsWithBackslash(folder))
            folder.remove_suffix(1);
        // An empty entry has to be skipped here, since joining it would give "\" + name, a path
        // from the root.
        if (!existingFolder(dataFolder))
            continue;
        ScanString path = concat({folder, "\\", name});
        if (platform::fileExists(path))
            return path;
    }
    return std::nullopt;
}

std::vector<ScanString> opticalDataFolders(std::string_view dataPath, const std::string& mountTable) {
    std::vector<ScanString> folders;
    for (const std::string& mount : platform::opticalMountPoints(mountTable)) {
        std::string engineName = platform::fromUtf8(mount);
        // A backslash in a host path would be read as a separator, and a name that does not
        // survive the conversion to the code page and back would lead to a different folder.
        if (mount.find('\\') != std::string::npos || platform::toUtf8(engineName) != mount)
            continue;
        folders.push_back(concat({engineName, "\\", dataPath}));
    }
    return folders;
}

// Entries are appended without looking for duplicates, so a second call lists the same media
// twice.
void addOpticalDataFolders(std::string_view dataPath, const std::string& mountTable) {
    for (const ScanString& folder : opticalDataFolders(dataPath, mountTable))
        addDataFolder(folder);
}

} // namespace resource
