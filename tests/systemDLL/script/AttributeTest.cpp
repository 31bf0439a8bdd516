#include "script/Attributes.h"
#include "script/Variables.h"

#include <gtest/gtest.h>

TEST(RuntimeAttribute, ReadsValuesWithEveryQuirk) {
    struct Case {
        const char* tag;
        const char* name;
        const char* defaultValue;
        const char* value;
    };
    const Case cases[] = {
        {"<BGM file=\"a.ogg\">", "file", "", "a.ogg"},
        {"<BGM FILE=\"a.ogg\">", "file", "", "a.ogg"},
        {"<BGM file=\"a.ogg\" vol=\"50\">", "vol", "", "50"},
        {"<X a = \"1\">", "a", "", "1"},
        // The key matches any attribute that begins with it, whichever comes first.
        {"<SCROLL time2=\"5\" time=\"3\">", "time", "", "5"},
        {"<SCROLL time=\"3\" time2=\"5\">", "time", "", "3"},
        // The default only stands in for a missing attribute, not for an empty one.
        {"<BGM file=\"\">", "file", "x", ""},
        {"<BGM>", "file", "x", "x"},
        {"<BGM vol=\"5\">", "file", "", ""},
        // No space before a name after a line break or a tab: not found, and the value in
        // front runs on to the next quote followed by a space or to the end of the tag.
        {"<BGM file=\"a\"\rvol=\"5\">", "vol", "d", "d"},
        {"<BGM file=\"a\"\rvol=\"5\">", "file", "", "a\"\rvol=\"5"},
        {"<BGM file=\"a\"\tvol=\"5\" loop=\"1\">", "file", "", "a\"\tvol=\"5"},
        // Unquoted values read correctly only as the last attribute.
        {"<BGM vol=5>", "vol", "", "5"},
        {"<BGM vol=5 file=\"a\">", "vol", "", "5 file=\"a"},
        // An attribute without '=' has no value.
        {"<BGM loop>", "loop", "d", ""},
    };
    for (const Case& c : cases) {
        script::Variables variables;
        EXPECT_EQ(script::runtimeAttribute(c.tag, c.name, variables, c.defaultValue), c.value)
            << c.tag << " " << c.name;
    }
}

TEST(RuntimeAttribute, BracesNameAVariable) {
    script::Variables variables;
    variables.set("bg", "pic01", script::Scope::Work);
    variables.set("G", "global", script::Scope::Global);
    EXPECT_EQ(script::runtimeAttribute("<BACKGROUND file=\"{BG}\">", "file", variables), "pic01");
    EXPECT_EQ(script::runtimeAttribute("<BACKGROUND file=\"{g}x\">", "file", variables), "global");
    // Without the closing brace the value stays as written.
    EXPECT_EQ(script::runtimeAttribute("<BACKGROUND file=\"{bg\">", "file", variables), "{bg");
    // An unknown name creates an empty work variable.
    EXPECT_EQ(script::runtimeAttribute("<BACKGROUND file=\"{new}\">", "file", variables), "");
    EXPECT_TRUE(variables.exists("NEW"));
}

TEST(DirectiveAttribute, ReadsLowerOrUpperKeysOnly) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"DEFINE src=\"a\" dest=\"b\"", "src", "a"},
        {"DEFINE src=\"a\" dest=\"b\"", "dest", "b"},
        {"<MARKER name=\"top\">", "name", "top"},
        {"<MARKER NAME=\"top\">", "name", "top"},
        {"<MARKER name=\"top\" >", "name", "top"},
        // Mixed case is not found.
        {"<MARKER Name=\"top\">", "name", "(none)"},
        // Whichever key comes first.
        {"X NAME=\"up\" name=\"low\"", "name", "up"},
        // A tag's '>' and the quote before it are dropped; without quotes the last two
        // characters go.
        {"INCLUDE SRC=x.txt", "SRC", "x.t"},
        {"DEFINE dest=\"<WAIT time=\"500\">\"", "dest", "<WAIT time=\"500\">"},
        {"X name=\"", "name", ""},
        {"X name=", "name", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script::directiveAttribute(c.text, c.name, "(none)"), c.value) << c.text;
}

TEST(TruthWords, CompareWithoutCase) {
    EXPECT_TRUE(script::truthValue("on", false));
    EXPECT_TRUE(script::truthValue("True", false));
    EXPECT_FALSE(script::truthValue("OFF", true));
    EXPECT_FALSE(script::truthValue("false", true));
    EXPECT_TRUE(script::truthValue("yes", true));
    EXPECT_FALSE(script::truthValue("", false));
}
