#pragma once
// Script expressions: strictly left to right, no precedence, no parentheses. Values are
// texts; a text that passes the number test takes part as a 32-bit number.
//
//   script::ExpressionContext ctx{variables};
//   int32_t n = script::evaluate("count+1", ctx, &text);
#include "base/ScanString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace script {

class Variables;

struct ExpressionContext {
    Variables& variables;
    // Answers whether the picture named in graphic(...) has been seen. Without it every
    // picture counts as unseen.
    std::function<bool(std::string_view picture)> pictureSeen;
    // The source of random(...); the C library's rand() when empty.
    std::function<int()> random;
};

// Evaluates expression; answers the number of the result text and, when resultText is
// given, stores the result text there (empty when nothing was combined). initial, when
// given, is the accumulator's starting value.
int32_t evaluate(std::string_view expression, ExpressionContext& context,
                 ScanString* resultText = nullptr,
                 std::optional<std::string_view> initial = std::nullopt);

// A condition holds when its result number is not 0.
inline bool condition(std::string_view expression, ExpressionContext& context) {
    return evaluate(expression, context) != 0;
}

// The value of one operand: "#name", "$literal", graphic(name), random(n), a variable's
// name or a literal.
ScanString operandValue(std::string_view operand, ExpressionContext& context);

// The CALC tag: attributes workname (or work), operator and mode. Evaluates operator and
// stores the result text in the named variable, a global one when mode is "global".
void calc(std::string_view tagText, ExpressionContext& context);

} // namespace script
