// Input: byte 0 picks the code page; the rest is evaluated as an expression with a few
// variables set, and read as a CALC tag.
#include "platform/CodePage.h"
#include "script/Expression.h"
#include "script/Variables.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    platform::setAnsiCodePage(data[0] & 1 ? 932 : 936);
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    script::Variables variables;
    variables.set("x", "5", script::Scope::Work);
    variables.set("word", "yes", script::Scope::Work);
    variables.set("g", "-2147483648", script::Scope::Global);
    int counter = 0;
    script::ExpressionContext context{
        variables, [](std::string_view name) { return name.size() % 2 == 0; },
        [&] { return counter++; }};
    ScanString text;
    (void)script::evaluate(input, context, &text);
    (void)script::evaluate(input, context, nullptr, std::string_view("7"));
    script::calc(input, context);
    return 0;
}
