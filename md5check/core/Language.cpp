/*
 * Chooses the command line's language from locale strings and hands out the matching table of
 * texts. environmentLanguage reads the variables and leaves the decision to messageLanguage, which
 * works on its arguments alone and so can be called with made-up values. commandLineTexts then
 * turns the language into one of two constant tables.
 */
#include "core/Language.h"

#include "core/Comparison.h"

#include <cstdlib>

namespace {

constexpr std::string_view kEnglishUsage =
    "Usage: md5check                         open the window\n"
    "       md5check [OPTIONS] FILE [EXPECTED]\n"
    "                                        print the MD5 digest of FILE; with EXPECTED,\n"
    "                                        compare it (case and surrounding spaces ignored)\n"
    "       md5check [OPTIONS] --text TEXT   print the MD5 digest of TEXT as the text page\n"
    "                                        computes it: every line followed by CR LF\n"
    "Options:\n"
    "  --codepage N   digest text in Windows code page N (936: GBK, 932: Shift-JIS);\n"
    "                 default: the locale's character set\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "  --             end of options (for a FILE whose name starts with '-')\n"
    "Exit status: 0 equal (or no EXPECTED), 1 different, 2 file unreadable or bad usage.\n";

constexpr std::string_view kChineseUsage =
    "用法：md5check                          打开窗口\n"
    "      md5check [选项] 文件 [正确的MD5值]\n"
    "                                        显示文件的MD5值；给出正确的MD5值时进行比较\n"
    "                                        （不分大小写，忽略前后空格）\n"
    "      md5check [选项] --text 文字       按“计算文字”页的方式显示文字的MD5值：\n"
    "                                        每行后面加 CR LF\n"
    "选项：\n"
    "  --codepage N   按 Windows 代码页 N 计算文字（936：GBK，932：Shift-JIS）；\n"
    "                 默认：系统区域设置的字符集\n"
    "  --help         显示本帮助\n"
    "  --version      显示版本\n"
    "  --             选项到此结束（文件名以“-”开头时使用）\n"
    "退出状态：0 相等（或未给出正确的MD5值），1 不等，2 文件无法读取或用法错误。\n";

// The values are positional and must keep the member order of CommandLineTexts. The last one is a
// printf format whose %zu and %s must stay in this order in both tables, since the caller passes
// the same arguments for either language.
const CommandLineTexts kEnglish{
    kEnglishUsage,
    "equal: the computed MD5 is the expected one, the file has not been changed",
    "DIFFERENT: the computed MD5 is not the expected one",
    "no display for the window",
    "md5check: %zu character(s) have no form in %s and count as '?'\n",
};

const CommandLineTexts kChinese{
    kChineseUsage,
    kEqualStatus,
    kDifferentStatus,
    "没有可用的显示器，无法打开窗口",
    "md5check: 有 %zu 个字符不在 %s 中，已按“?”计算\n",
};

// An empty variable counts as unset, so an empty LC_ALL does not hide LANG.
bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

Language messageLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first non-empty value decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives English.
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : lang;
    // lang came through unchecked, so it may be null or empty here, and a string_view must not be
    // built from null.
    if (!isSet(locale)) {
        return Language::English;
    }
    const std::string_view name(locale);
    // A case-sensitive prefix test: "zh" and "zh_TW.Big5" match, "C" and "en_US.UTF-8" do not.
    return name.starts_with("zh") ? Language::Chinese : Language::English;
}

Language environmentLanguage() {
    return messageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

// The reference is to a table with static storage, so callers may keep it.
const CommandLineTexts& commandLineTexts(Language language) {
    return language == Language::Chinese ? kChinese : kEnglish;
}
