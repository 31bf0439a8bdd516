#include "base/CodePageGuess.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <string_view>

namespace base {

namespace {

constexpr size_t ScannedBytes = 64 * 1024;

// What one reading gains or loses per character.
constexpr int Undecodable = -8;
constexpr int UserDefined = -4;
constexpr int HalfWidthKana = -1;
constexpr int Kana = 3;
constexpr int CommonIdeograph = 2;
constexpr int RareIdeograph = 1;
constexpr int Punctuation = 1;
constexpr int KnownSection = 16;

// The section headers of game.ini and SYSTEM.INI.
constexpr const char* SectionNames[] = {"[設定]", "[音声]", "[テスト音声]", "[システム]", "[メッセージ]", "[サウンド]"};

// Decoding each distinct character once: iconv is asked at most once per code and page.
class Decoder {
public:
    explicit Decoder(int codePage) : m_codePage(codePage), m_known(65536, NotAsked) {}

    char32_t decode(uint32_t code) {
        char32_t& slot = m_known[code & 0xFFFF];
        if (slot == NotAsked)
            slot = platform::toCodePoint(code, m_codePage);
        return slot;
    }

private:
    static constexpr char32_t NotAsked = 0xFFFFFFFF;
    int m_codePage;
    std::vector<char32_t> m_known;
};

bool isKana(char32_t c) { return c >= 0x3041 && c <= 0x30FF; }
bool isIdeograph(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }
bool isPunctuation(char32_t c) { return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60); }
bool isPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// How common an ideograph at these bytes is in the page's own tables: Shift-JIS level 1
// kanji (lead 0x88-0x98) and GB2312 level 1 hanzi (lead 0xB0-0xD7 with a high trail) are the
// everyday characters; the second levels are rarer, the vendor and GBK extensions rarer still.
int ideographScore(uint8_t lead, uint8_t trail, int codePage) {
    if (codePage == platform::CodePageJapanese) {
        if (lead >= 0x88 && lead <= 0x98)
            return CommonIdeograph;
        if ((lead >= 0x99 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA))
            return RareIdeograph;
        return 0;
    }
    if (trail < 0xA1)
        return 0;
    if (lead >= 0xB0 && lead <= 0xD7)
        return CommonIdeograph;
    if (lead >= 0xD8 && lead <= 0xF7)
        return RareIdeograph;
    return 0;
}

int singleByteScore(uint8_t c, int codePage) {
    if (c < 0x80)
        return 0;
    if (codePage == platform::CodePageJapanese)
        return c >= 0xA1 && c <= 0xDF ? HalfWidthKana : Undecodable;
    // GBK has one single high byte, 0x80 (the euro sign of CP936); 0xFF decodes to nothing.
    return c == 0x80 ? HalfWidthKana : Undecodable;
}

int scoreText(std::string_view text, int codePage, Decoder& decoder) {
    text = text.substr(0, ScannedBytes);
    int score = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t n = platform::charLength(text, pos, codePage);
        const auto lead = static_cast<uint8_t>(text[pos]);
        if (n == 1) {
            // A lead byte cut off by the end of the scanned part says nothing either way.
            if (!platform::isLeadByte(lead, codePage))
                score += singleByteScore(lead, codePage);
            ++pos;
            continue;
        }
        const auto trail = static_cast<uint8_t>(text[pos + 1]);
        const char32_t c = decoder.decode(platform::charCode(text, pos, codePage));
        if (c == 0xFFFD) {
            // The trail byte may start the next character: step over the lead only.
            score += Undecodable;
            ++pos;
            continue;
        }
        if (isKana(c))
            score += Kana;
        else if (isIdeograph(c))
            score += ideographScore(lead, trail, codePage);
        else if (isPunctuation(c))
            score += Punctuation;
        else if (isPrivateUse(c))
            score += UserDefined;
        pos += 2;
    }
    for (const char* name : SectionNames) {
        const std::string bytes = platform::fromUtf8(name, codePage);
        if (text.find(bytes) != std::string_view::npos)
            score += KnownSection;
    }
    return score;
}

} // namespace

CodePageGuess guessCodePage(const std::vector<std::string>& texts) {
    Decoder japanese(platform::CodePageJapanese);
    Decoder chinese(platform::CodePageChinese);
    CodePageGuess guess{static_cast<uint32_t>(platform::CodePageChinese), 0, 0};
    for (const std::string& text : texts) {
        const int as932 = scoreText(text, platform::CodePageJapanese, japanese);
        const int as936 = scoreText(text, platform::CodePageChinese, chinese);
        // A text that reads badly both ways (a damaged script, a binary file) tells nothing
        // about the other files: which of its two bad readings is a little less bad is noise.
        if (as932 < 0 && as936 < 0)
            continue;
        guess.score932 += as932;
        guess.score936 += as936;
    }
    if (guess.score932 > guess.score936)
        guess.codePage = platform::CodePageJapanese;
    return guess;
}

} // namespace base
