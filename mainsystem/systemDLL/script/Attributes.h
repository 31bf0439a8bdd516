#pragma once
// Reading a tag's attributes.
//
// The runtime rule is how every tag handler reads its attributes: " name" found without
// ASCII case, the value after '=' in double quotes, "{var}" replaced by a variable's value.
// The directive rule serves the preprocessor and the label search: "name=" or "NAME=" with
// case, nothing substituted. Both keep the quirks scripts rely on (see the .cpp).
#include "base/ScanString.h"

#include <string_view>

namespace script {

class Variables;

// The value of attribute `name` in `tagText` by the runtime rule. A missing attribute gives
// defaultValue; a present but empty one gives empty text. A value "{x}..." gives the value
// of the variable x (a work lookup, created empty when unknown).
ScanString runtimeAttribute(std::string_view tagText, std::string_view name, Variables& variables,
                            std::string_view defaultValue = {});

// The value of `name` in `text` by the directive rule.
ScanString directiveAttribute(std::string_view text, std::string_view name,
                              std::string_view defaultValue = {});

// Truth words compare without case. Answers true for "ON"/"TRUE", false for "OFF"/"FALSE",
// and defaultValue for anything else; handlers that accept other words test them with
// textrules::equalsNoCase.
bool truthValue(std::string_view value, bool defaultValue);

} // namespace script
