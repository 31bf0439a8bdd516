#pragma once
// Engine text (code page 932 or 936) to and from UTF-8, through iconv.
#include <string>
#include <string_view>

namespace debugger {

std::string toUtf8(std::string_view text, int codePage);
// Characters the code page cannot hold become '?'.
std::string fromUtf8(std::string_view utf8, int codePage);

} // namespace debugger
