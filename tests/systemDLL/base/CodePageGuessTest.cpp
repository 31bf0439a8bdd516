/*
 * Checks how base::guessCodePage chooses between 932 (Japanese) and 936 (Simplified Chinese) for a
 * set of game texts. The samples are kept as UTF-8 and turned into the bytes of a chosen page by
 * encoded(); the guess then returns a page and a score for each reading. The tests cover real
 * texts, texts with no evidence, section headers alone, undecodable bytes and the limit on how
 * much of a text is read. A tie gives 936, so several tests compare the scores as well as the
 * page.
 */
#include "base/CodePageGuess.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// Game files as a Windows game ships them: the UTF-8 text of the case turned into the
// code page's bytes by iconv, lines ending in CR LF.
std::string encoded(std::string_view utf8, int codePage) {
    // The CR is added while the text is still UTF-8, where a '\n' byte cannot be part of a longer
    // character.
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return platform::fromUtf8(crlf, codePage);
}

const char* JapaneseGameIni = "[設定]\nname\t=\thoshi\ntitle\t=\t星の庭：夜の章\nstart\t=\tstart.txt\n";
const char* JapaneseSystemIni = "[システム]\nwidth\t=\t800\nheight\t=\t600\n[メッセージ]\n"
                                "fontName\t=\tＭＳ Ｐゴシック\nstart\t=\tぁぃぅぇぉっゃゅょ。、）」』？！ー\n"
                                "[サウンド]\nbgm_volume\t=\t80\n";
const char* JapaneseScript = "<BACKGROUND src=\"bg_night\">\n<WIPE effect=\"fade\" time=\"10\">\n"
                             "「今夜は星がよく見えるね」<K>\n庭の向こうで、誰かが笑った。<P>\n";
// Kanji only, no kana and no section: the common-character tables decide.
const char* JapaneseKanji = "東京都千代田区丸の内一丁目\n大阪府大阪市北区梅田\n";
// The section headers use the same characters as in the Japanese samples. Only their bytes differ
// once encoded, so the headers help by their spelling in each page and not by their wording.
const char* ChineseGameIni = "[設定]\nname\t=\txingzhiting\ntitle\t=\t星之庭\nstart\t=\tstart.txt\n";
const char* ChineseSystemIni = "[システム]\nwidth\t=\t800\nheight\t=\t600\n[メッセージ]\n"
                               "fontName\t=\t宋体\nstart\t=\t。，、；：？！）」』\n";
const char* ChineseScript = "<BACKGROUND src=\"bg_night\">\n“今晚的星星真亮啊。”<K>\n"
                            "花园的另一边，有人轻轻地笑了起来。<P>\n我们明天再来这里看看吧。<K>\n";
const char* ChineseHanzi = "中华人民共和国北京市海淀区中关村大街\n";

} // namespace

TEST(CodePageGuess, RealTextsPickTheirOwnCodePage) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> files; // UTF-8 text, code page it is written in
        uint32_t expected;
    };
    const Case cases[] = {
        {"Japanese game: game.ini, SYSTEM.INI, script",
         {{JapaneseGameIni, 932}, {JapaneseSystemIni, 932}, {JapaneseScript, 932}}, 932},
        {"Japanese game.ini alone", {{JapaneseGameIni, 932}}, 932},
        {"Japanese script alone", {{JapaneseScript, 932}}, 932},
        {"Japanese kanji without kana or sections", {{JapaneseKanji, 932}}, 932},
        {"Chinese game: game.ini, SYSTEM.INI, script",
         {{ChineseGameIni, 936}, {ChineseSystemIni, 936}, {ChineseScript, 936}}, 936},
        {"Chinese game.ini alone", {{ChineseGameIni, 936}}, 936},
        {"Chinese script alone", {{ChineseScript, 936}}, 936},
        {"Chinese hanzi without sections", {{ChineseHanzi, 936}}, 936},
        {"Chinese script beside ASCII settings", {{"[BOX0]\nBoxLeft=20\n", 936}, {ChineseScript, 936}}, 936},
        {"Japanese script beside ASCII settings", {{"[BOX0]\nBoxLeft=20\n", 932}, {JapaneseScript, 932}}, 932},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const auto& [utf8, codePage] : c.files)
            texts.push_back(encoded(utf8, codePage));
        const base::CodePageGuess g = base::guessCodePage(texts);
        // Printed for passing cases too, so a change to the scoring shows how far apart the two
        // readings lie.
        std::printf("%-50s 932: %5d  936: %5d\n", c.what, g.score932, g.score936);
        EXPECT_EQ(g.codePage, c.expected) << c.what << ": 932 scored " << g.score932 << ", 936 scored " << g.score936;
        // The page alone would prove little for the Chinese cases, since a tie also gives 936. The
        // strict comparison demands that the right reading really scored higher.
        if (c.expected == 932)
            EXPECT_GT(g.score932, g.score936) << c.what;
        else
            EXPECT_GT(g.score936, g.score932) << c.what;
    }
}

