/*
 * Keeps a set of characters as sorted code-page codes without duplicates, so that a lookup is a
 * binary search. The built-in sets are written in UTF-8 and converted first, which makes their
 * codes comparable with those of the game's text.
 */
#include "text/CharSet.h"

#include "platform/CodePage.h"

#include <algorithm>

namespace text {

CharSet::CharSet(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        m_codes.push_back(platform::charCode(text, i, platform::ansiCodePage()));
        i += platform::charLength(text, i);
    }
    std::sort(m_codes.begin(), m_codes.end());
    m_codes.erase(std::unique(m_codes.begin(), m_codes.end()), m_codes.end());
}

bool CharSet::contains(uint32_t code) const {
    return std::binary_search(m_codes.begin(), m_codes.end(), code);
}

CharSet builtInNoStart() {
    return CharSet(platform::fromUtf8("ぁぃぅぇぉヵゃゅょっ。、）｝】』」＞？！”"));
}

CharSet builtInNoEnd() { return CharSet(platform::fromUtf8("（｛【『「＜１２３４５６７８９０“")); }

CharSet backlogNoStart() {
    return CharSet(platform::fromUtf8("ぁぃぅぇぉヵゃゅょっァィゥェォャュョッ。、）｝】』」＞？！”ー"));
}

} // namespace text
