/*
 * Loads settings text through a stream that lives for one call, trying the plain name before the
 * data folder.
 */
#include "resource/SettingsFile.h"

#include "resource/ResourceStream.h"

namespace resource {

bool openIniFile(IniFile& file, std::string_view name) {
    file.setText({});
    ResourceStream stream;
    if (!stream.open(name))
        return false;
    file.setText(stream.readAllAsText());
    return true;
}

bool openGameSettingsFile(IniFile& file, std::string_view name, std::string_view dataFolder) {
    if (openIniFile(file, name))
        return true;
    // The two are joined without a separator, so dataFolder must end in its own backslash.
    ScanString inData(dataFolder);
    inData.append(name);
    return openIniFile(file, inData);
}

} // namespace resource