TEST(CodePageGuess, NothingToTellApartGives936) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"no files", {}},
        {"empty files", {"", ""}},
        {"pure ASCII", {"[BOX0]\r\nBoxLeft\t=\t20\r\n", "<BACKGROUND src=\"bg01\">\r\nHello.<K>\r\n"}},
    };
    for (const Case& c : cases) {
        const base::CodePageGuess g = base::guessCodePage(c.texts);
        EXPECT_EQ(g.codePage, 936u) << c.what;
        // Equal scores show that 936 came from the tie and not from some stray point in its
        // favour.
        EXPECT_EQ(g.score932, g.score936) << c.what;
    }
}

TEST(CodePageGuess, SectionNamesCountInTheirOwnBytes) {
    // Nothing but the headers: each reading finds only its own spelling of them.
    const std::string headers932 = encoded("[設定]\n[システム]\n", 932);
    const std::string headers936 = encoded("[設定]\n[システム]\n", 936);
    // Were the two encodings the same bytes, the two expectations below would contradict each
    // other.
    ASSERT_NE(headers932, headers936);
    EXPECT_EQ(base::guessCodePage({headers932}).codePage, 932u);
    EXPECT_EQ(base::guessCodePage({headers936}).codePage, 936u);
}

// Bytes that read badly both ways: random high bytes, runs of bytes neither page decodes.
std::string garbage(int which) {
    // 1 and 2 give runs of a single byte; any other number gives the random noise.
    if (which == 1)
        return std::string(500, '\xFF');
    if (which == 2)
        return std::string(500, '\x80');
    // The seed is fixed and the standard defines this generator's output, so the noise is the same
    // bytes on every run and platform.
    std::mt19937 random(22);
    std::string noise;
    for (int i = 0; i < 4000; ++i)
        noise += static_cast<char>(random() % 256);
    return noise;
}

TEST(CodePageGuess, GarbageCountsForNeither) {
    for (int which = 0; which < 3; ++which) {
        const base::CodePageGuess alone = base::guessCodePage({garbage(which)});
        // Both scores must be exactly 0. Equal but non-zero scores would also give 936 here, yet
        // would show that garbage is being counted.
        EXPECT_EQ(alone.score932, 0) << which;
        EXPECT_EQ(alone.score936, 0) << which;
        EXPECT_EQ(alone.codePage, 936u) << which;
        // Beside a readable game.ini, the game.ini decides.
        for (const auto& [ini, codePage] : {std::pair{JapaneseGameIni, 932}, {ChineseGameIni, 936}}) {
            // The garbage is far longer than the game.ini beside it, so a score that grew with its
            // length could outweigh the readable text.
            const base::CodePageGuess g = base::guessCodePage({encoded(ini, codePage), garbage(which)});
            EXPECT_EQ(g.codePage, static_cast<uint32_t>(codePage)) << which << ": 932 scored " << g.score932
                                                                   << ", 936 scored " << g.score936;
        }
    }
}

TEST(CodePageGuess, OnlyTheStartOfALongTextCounts) {
    // A long Chinese script whose tail is Japanese: the tail lies past what is read.
    std::string text;
    // Whole scripts are added until the text holds at least 81920 bytes. The test relies on the
    // reading limit being no higher than that; raising the limit means raising this size too.
    while (text.size() < 80 * 1024)
        text += encoded(ChineseScript, 936);
    const base::CodePageGuess chinese = base::guessCodePage({text});
    for (int i = 0; i < 200; ++i)
        text += encoded(JapaneseScript, 932);
    const base::CodePageGuess same = base::guessCodePage({text});
    EXPECT_EQ(same.codePage, 936u);
    // Comparing with the scores from before the tail was added is the real check: the page could
    // stay 936 even if the Japanese part had been counted.
    EXPECT_EQ(same.score936, chinese.score936);
    EXPECT_EQ(same.score932, chinese.score932);
}
