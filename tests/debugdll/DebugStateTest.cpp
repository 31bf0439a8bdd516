// The debugger's tables as the reports build them: tags with the position they ran at, the
// variables one row each (a global and a work variable of one name apart), the scene, the
// reset, and the log's bound; engine text converted from both code pages.
#include "DebugState.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using debugger::DebugState;
using debugger::Report;
using debugger::ReportKind;

namespace {

Report code(uint32_t c, std::string text) { return {ReportKind::Code, c, std::move(text), {}, {}}; }
Report reg(std::string name, std::string value, bool global) {
    return {ReportKind::Reg, global ? 1u : 0u, std::move(name), std::move(value), {}};
}
Report title(std::string t) { return {ReportKind::Title, 0, std::move(t), {}, {}}; }

TEST(DebugState, TagsCarryThePositionTheyRanAt) {
    DebugState s(936);
    s.apply({code(1, "<BG file=\"a\">"), title("start.txt[top]"), code(0x4000, "<CALC work=\"n\">"),
             code(0xFFFF, "text")});
    ASSERT_EQ(s.tags().size(), 3u);
    EXPECT_EQ(s.tags()[0].title, "");
    EXPECT_EQ(s.tags()[1].title, "start.txt[top]");
    EXPECT_EQ(s.tags()[2].number, 3u);
    EXPECT_EQ(debugger::tagName(s.tags()[0].text), "BG");
    EXPECT_EQ(debugger::tagName("<K>"), "K");
    EXPECT_EQ(debugger::tagName("text"), "");
    EXPECT_EQ(s.title(), "start.txt[top]");
}

TEST(DebugState, VariablesKeepOneRowEachAndTheResetTakesTheWorkOnes) {
    DebugState s(936);
    auto changes = s.apply({reg("n", "", false), reg("n", "1", false), reg("Hero", "Ibiku", true), reg("hero", "x", false),
                            reg("N", "2", false)});
    ASSERT_EQ(s.variables().size(), 3u);
    EXPECT_EQ(s.variables()[0].value, "2"); // names compare without case
    EXPECT_EQ(s.variables()[1].value, "Ibiku");
    EXPECT_TRUE(s.variables()[1].global);
    EXPECT_EQ(s.variables()[2].value, "x");
    EXPECT_FALSE(changes.variablesRebuilt);

    s.apply({{ReportKind::Background, 0, "room", {}, {}}, {ReportKind::Bustup, 2, "girl girl_face", {}, {}},
             {ReportKind::Bustup, 9, "nowhere", {}, {}}, {ReportKind::Glass, 0, "g1", "", "g3"}});
    EXPECT_EQ(s.background(), "room");
    EXPECT_EQ(s.bustups()[2], "girl girl_face");
    EXPECT_EQ(s.glass()[2], "g3");

    changes = s.apply({{ReportKind::Reset, 0, {}, {}, {}}, reg("n", "7", false)});
    EXPECT_TRUE(changes.variablesRebuilt);
    ASSERT_EQ(s.variables().size(), 2u);
    EXPECT_EQ(s.variables()[0].name, "Hero");
    EXPECT_EQ(s.variables()[1].value, "7");
    EXPECT_EQ(s.background(), "");
    EXPECT_EQ(s.bustups()[2], "");
    // The global keeps its row after the rebuild.
    s.apply({reg("HERO", "Tomaru", true)});
    ASSERT_EQ(s.variables().size(), 2u);
    EXPECT_EQ(s.variables()[0].value, "Tomaru");
}

TEST(DebugState, TheLogKeepsTheNewestTags) {
    DebugState s(936);
    std::deque<Report> burst;
    for (size_t i = 0; i < DebugState::MaxTags + 10; ++i)
        burst.push_back(code(1, "<K>"));
    const auto changes = s.apply(burst);
    EXPECT_EQ(changes.tagsDropped, 10u);
    EXPECT_EQ(s.tags().size(), DebugState::MaxTags);
    EXPECT_EQ(s.tags().front().number, 11u);
}

TEST(TextCodec, EngineTextOfBothCodePages) {
    struct Case {
        int codePage;
        std::string engine; // bytes of the code page
        std::string utf8;
    };
    const Case cases[] = {
        {936, "\xD0\xD5", "姓"},
        {932, "\x83\x65\x83\x58\x83\x67", "テスト"},
        {936, "plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debugger::toUtf8(c.engine, c.codePage), c.utf8);
        EXPECT_EQ(debugger::fromUtf8(c.utf8, c.codePage), c.engine);
    }
    // What the code page cannot hold becomes '?'; a broken byte does not stop the rest.
    EXPECT_EQ(debugger::fromUtf8("a😀b", 936), "a?b");
    EXPECT_EQ(debugger::toUtf8("a\xFF" "b", 936), "a\xEF\xBF\xBD" "b");
}

} // namespace
