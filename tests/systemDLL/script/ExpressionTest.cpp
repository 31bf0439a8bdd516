#include "base/Report.h"
#include "platform/CodePage.h"
#include "script/Expression.h"
#include "script/Variables.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

struct Var {
    const char* name;
    const char* value;
};

struct Case {
    const char* expression;
    std::vector<Var> variables; // work variables, values in UTF-8
    const char* text;
    int32_t number;
};

void runCases(const std::vector<Case>& cases, int codePage) {
    platform::setAnsiCodePage(codePage);
    for (const Case& c : cases) {
        script::Variables variables;
        for (const Var& v : c.variables)
            variables.set(platform::fromUtf8(v.name, codePage), platform::fromUtf8(v.value, codePage),
                          script::Scope::Work);
        script::ExpressionContext context{variables, {}, {}};
        ScanString text;
        int32_t number = script::evaluate(platform::fromUtf8(c.expression, codePage), context, &text);
        EXPECT_EQ(platform::toUtf8(text, codePage), c.text) << c.expression << " cp" << codePage;
        EXPECT_EQ(number, c.number) << c.expression << " cp" << codePage;
    }
    platform::setAnsiCodePage(936);
}

} // namespace

TEST(Expression, LeftToRightWithEveryRule) {
    const std::vector<Case> cases = {
        {"$1+$2*3", {}, "9", 9},
        // 1 and 2 stand before operators and so name (empty) variables.
        {"1+2*3", {}, "0", 0},
        {"count+1", {{"count", "41"}}, "42", 42},
        {"count+1", {}, "1", 1},
        {"+1", {}, "1", 1},
        {"-3", {}, "-3", -3},
        {"x*-1", {{"x", "7"}}, "-7", -7},
        {"x=5", {{"x", "5"}}, "1", 1},
        {"x=5", {{"x", "５"}}, "1", 1},
        {"x==5", {{"x", "5"}}, "0", 0},
        {"x<=3", {{"x", "1"}}, "0", 0},
        {"x<3", {{"x", "1"}}, "1", 1},
        {"x>3", {{"x", "1"}}, "0", 0},
        {"x!3", {{"x", "1"}}, "1", 1},
        {"x%3", {{"x", "10"}}, "1", 1},
        {"x/3", {{"x", "-7"}}, "-2", -2},
        // A first operand that is text counts as 0, or 1 when it is "true".
        {"word=$yes", {{"word", "yes"}}, "0", 0},
        {"word+$no", {{"word", "yes"}}, "0no", 0},
        {"word", {{"word", "TRUE"}}, "1", 1},
        // A leading "+" starts the accumulator as text.
        {"+word=$YES", {{"word", "yes"}}, "1", 1},
        {"+word!$YES", {{"word", "yes"}}, "0", 0},
        {"+word!$no", {{"word", "yes"}}, "1", 1},
        {"+$ab+$cd", {}, "abcd", 0},
        {"+word=$", {{"word", ""}}, "1", 1},
        // A missing last operand is not combined.
        {"5-", {}, "0", 0},
        // Bare names: a condition holds for "true" or a non-zero number.
        {"flag", {{"flag", "true"}}, "1", 1},
        {"flag", {{"flag", "12"}}, "12", 12},
        {"flag", {{"flag", "no"}}, "0", 0},
        {"flag", {}, "0", 0},
        {"12", {}, "12", 12},
        // "true" after an operator is 1 when the accumulator is a number.
        {"n+$TRUE", {{"n", "1"}}, "2", 2},
        // Division and remainder by zero give 0; overflow wraps.
        {"x/$0", {{"x", "5"}}, "0", 0},
        {"x%$0", {{"x", "5"}}, "0", 0},
        {"x+$1", {{"x", "2147483647"}}, "-2147483648", INT_MIN},
        {"x/-1", {{"x", "-2147483648"}}, "-2147483648", INT_MIN},
        {"x%-1", {{"x", "-2147483648"}}, "0", 0},
        // A name containing "random" or "graphic" needs '#'.
        {"#myrandom+$1", {{"myrandom", "4"}}, "5", 5},
        {"", {}, "", 0},
    };
    runCases(cases, 936);
    runCases(cases, 932);
}

TEST(Expression, FullWidthOperatorsAreOperators) {
    const std::vector<Case> cases = {
        // "＄" is no '$': "＄１" is a text that is no number, so it is appended.
        {"x＋＄１", {{"x", "2"}}, "2＄１", 21},
        {"x＋$1", {{"x", "2"}}, "3", 3},
        {"x＊－1", {{"x", "4"}}, "-4", -4},
        {"x＝５", {{"x", "5"}}, "1", 1},
        {"x！5", {{"x", "5"}}, "0", 0},
        {"x＜5", {{"x", "4"}}, "1", 1},
        {"x／2", {{"x", "9"}}, "4", 4},
        {"x％2", {{"x", "9"}}, "1", 1},
        {"x－1", {{"x", "9"}}, "8", 8},
        {"x＞1", {{"x", "9"}}, "1", 1},
    };
    runCases(cases, 932);
    runCases(cases, 936);
}

