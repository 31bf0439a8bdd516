/*
 * Maps a sound tag's effect name to its play flag by a linear search of a fixed table, with 0 for
 * an empty or unlisted name.
 */
#include "sound/EffectNames.h"

#include "base/ScanString.h"
#include "platform/CodePage.h"

namespace sound {

namespace {

struct EffectName {
    const char* utf8;
    uint32_t flag;
};

constexpr EffectName kEffects[] = {
    {"コーラス", 0x100},
    {"コンプレッション", 0x200},
    {"ディストーション", 0x400},
    {"エコー", 0x800},
    {"環境リバーブ", 0x1000},
    {"フランジ", 0x2000},
    {"ガーグル", 0x4000},
    {"パラメトリック イコライザ", 0x8000},
    {"ウェーブ リバーブ", 0x10000},
};

} // namespace

uint32_t effectFlag(std::string_view name) {
    if (name.empty())
        return 0;
    for (const EffectName& e : kEffects) {
        // The table is UTF-8 but script text is in the code page, so each entry is converted
        // before comparing.
        if (textrules::equalsNoCase(name, platform::fromUtf8(e.utf8)))
            return e.flag;
    }
    return 0;
}

} // namespace sound
