// The command-line mode, through the program itself: output and exit codes.

#include "TestFiles.h"

#include "core/Language.h"

using md5test::runProgram;
using md5test::TempDir;

namespace {

// MD5 of zero bytes, so it is the digest expected for the empty file as well as for an empty
// --text.
const std::string kEmpty = "d41d8cd98f00b204e9800998ecf8427e";
// The Chinese status lines are compared byte for byte with the program's output, so any change to
// the program's wording has to be made here too.
const std::string kEqual = "计算出的MD5值 = 正确的MD5值:源文件没有被修改过";
const std::string kDifferent = "XXXXXX两个值不等XXXXXX";
// The English status lines, printed under the digest line when an EXPECTED digest was given and
// the locale is not a Chinese one.
const std::string kEnglishEqual = "equal: the computed MD5 is the expected one, the file has not been changed";
const std::string kEnglishDifferent = "DIFFERENT: the computed MD5 is not the expected one";

} // namespace

// Pins the three exit codes that scripts can rely on: 0 when the file was digested and any
// expected value matched, 1 when the values differ, 2 when the file could not be read. With 2
// nothing goes to stdout, so a caller never takes an error for a digest.
TEST(CommandLine, FileModeExitCodes) {
    TempDir dir;
    const std::string empty = dir.write("empty.bin", "");
    const std::string abc = dir.write("abc.bin", "abc");
    const std::string missing = dir.path("missing.bin");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    // The second row has an upper-case digest with a trailing space and still counts as equal. An
    // EXPECTED that is given but empty is compared and differs, hence exit code 1 and not 0. A
    // missing file gives 2 with or without an expected digest, and "--" ends the options so that
    // the next argument is the FILE.
    const Case cases[] = {
        {{empty}, 0, kEmpty + "  " + empty + "\n", ""},
        {{empty, "D41D8CD98F00B204E9800998ECF8427E "}, 0, kEmpty + "  " + empty + "\n" + kEnglishEqual + "\n", ""},
        {{abc, kEmpty}, 1, "900150983cd24fb0d6963f7d28e17f72  " + abc + "\n" + kEnglishDifferent + "\n", ""},
        {{empty, ""}, 1, kEmpty + "  " + empty + "\n" + kEnglishDifferent + "\n", ""},
        {{missing}, 2, "", "md5check: " + missing + ": cannot open: No such file or directory\n"},
        {{missing, kEmpty}, 2, "", "md5check: " + missing + ": cannot open: No such file or directory\n"},
        {{"--", empty}, 0, kEmpty + "  " + empty + "\n", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{MD5CHECK_PROGRAM};
        // The program's own path goes first as argv[0]; the row's arguments follow it.
        args.insert(args.end(), c.args.begin(), c.args.end());
        // An English locale, whatever the machine's (the system's own reasons, such as "No
        // such file or directory", follow the locale too).
        const md5test::Run run = runProgram(args, dir, {"LC_ALL=C.UTF-8"});
        // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it; the
        // first argument tells which row it was.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
}

TEST(CommandLine, TextModeDigestsAsTheTextPage) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // "abc" and "abc\n" share a digest, and it is not the 900150... that file mode gives for the
    // three bytes abc, because the text is digested with a line end of 0D 0A. Empty text gets no
    // line end and gives the digest of zero bytes. The same two Chinese characters give different
    // digests with and without --codepage 936, since the bytes digested are those of the chosen
    // encoding.
    const Case cases[] = {
        {{"--text", "abc"}, "c13b6afecf97ea6b38d21a8f5167fa1e\n"},
        {{"--text", "abc\n"}, "c13b6afecf97ea6b38d21a8f5167fa1e\n"},
        {{"--text", ""}, kEmpty + "\n"},
        // GBK D6 D0 CE C4 0D 0A against UTF-8 E4 B8 AD E6 96 87 0D 0A
        {{"--codepage", "936", "--text", "中文"}, "afdc941fa70bdd283cd3b20157fa748a\n"},
        {{"--text", "中文"}, "f04ac2f0c9ebfe3be0361cda31b09f63\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{MD5CHECK_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A UTF-8 locale, whatever the machine's: the arguments are UTF-8 text.
        const md5test::Run run = runProgram(args, dir, {"LC_ALL=C.UTF-8"});
        // The text is the last argument in every row, so it names the row better than the option
        // in front does.
        EXPECT_EQ(run.exitCode, 0) << c.args.back();
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(CommandLine, HelpAndUsageErrors) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Each message is only the start of what is printed, so the usage text after it can change
    // without touching these rows. "93x" must be refused as a whole and not read as 93, while 37
    // is a proper number but no known code page.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: md5check"},  // English: the test's locale is no Chinese one
        {{"--version"}, 0, std::string("md5check ") + VN_PROJECT_VERSION + "\n"},
        {{"--bogus"}, 2, "md5check: unknown option --bogus"},
        {{"a", "b", "c"}, 2, "md5check: one FILE and at most one EXPECTED digest"},
        {{"--codepage", "93x", "--text", "a"}, 2, "md5check: --codepage takes a number, not \"93x\""},
        {{"--codepage", "37", "--text", "a"}, 2, "md5check: unknown code page 37"},
        {{"--text"}, 2, "md5check: --text needs a value"},
        {{"--text", "a", "file"}, 2, "md5check: --text takes no FILE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{MD5CHECK_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const md5test::Run run = runProgram(args, dir, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        // Requested output such as the help goes to stdout, complaints go to stderr; the expected
        // exit code picks the stream to look at.
        const std::string& shown = c.exitCode == 0 ? run.out : run.err;
        // rfind with position 0 can match at the very start only, so a result of 0 means that the
        // output begins with the message.
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
    }
}

TEST(CommandLine, WithoutArgumentsOrDisplayItSaysSoInsteadOfAborting) {
    TempDir dir;
    // The list replaces the whole environment, so no display variable of the session running the
    // tests reaches the program.
    const md5test::Run run = runProgram({MD5CHECK_PROGRAM}, dir, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 2);
    // The reason comes first and the usage follows on the next line; a process killed by an abort
    // would fail the exit code check above as well.
    EXPECT_EQ(run.err.rfind("md5check: no display for the window\nUsage:", 0), 0u) << run.err;
}

// Checks the choice of language first as a plain function of the three variables, then through the
// program, where the variables come from a real environment.
TEST(CommandLine, SpeaksEnglishUnlessTheLocaleIsChinese) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    // The first variable that is neither null nor empty decides alone. In the last row LC_ALL is
    // empty and skipped, de_DE decides for English, and the Chinese LANG is not looked at. Region
    // and encoding do not matter: zh_TW.Big5 and a bare zh_SG are both Chinese.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {nullptr, nullptr, "zh_TW.Big5", Language::Chinese},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, "zh_CN.GBK", "en_US.UTF-8", Language::Chinese},  // LC_MESSAGES over LANG
        {"C.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English}, // LC_ALL over both
        {"", "", "zh_SG", Language::Chinese},                         // empty counts as unset
        {"", "de_DE", "zh_CN", Language::English},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so unset variables are shown as "-".
        EXPECT_EQ(messageLanguage(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }

    // The program itself, in both languages.
    TempDir dir;
    const std::string empty = dir.write("empty.bin", "");
    // What a row expects; the result of the child process is the md5test::Run further down. The
    // whole of out is compared, but errStart is only the beginning of stderr.
    struct Run {
        std::vector<std::string> env;
        std::vector<std::string> args;
        int exitCode;
        std::string out, errStart;
    };
    // "0" is an expected value that can never match a digest, which brings out the line for
    // different values. The row with an empty environment shows that English is the default. Rows
    // without arguments ask for the window and end with 2 for want of a display.
    const Run runs[] = {
        {{"LANG=zh_CN.UTF-8"}, {empty, kEmpty}, 0, kEmpty + "  " + empty + "\n" + kEqual + "\n", ""},
        {{"LANG=zh_CN.UTF-8"}, {empty, "0"}, 1, kEmpty + "  " + empty + "\n" + kDifferent + "\n", ""},
        {{"LANG=en_GB.UTF-8"}, {empty, kEmpty}, 0, kEmpty + "  " + empty + "\n" + kEnglishEqual + "\n", ""},
        {{}, {empty, "0"}, 1, kEmpty + "  " + empty + "\n" + kEnglishDifferent + "\n", ""},
        {{"LC_MESSAGES=zh_CN.UTF-8"}, {"--help"}, 0, "", ""},
        {{"LC_ALL=zh_CN.UTF-8"}, {}, 2, "", "md5check: 没有可用的显示器，无法打开窗口\n用法：md5check"},
        {{"LC_ALL=C.UTF-8"}, {}, 2, "", "md5check: no display for the window\nUsage: md5check"},
    };
    for (const Run& r : runs) {
        std::vector<std::string> args{MD5CHECK_PROGRAM};
        args.insert(args.end(), r.args.begin(), r.args.end());
        std::vector<std::string> env = r.env;
        env.push_back("PATH=/usr/bin:/bin"); // never empty: an empty list means the test's own
        const md5test::Run run = runProgram(args, dir, env);
        // Both lists may be empty, so their first elements are used only after a check.
        const std::string what = (r.env.empty() ? "no locale" : r.env[0]) + " " + (r.args.empty() ? "" : r.args[0]);
        EXPECT_EQ(run.exitCode, r.exitCode) << what;
        // The help row leaves out empty in the table, because the help is checked by its first
        // words and not as a whole.
        if (r.args.size() == 1 && r.args[0] == "--help") {
            EXPECT_EQ(run.out.rfind("用法：md5check", 0), 0u) << run.out;
        } else {
            EXPECT_EQ(run.out, r.out) << what;
        }
        // An empty errStart matches whatever stderr holds, so only the rows that give a text check
        // it.
        EXPECT_EQ(run.err.rfind(r.errStart, 0), 0u) << what << ": " << run.err;
    }
}