TEST(Expression, RandomAndGraphicOperands) {
    script::Variables variables;
    std::set<std::string> seen{"cg01"};
    int next = 0;
    script::ExpressionContext context{
        variables, [&](std::string_view name) { return seen.count(std::string(name)) > 0; },
        [&] { return next++; }};
    std::set<int32_t> results;
    for (int i = 0; i < 12; ++i)
        results.insert(script::evaluate("random(6)", context));
    EXPECT_EQ(results, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    next = 7;
    // A negative n gives 0..|n|-1 (in an expression its '-' would be an operator).
    EXPECT_EQ(script::operandValue("random(-6)", context), "1");
    EXPECT_EQ(script::evaluate("random(0)", context), 0);
    EXPECT_EQ(script::evaluate("graphic(cg01)", context), 1);
    EXPECT_EQ(script::evaluate("graphic(\"cg01\")", context), 1);
    EXPECT_EQ(script::evaluate("graphic(cg02)", context), 0);
    // Before an operator too, and without a callback nothing counts as seen.
    EXPECT_EQ(script::evaluate("graphic(cg01)+$1", context), 2);
    script::ExpressionContext blind{variables, {}, {}};
    EXPECT_EQ(script::evaluate("graphic(cg01)", blind), 0);
    // The C library's rand() when no source is given.
    int32_t r = script::evaluate("random(3)", blind);
    EXPECT_TRUE(r >= 0 && r < 3);
}

TEST(Expression, ThousandsOfOperatorsEvaluateInOnePass) {
    script::Variables variables;
    script::ExpressionContext context{variables, {}, {}};
    std::string e = "$0";
    for (int i = 0; i < 5000; ++i)
        e += "+$1";
    EXPECT_EQ(script::evaluate(e, context), 5000);
    std::string garbage(20000, '-');
    EXPECT_EQ(script::evaluate(garbage, context), 0);
}

TEST(Variables, GlobalsShadowWorkAndNamesIgnoreCase) {
    platform::setAnsiCodePage(932);
    script::Variables v;
    v.set("Flag", "1", script::Scope::Work);
    EXPECT_TRUE(v.exists("FLAG"));
    EXPECT_EQ(v.findOrCreate("flag", script::Scope::Work).value, "1");
    v.set("FLAG", "g", script::Scope::Global);
    EXPECT_EQ(v.find("flag")->value, "g");
    EXPECT_EQ(v.findOrCreate("flag", script::Scope::Work).value, "g");
    EXPECT_EQ(v.work().size(), 1u);
    EXPECT_EQ(v.globals().size(), 1u);
    // Full-width Latin letters compare without case too; trail bytes are never folded
    // ("ア" 83 41 and "ャ" 83 61 differ only in a trail byte that looks like A/a).
    v.set(platform::fromUtf8("Ｎａｍｅ", 932), "w", script::Scope::Work);
    EXPECT_TRUE(v.exists(platform::fromUtf8("ｎＡＭＥ", 932)));
    v.set(platform::fromUtf8("ア", 932), "a", script::Scope::Work);
    EXPECT_FALSE(v.exists(platform::fromUtf8("ャ", 932)));
    EXPECT_FALSE(v.exists("unknown"));
    EXPECT_EQ(v.work().size(), 3u);
    v.clearWork();
    EXPECT_FALSE(v.exists(platform::fromUtf8("ア", 932)));
    EXPECT_TRUE(v.exists("flag"));
    platform::setAnsiCodePage(936);
}

TEST(Calc, StoresTheResultAndReportsEveryChange) {
    std::vector<std::string> reports;
    int sink = report::addSink([&](std::string_view kind, const std::vector<std::string>& f) {
        if (kind == "var")
            reports.push_back(f.at(0) + "=" + f.at(1) + "/" + f.at(2));
    });
    script::Variables v;
    script::ExpressionContext context{v, {}, {}};
    script::calc("<CALC workname=\"#count\" operator=\"count+1\">", context);
    script::calc("<CALC work=\"count\" operator=\"count+1\">", context);
    EXPECT_EQ(v.find("count")->value, "2");
    // '+1' alone stores 1: the old value only enters through the name.
    script::calc("<CALC workname=\"count\" operator=\"+1\">", context);
    EXPECT_EQ(v.find("count")->value, "1");
    // mode global (any case) writes a global; without it a global of that name wins.
    script::calc("<CALC workname=\"g\" operator=\"$5\" mode=\"Global\">", context);
    script::calc("<CALC workname=\"g\" operator=\"g*2\">", context);
    EXPECT_EQ(v.globals().size(), 1u);
    EXPECT_EQ(v.globals()[0].value, "10");
    // No name: nothing happens.
    script::calc("<CALC operator=\"$5\">", context);
    report::removeSink(sink);
    const std::vector<std::string> expected = {"count=/0", "count=1/0", "count=2/0", "count=1/0",
                                               "g=/1",     "g=5/1",     "g=10/1"};
    EXPECT_EQ(reports, expected);
}
