// Damaged and hostile scripts load without crashing, hanging or reading outside the text.
#include "ScriptTestSupport.h"

#include "script/Preprocessor.h"

#include <gtest/gtest.h>

#include <random>

namespace {

size_t entriesOf(std::string text, scripttest::MemoryFiles* files = nullptr) {
    script::PreprocessOptions options;
    options.fileName = "script\\main.txt";
    options.source = files ? files->source()
                           : script::FileSource([](std::string_view, std::string&, std::string&) { return false; });
    script::LoadedScript s;
    s.setText("script\\main.txt", script::preprocess(std::move(text), options));
    return s.entries().size();
}

} // namespace

TEST(BadInput, UnfinishedPiecesStayAsText) {
    const char* cases[] = {
        "<INCLUDE SRC=\"a.txt\"", "<DEFINE src=\"a\" dest=\"b", "<MACRO name=\"M\"", "<!",
        "<MACRO name=\"M\">body", "<MACRO name=\"M\">x</MACRO><M a=\"1\"", "<BGM file=\"a.ogg",
        "text<", "\"\"\"<<<>>>", "<K>\r\t", "//", "/", "\x82", "<\x82",
    };
    for (const char* text : cases)
        EXPECT_LE(entriesOf(text), 3u) << text;
}

TEST(BadInput, ALongLineOfUnfinishedDirectivesIsLinear) {
    // Every "<!" opens a comment that never closes on this line: each directive would scan
    // to the end of the text, so a scan per directive would be quadratic.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<!<INCLUDE<DEFINE<MACRO x";
    text += "<!>"; // the only directive that ends
    script::PreprocessOptions options;
    std::string out = script::preprocess(text, options);
    EXPECT_EQ(out, text.substr(0, text.size() - 3));
    // One tag without an end, of an unknown name: dropped.
    EXPECT_EQ(entriesOf(text), 0u);
}

TEST(BadInput, DeeplyNestedIncludesAndBinaryGarbage) {
    scripttest::MemoryFiles files;
    const int depth = 3000;
    for (int i = 0; i < depth; ++i)
        files.files["script\\f" + std::to_string(i) + ".txt"] =
            "<K>\r\n<INCLUDE SRC=\"f" + std::to_string(i + 1) + ".txt\">\r\n";
    EXPECT_EQ(entriesOf("<INCLUDE SRC=\"f0.txt\">", &files), size_t(depth) * 2);

    std::mt19937 random(11);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    for (int codePage : {932, 936}) {
        platform::setAnsiCodePage(codePage);
        EXPECT_GT(entriesOf(garbage, &files), 0u);
    }
    platform::setAnsiCodePage(936);
    EXPECT_EQ(entriesOf(""), 0u);
}
