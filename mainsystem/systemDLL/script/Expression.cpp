/*
 * Splits an expression at its operator characters and folds the operands into one text
 * accumulator. evaluate finds the operators with nextOperator, has operandValue turn an operand
 * into a text, and gives it to combine, which chooses between arithmetic, joining and comparison.
 * The accumulator stays a text between steps and is tested again for being a number at the next
 * one. calc does this for a tag and stores the result.
 */
#include "script/Expression.h"

#include "platform/CodePage.h"
#include "script/Attributes.h"
#include "script/Variables.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

namespace script {

namespace {

// The order matters: a character's position here is also its position in the full-width list and
// in WideOperators::codes.
constexpr std::string_view kOperators = "+-*/%<>!=";

// The full-width operator characters of one code page, in the order of kOperators.
struct WideOperators {
    // 0 where the character has no two-byte form in the code page.
    std::array<uint32_t, 9> codes{};
};

WideOperators wideOperatorsFor(int codePage) {
    static constexpr const char* utf8[] = {"＋", "－", "＊", "／", "％", "＜", "＞", "！", "＝"};
    WideOperators w;
    for (size_t i = 0; i < w.codes.size(); ++i) {
        std::string bytes = platform::fromUtf8(utf8[i], codePage);
        w.codes[i] = bytes.size() == 2 ? platform::charCode(bytes, 0, codePage) : 0;
    }
    return w;
}

// Both tables are built once, at the first call.
const WideOperators& wideOperators(int codePage) {
    static const WideOperators japanese = wideOperatorsFor(platform::CodePageJapanese);
    static const WideOperators chinese = wideOperatorsFor(platform::CodePageChinese);
    return codePage == platform::CodePageJapanese ? japanese : chinese;
}

struct OperatorAt {
    size_t pos = std::string_view::npos;
    size_t length = 0;
    char op = 0; // the half-width form
};

OperatorAt nextOperator(std::string_view text, size_t from, int codePage) {
    const WideOperators& wide = wideOperators(codePage);
    for (size_t i = from; i < text.size();) {
        // Steps over whole characters, so a full-width operator is compared at a character's start
        // and not across the trail byte of one character and the lead byte of the next.
        size_t n = platform::charLength(text, i, codePage);
        if (n == 1) {
            if (kOperators.find(text[i]) != std::string_view::npos)
                return {i, 1, text[i]};
        } else {
            uint32_t code = platform::charCode(text, i, codePage);
            for (size_t k = 0; k < wide.codes.size(); ++k) {
                if (code == wide.codes[k])
                    return {i, 2, kOperators[k]};
            }
        }
        i += n;
    }
    return {};
}

bool isNumber(std::string_view text) { return textrules::isNumberText(text); }
int32_t number(std::string_view text) { return textrules::numberFromText(text); }

// The text between the first '(' after `from` and the ')' after it (or the end).
std::string_view parenthesised(std::string_view text, size_t from) {
    size_t open = text.find('(', from);
    if (open == std::string_view::npos)
        return {};
    size_t close = text.find(')', open + 1);
    return text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                   : close - open - 1);
}

int32_t apply(char op, int32_t a, int32_t x) {
    // 32-bit arithmetic wraps; division and remainder by zero give 0.
    uint32_t ua = static_cast<uint32_t>(a), ux = static_cast<uint32_t>(x);
    switch (op) {
    case '+': return static_cast<int32_t>(ua + ux);
    case '-': return static_cast<int32_t>(ua - ux);
    case '*': return static_cast<int32_t>(ua * ux);
    case '/':
        if (x == 0)
            return 0;
        // INT_MIN / -1 does not fit in 32 bits and is undefined in C++, so the negation is done
        // unsigned and wraps back to INT_MIN.
        if (x == -1)
            return static_cast<int32_t>(0u - ua);
        return a / x;
    case '%':
        // INT_MIN % -1 is undefined as well, while a remainder by -1 is 0 for every a.
        if (x == 0 || x == -1)
            return 0;
        return a % x;
    case '=': return a == x ? 1 : 0;
    case '<': return a < x ? 1 : 0;
    case '>': return a > x ? 1 : 0;
    case '!': return a != x ? 1 : 0;
    default: return a;
    }
}

// Combines the accumulator with one operand under the current operator.
void combine(std::optional<std::string>& acc, char op, std::string x) {
    bool accUnsetOrEmpty = !acc || acc->empty();
    bool xNumber = isNumber(x);
    // So "-5" is 0 minus 5.
    if (accUnsetOrEmpty && xNumber && op)
        acc = "0";
    bool accNumber = acc && isNumber(*acc);
    if (accNumber && op && textrules::equalsNoCase(x, "true")) {
        x = "1";
        xNumber = true;
    }
    if (accNumber && xNumber) {
        acc = std::to_string(apply(op, number(*acc), number(x)));
        return;
    }
    // Reached when at least one side is not a number: "abc" and "5" give "abc5", whereas "12" and
    // "3" were added above to 15.
    if (op == '+') {
        acc = (acc ? *acc : std::string()) + x;
        return;
    }
    // What is left gives a number. Against an unset accumulator both '=' and '!' give 0. A first
    // operand without an operator keeps its number; other text becomes 1 for "true" and 0
    // otherwise.
    int32_t result;
    if (op == '=')
        result = acc && textrules::namesEqual(*acc, x) ? 1 : 0;
    else if (op == '!')
        result = acc && !textrules::namesEqual(*acc, x) ? 1 : 0;
    else if (accUnsetOrEmpty && xNumber && !op)
        result = number(x);
    else
        result = textrules::equalsNoCase(x, "true") ? 1 : 0;
    acc = std::to_string(result);
}

} // namespace

