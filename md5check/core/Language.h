#pragma once
// The language of md5check's command line: English, unless the locale the messages are
// asked in (LC_ALL, else LC_MESSAGES, else LANG: the first one set and not empty) is a
// Chinese one ("zh", "zh_CN.UTF-8", "zh_TW" ...). The window keeps its own Chinese texts.

#include <string_view>

enum class Language { English, Chinese };

// The three variables' values; null for one that is not set.
[[nodiscard]] Language messageLanguage(const char* lcAll, const char* lcMessages, const char* lang);
// The same from the environment.
[[nodiscard]] Language environmentLanguage();

// The texts of the command line in one language.
struct CommandLineTexts {
    std::string_view usage;
    std::string_view equal;       // the digests agree
    std::string_view different;   // they do not, or no expected digest was typed
    std::string_view noDisplay;   // the window was asked for and there is no display
    const char* replaced;         // printf format: count, character set
};

[[nodiscard]] const CommandLineTexts& commandLineTexts(Language language);
