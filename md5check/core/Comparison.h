#pragma once
// Comparing the computed digest with the one the player typed, and the status texts for it.

#include <string_view>

inline constexpr std::string_view kEqualStatus = "计算出的MD5值 = 正确的MD5值:源文件没有被修改过";
inline constexpr std::string_view kDifferentStatus = "XXXXXX两个值不等XXXXXX";

enum class Comparison { Equal, Different };

// The expected text is trimmed of surrounding spaces and control characters and made lower
// case (ASCII letters only) first; an empty expected text is always different.
[[nodiscard]] Comparison compareDigest(std::string_view computed, std::string_view expected);

[[nodiscard]] std::string_view comparisonStatus(Comparison comparison);
