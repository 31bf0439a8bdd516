#pragma once
// The code page the text page digests in: the locale's character set, or a Windows code page
// (936 gives the GBK bytes a simplified-Chinese Windows would digest).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TextCodePage {
    int number = 0;        // 0: the locale's character set; otherwise the Windows number
    std::string charset;   // the iconv name
};

// The locale's character set (LC_CTYPE must have been set from the environment). The bare C
// locale reports ASCII, which would turn every other character into '?': it counts as UTF-8.
[[nodiscard]] TextCodePage localeCodePage();

// A Windows code page number (936, 932, 1252, 65001 ...); empty when iconv has no such page.
[[nodiscard]] std::optional<TextCodePage> windowsCodePage(int number);

struct ConvertedText {
    std::string bytes;
    std::size_t replaced = 0; // characters the target has no form for (each became '?')
};

// Converts text from one character set to another. A character the target cannot hold, and a
// byte that is not a character of the source, becomes one '?', as Windows does.
[[nodiscard]] ConvertedText convertText(std::string_view text, const std::string& fromCharset,
                                        const std::string& toCharset);
