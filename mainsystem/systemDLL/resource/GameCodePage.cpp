#include "resource/GameCodePage.h"

#include "base/IniFile.h"
#include "platform/CodePage.h"
#include "resource/ResourceLookup.h"
#include "resource/ResourceStream.h"
#include "script/LoadedScript.h"

#include <algorithm>

namespace resource {

namespace {

// Reads a file of the game quietly; false when it opens nowhere.
bool readQuietly(std::string_view name, std::string& text) {
    ResourceStream stream;
    if (!stream.open(name, OpenRead | OpenCurrentFolderOnly))
        return false;
    text = std::string(stream.readAllAsText().view());
    return true;
}

// The start script's stream name as the engine would form it when game.ini and SYSTEM.INI
// are read in the code page; empty when game.ini names no start script that way.
std::string startScriptName(std::string_view gameIni, std::string_view systemIni, int codePage) {
    IniFile game(gameIni);
    const ScanString start = game.get(platform::fromUtf8("設定", codePage), "start");
    if (start.empty())
        return {};
    ScanString folder(DefaultScriptFolder);
    if (!systemIni.empty()) {
        IniFile system(systemIni);
        folder = folderValue(system.get(platform::fromUtf8("システム", codePage), "script"));
    }
    std::string request = script::loadRequest(start.view(), folder.view());
    const size_t label = request.find('#', folder.size());
    if (label != std::string::npos)
        request.erase(label);
    return request;
}

} // namespace

std::vector<std::string> gameCodePageTexts() {
    const bool prompt = missingFilePrompt();
    const int codePage = platform::ansiCodePage();
    setMissingFilePrompt(false);

    std::vector<std::string> texts;
    std::string gameIni, systemIni;
    if (readQuietly("game.ini", gameIni))
        texts.push_back(gameIni);
    if (readQuietly("SYSTEM.INI", systemIni) ||
        readQuietly(std::string(DefaultDataFolder) + "SYSTEM.INI", systemIni))
        texts.push_back(systemIni);

    std::vector<std::string> tried;
    for (int candidate : {platform::CodePageJapanese, platform::CodePageChinese}) {
        const std::string name = startScriptName(gameIni, systemIni, candidate);
        if (name.empty() || std::find(tried.begin(), tried.end(), name) != tried.end())
            continue;
        tried.push_back(name);
        // The file lookup turns the name into a host path in the process code page.
        platform::setAnsiCodePage(candidate);
        std::string script;
        if (readQuietly(name, script))
            texts.push_back(std::move(script));
    }

    platform::setAnsiCodePage(codePage);
    setMissingFilePrompt(prompt);
    return texts;
}

base::CodePageGuess guessGameCodePage() { return base::guessCodePage(gameCodePageTexts()); }

} // namespace resource
