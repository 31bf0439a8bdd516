#pragma once
// How the sound tags read their attributes: the runtime rule over the tag's text with the
// game's variables, values compared without ASCII case.
#include "base/ScanString.h"
#include "script/Attributes.h"
#include "sound/SoundState.h"

#include <string_view>

namespace sound {

class TagAttributes {
public:
    TagAttributes(SoundState& state, std::string_view text) : m_text(text), m_variables(state.variables()) {}

    ScanString get(std::string_view name, std::string_view defaultValue = {}) const {
        return script::runtimeAttribute(m_text, name, m_variables, defaultValue);
    }

private:
    std::string_view m_text;
    script::Variables& m_variables;
};

inline bool is(std::string_view value, std::string_view word) { return textrules::equalsNoCase(value, word); }

// `time` in tenths of a second, as milliseconds.
inline int fadeMs(std::string_view time) {
    const int32_t tenths = textrules::numberFromText(time);
    return tenths > 0 ? tenths * 100 : 0;
}

} // namespace sound
