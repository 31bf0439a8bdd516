#include "ScriptTestSupport.h"

#include "script/Preprocessor.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Case {
    const char* text;
    const char* expected;
};

std::string run(std::string_view text, scripttest::MemoryFiles* files = nullptr) {
    script::PreprocessOptions options;
    options.fileName = "script\\main.txt";
    if (files)
        options.source = files->source();
    else
        options.source = [](std::string_view, std::string&, std::string&) { return false; };
    return script::preprocess(std::string(text), options);
}

} // namespace

TEST(Preprocessor, LineEndsBecomeCr) {
    EXPECT_EQ(run("a\r\nb\nc\r\rd\n\r\n"), "a\rb\rc\r\rd\r\r");
}

TEST(Preprocessor, DirectivesAndComments) {
    const Case cases[] = {
        // DEFINE replaces everywhere, before the directive too, with case, never rescanning.
        {"Hello NAME\r<DEFINE src=\"NAME\" dest=\"Taro\">\rBye NAME name", "Hello Taro\rBye Taro name"},
        {"aaa<DEFINE src=\"a\" dest=\"aa\">", "aaaaaa"},
        {"<DEFINE src=\"A\" dest=\"B\"><DEFINE src=\"B\" dest=\"C\">AB", "CC"},
        // An empty dest or src changes nothing, but the directive still goes.
        {"x<DEFINE src=\"x\" dest=\"\">y", "xy"},
        {"x<DEFINE src=\"\" dest=\"z\">y", "xy"},
        // Blank lines right after a directive go with it.
        {"<DEFINE src=\"a\" dest=\"b\">\r\r\r\ra", "b"},
        // A directive's end: nesting '<' '>' pairs, or the first CR.
        {"<DEFINE src=\"<K>\" dest=\"<P>\">x<K>", "x<P>"},
        {"a<! note <b> c >d", "ad"},
        {"a<! two\rlines>b", "alines>b"},
        // A directive without an end is left in the text.
        {"x<DEFINE src=\"x\" dest=\"y\"", "x<DEFINE src=\"x\" dest=\"y\""},
        // The name may run on: "<DEFINEX" is a DEFINE too.
        {"q<DEFINEX src=\"q\" dest=\"r\">", "r"},
        // Macros: body up to </MACRO>, each use replaced by a copy with its parameter.
        {"<MACRO name=\"GREET\">Hi PERSON<K></MACRO>\r<GREET PERSON=\"Taro\">\r<GREET PERSON=\"Hanako\">",
         "Hi Taro<K>Hi Hanako<K>"},
        // A use before the definition stays (and is dropped later as an unknown tag).
        {"<M x=\"1\">\r<MACRO name=\"M\">b x</MACRO><M x=\"2\">", "<M x=\"1\">\rb 2"},
        // A mixed-case parameter finds no value: its name is removed from the copy.
        {"<MACRO name=\"M\">Hi Name!</MACRO><M Name=\"Taro\">", "Hi !"},
        // A use inside the body is not expanded again.
        {"<MACRO name=\"M\">[<M a=\"x\">]</MACRO><M a=\"y\">", "[<M y=\"x\">]"},
        // A use without a parameter copies the body; a macro without </MACRO> takes the rest.
        {"<MACRO name=\"M\">body</MACRO>\r\r<M>", "body"},
        {"x<MACRO name=\"M\">all of it<M>", "x"},
        // Line comments, also inside values; a whole-line comment takes its line ends along.
        {"a // c\rb", "a \rb"},
        {"a\r// c\r\r\rb", "a\rb"},
        {"// c\rb", "\rb"},
        {"<A href=\"http://x\">\rb", "<A href=\"http:\rb"},
        {"a //", "a "},
        // Directives run before comments are removed.
        {"// note <DEFINE src=\"X\" dest=\"Y\"> more\rX", "\rY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text), c.expected) << c.text;
}

TEST(Preprocessor, IncludesInsertFilesFromTheScriptFolder) {
    scripttest::MemoryFiles files;
    files.files["script\\main.txt"] = "A<INCLUDE SRC=\"sub.txt\">\r\nB NAME";
    files.files["script\\sub.txt"] = "S1\r\n<INCLUDE src=\"deeper.txt\">\r\nS2\n";
    files.files["script\\deeper.txt"] = "D<DEFINE src=\"NAME\" dest=\"Taro\">";
    // Included text is searched from the insertion point, so nested INCLUDEs run too, and a
    // DEFINE reaches text of every file.
    EXPECT_EQ(run(files.files["script\\main.txt"], &files), "AS1\rDS2\rB Taro");

    // A file that cannot be opened inserts nothing.
    EXPECT_EQ(run("a<INCLUDE SRC=\"missing.txt\">\rb", &files), "ab");
}

TEST(Preprocessor, AnUnfinishedIncludeOnTheLastLineLetsTheOnesAfterItRun) {
    scripttest::MemoryFiles files;
    files.files["script\\b.txt"] = "<INCLUDE SRC=\"c.txt\">123456789";
    files.files["script\\c.txt"] = "HELLO";
    files.files["script\\d.txt"] = "<INCLUDE SRC=\"c.txt\">";
    files.files["script\\e.txt"] = "<INCLUDE SRC=\"c.txt\"><INCLUDE SRC=\"c.txt\">";
    const Case cases[] = {
        {"<INCLUDE <INCLUDE SRC=\"b.txt\">", "<INCLUDE HELLO123456789"},
        {"x\r<INCLUDE <INCLUDE SRC=\"d.txt\">", "x\r<INCLUDE HELLO"},
        {"<INCLUDE <INCLUDE <INCLUDE SRC=\"e.txt\">", "<INCLUDE <INCLUDE HELLOHELLO"},
        {"<INCLUDE <INCLUDE SRC=\"b.txt\"> <INCLUDE SRC=\"c.txt\">", "<INCLUDE HELLO123456789 HELLO"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text, &files), c.expected) << c.text;
}

TEST(Preprocessor, AnIncludeCycleIsNotExpandedInsideItself) {
    scripttest::MemoryFiles files;
    files.files["script\\main.txt"] = "M<INCLUDE SRC=\"main.txt\">m";
    files.files["script\\a.txt"] = "A<INCLUDE SRC=\"b.txt\">a";
    files.files["script\\b.txt"] = "B<INCLUDE SRC=\"a.txt\">b";
    EXPECT_EQ(run(files.files["script\\main.txt"], &files), "Mm");
    // main -> a -> b -> a: the inner a is not expanded, the rest loads; a second INCLUDE of
    // a behind the first one is no cycle.
    EXPECT_EQ(run("<INCLUDE SRC=\"a.txt\">|<INCLUDE SRC=\"a.txt\">", &files), "ABba|ABba");
}

TEST(Preprocessor, IncludeNames) {
    struct NameCase {
        const char* fileName;
        const char* programFolder;
        const char* src;
        const char* name;
    };
    const NameCase cases[] = {
        {"script\\main.txt", "", "sub.txt", "script\\sub.txt"},
        {"main.txt", "", "sub.txt", "sub.txt"},
        {"C:\\Game\\script\\main.txt", "C:\\Game", "sub", "script\\sub"},
        {"c:\\game\\script\\main.txt", "C:\\Game", "sub", "script\\sub"},
        {"D:\\Other\\main.txt", "C:\\Game", "sub", "D:\\Other\\sub"},
        // A dropped file is named with '/': its folder counts all the same.
        {"/home/p/game/script/main.txt", "", "sub", "/home/p/game/script/sub"},
        {"/home/p/game/script/main.txt", "/opt/vn", "sub", "/home/p/game/script/sub"},
        {"/opt/vn/script/main.txt", "/opt/vn", "sub", "script/sub"},
        {"/OPT/VN/script\\main.txt", "\\opt\\vn", "sub", "script\\sub"},
        {"C:/Game/script/main.txt", "C:\\Game", "sub\\x.txt", "script/sub\\x.txt"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(script::includeName(c.fileName, c.programFolder, c.src), c.name) << c.fileName;
}

TEST(Preprocessor, ExpansionsStopAtTheSizeLimit) {
    // Every use of the macro doubles nothing by itself, but 1000 uses of a 100-byte body
    // exceed a 20,000-byte limit: the uses past it expand to nothing instead of growing on.
    std::string text = "<MACRO name=\"M\">" + std::string(100, 'x') + "</MACRO>";
    for (int i = 0; i < 1000; ++i)
        text += "<M>";
    script::PreprocessOptions options;
    options.maxSize = 20000;
    std::string out = script::preprocess(text, options);
    EXPECT_LE(out.size(), 20000u);
    EXPECT_GE(out.size(), 15000u);
    EXPECT_EQ(out.find('<'), std::string::npos);
}

TEST(Preprocessor, DefinesInOnePassEqualDefinesInTurn) {
    // Random texts over a small alphabet of letters, tags and DEFINEs whose srcs and dests
    // overlap each other often: the one pass must either decline or give the same text.
    std::mt19937 random(7);
    const std::string pieces[] = {"a", "b", "ab", "<", ">", "\r", "<K>", "DEFINE", "<DEF", "INE"};
    const std::string values[] = {"a", "b", "ab", "ba", "<D", "EF", "<DEFINE", "\r", "x", ""};
    script::PreprocessOptions options;
    int onePass = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int parts = 1 + int(random() % 12);
        for (int i = 0; i < parts; ++i) {
            if (random() % 4 == 0)
                text += "<DEFINE src=\"" + values[random() % 10] + "\" dest=\"" + values[random() % 10] + "\">";
            else
                text += pieces[random() % 10];
        }
        std::string expected = script::applyDefinesInTurn(text, options);
        std::string result;
        if (script::applyDefinesInOnePass(text, options, result)) {
            ++onePass;
            ASSERT_EQ(result, expected) << text;
        }
        ASSERT_EQ(script::applyDefines(text, options), expected) << text;
    }
    // Most texts are simple enough for the one pass; it must not decline everything.
    EXPECT_GT(onePass, 5000);
}
