/*
 * Runs one text through several readers of settings: the ini lookup, the folder value, the voice
 * class table and the autoplay parser. The first byte picks the code page and the rest is the
 * text. Section and key names are gathered from the text itself, so that lookups ask for names it
 * really contains. It aborts when the ini cursor passes the end of the text or a voice lookup
 * yields a class that is out of range or disabled; other results are dropped.
 */
#include "automation/Autoplay.h"
#include "base/IniFile.h"
#include "platform/CodePage.h"
#include "resource/ResourceLookup.h"
#include "sound/VoiceClasses.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    platform::setAnsiCodePage((data[0] & 1) ? 932 : 936);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Every "[section]" and "key=" of the text becomes a request.
    std::vector<std::string> sections{""}, keys;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            // An unclosed bracket takes the rest of the text as the section name.
            size_t end = text.find(']', i);
            sections.push_back(text.substr(i + 1, (end == std::string::npos ? text.size() : end) - i - 1));
        } else if (text[i] == '=') {
            // The key runs from the start of the line to this sign, so "a=b=c" gives two keys, "a"
            // and "a=b".
            size_t start = text.rfind('\n', i);
            start = start == std::string::npos ? 0 : start + 1;
            keys.push_back(text.substr(start, i - start));
        }
    }
    IniFile ini(text);
    for (size_t round = 0; round < 2; ++round) {
        for (size_t s = 0; s < sections.size() && s < 16; ++s) {
            for (size_t k = 0; k < keys.size() && k < 32; ++k) {
                // Round 0 asks one section for every key; round 1 moves on a section with each
                // key, so with three sections s = 0 visits 0, 1, 2, 0. The list starts with an
                // empty name, which keeps the modulo from dividing by zero.
                const std::string& section = sections[(s + round * k) % sections.size()];
                (void)ini.get(section, keys[k]);
                (void)ini.getNumber(section, keys[k]);
                if (ini.cursor() > ini.text().size())
                    std::abort();
            }
        }
    }
    (void)resource::folderValue(text.substr(0, 64));

    // The same text as game.ini's voice sections: a class plays under an enabled entry or not at all.
    const sound::VoiceClassTable voices = sound::readVoiceClasses(text);
    std::vector<std::string> asked(keys.begin(), keys.begin() + std::min<size_t>(keys.size(), 32));
    for (size_t i = 0; i < voices.classes.size() && i < 32; ++i)
        asked.push_back(voices.classes[i].name.str());
    asked.push_back(platform::fromUtf8("その他"));
    for (const std::string& name : asked) {
        const int32_t index = voices.playableIndex(name);
        // -1 is the valid answer for no playable class. The size is cast to signed because an
        // unsigned comparison would turn -1 into a huge index.
        if (index < -1 || index >= static_cast<int32_t>(voices.classes.size()) ||
            (index >= 0 && !voices.classes[static_cast<size_t>(index)].enabled))
            std::abort();
    }

    std::vector<frame::Act> acts;
    std::string error;
    (void)frame::parseAutoplay(text, "/base", acts, error);
    return 0;
}
