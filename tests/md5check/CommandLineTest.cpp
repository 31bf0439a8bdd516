// The command-line mode, through the program itself: output and exit codes.

#include "TestFiles.h"

using md5test::runProgram;
using md5test::TempDir;

namespace {

const std::string kEmpty = "d41d8cd98f00b204e9800998ecf8427e";
const std::string kEqual = "计算出的MD5值 = 正确的MD5值:源文件没有被修改过";
const std::string kDifferent = "XXXXXX两个值不等XXXXXX";

} // namespace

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
    const Case cases[] = {
        {{empty}, 0, kEmpty + "  " + empty + "\n", ""},
        {{empty, "D41D8CD98F00B204E9800998ECF8427E "}, 0, kEmpty + "  " + empty + "\n" + kEqual + "\n", ""},
        {{abc, kEmpty}, 1, "900150983cd24fb0d6963f7d28e17f72  " + abc + "\n" + kDifferent + "\n", ""},
        {{empty, ""}, 1, kEmpty + "  " + empty + "\n" + kDifferent + "\n", ""},
        {{missing}, 2, "", "md5check: " + missing + ": cannot open: No such file or directory\n"},
        {{missing, kEmpty}, 2, "", "md5check: " + missing + ": cannot open: No such file or directory\n"},
        {{"--", empty}, 0, kEmpty + "  " + empty + "\n", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{MD5CHECK_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const md5test::Run run = runProgram(args, dir);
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
    const Case cases[] = {
        {{"--help"}, 0, "Usage: md5check"},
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
        const md5test::Run run = runProgram(args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        const std::string& shown = c.exitCode == 0 ? run.out : run.err;
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
    }
}

TEST(CommandLine, WithoutArgumentsOrDisplayItSaysSoInsteadOfAborting) {
    TempDir dir;
    const md5test::Run run = runProgram({MD5CHECK_PROGRAM}, dir, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("md5check: no display for the window\nUsage:", 0), 0u) << run.err;
}