ScanString operandValue(std::string_view operand, ExpressionContext& context) {
    if (!operand.empty() && operand.front() == '#')
        return context.variables.findOrCreate(operand.substr(1), Scope::Work).value;
    if (!operand.empty() && operand.front() == '$')
        return ScanString(operand.substr(1));
    ScanString text(operand);
    // The word counts wherever it stands in the operand, so a longer name containing it comes here
    // too, unless a '#' in front sent it to the lookup above.
    if (size_t at = text.find("graphic"); at != ScanString::npos) {
        std::string name;
        for (char c : parenthesised(operand, at)) {
            if (c != '"')
                name += c;
        }
        bool seen = context.pictureSeen && context.pictureSeen(name);
        return ScanString(seen ? "1" : "0");
    }
    if (size_t at = text.find("random"); at != ScanString::npos) {
        int32_t n = number(parenthesised(operand, at));
        if (n == 0)
            return ScanString("0");
        int r = context.random ? context.random() : std::rand();
        if (r < 0)
            r = static_cast<int>(static_cast<unsigned>(r) & INT_MAX);
        // rand() is never negative, so the remainder lies in 0..|n|-1 for either sign of n.
        return ScanString(std::to_string(n == INT_MIN ? r : r % n));
    }
    // A number is not looked up as a name, so a variable called 12 is reached as #12. An unknown
    // name stays as its own text.
    if (!isNumber(operand)) {
        if (const Variable* v = context.variables.find(operand))
            return v->value;
    }
    return text;
}

// With count at 4, "count+$1*2" gives 10: 4 plus 1 is 5, and that is doubled. The 1 needs its '$'
// because a bare word before an operator is looked up as a variable; the last operand may be a
// plain number.
int32_t evaluate(std::string_view e, ExpressionContext& context, ScanString* resultText,
                 std::optional<std::string_view> initial) {
    const int codePage = platform::ansiCodePage();
    std::optional<std::string> acc;
    if (initial)
        acc = std::string(*initial);
    char op = 0;
    bool operatorJustRead = false;
    size_t start = 0; // where the current operand begins
    // Where the search for the next operator goes on; it runs ahead of start once a sign has been
    // stepped over.
    size_t pos = 0;
    for (;;) {
        OperatorAt found = nextOperator(e, pos, codePage);
        if (found.pos == std::string_view::npos) {
            std::string_view last = e.substr(start);
            if (!last.empty())
                combine(acc, op, operandValue(last, context).str());
            break;
        }
        if (found.pos == start) {
            if (operatorJustRead) {
                // A sign of the next operand, as in x*-1.
                pos = found.pos + found.length;
            } else {
                op = found.op;
                start = pos = found.pos + found.length;
                operatorJustRead = true;
            }
            continue;
        }
        operatorJustRead = false;
        std::string_view operand = e.substr(start, found.pos - start);
        ScanString probe(operand);
        bool special = probe.find("random") != ScanString::npos ||
                       probe.find("graphic") != ScanString::npos || operand.front() == '#' ||
                       operand.front() == '$';
        // A word before an operator always names a variable.
        std::string value = special ? operandValue(operand, context).str()
                                    : operandValue("#" + std::string(operand), context).str();
        combine(acc, op, std::move(value));
        // The operator is left unread: the operand belonged to the op before it, and the next
        // round finds this one at start and makes it current.
        start = pos = found.pos;
    }
    std::string result = acc ? *acc : std::string();
    if (resultText)
        *resultText = result;
    return number(result);
}

void calc(std::string_view tagText, ExpressionContext& context) {
    Variables& variables = context.variables;
    ScanString name = runtimeAttribute(tagText, "workname", variables);
    if (name.empty())
        name = runtimeAttribute(tagText, "work", variables);
    ScanString expression = runtimeAttribute(tagText, "operator", variables);
    ScanString mode = runtimeAttribute(tagText, "mode", variables);
    std::string_view n = name.view();
    if (!n.empty() && n.front() == '#')
        n.remove_prefix(1);
    // Without a target the expression is not evaluated, so it draws no random number and creates
    // no variable.
    if (n.empty())
        return;
    Scope scope = textrules::equalsNoCase(mode, "global") ? Scope::Global : Scope::Work;
    // The reference is held while evaluate may add variables, so findOrCreate has to hand out
    // references that survive later insertions.
    Variable& target = variables.findOrCreate(n, scope);
    ScanString result;
    evaluate(expression, context, &result);
    variables.assign(target, result);
}

} // namespace script
