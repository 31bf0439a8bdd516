/*
 * Checks how a computed digest is compared with the one a user typed or pasted, and the exact
 * Chinese status line for each outcome.
 */
#include "core/Comparison.h"

#include <gtest/gtest.h>

TEST(Comparison, ExpectedDigestIgnoresCaseAndSurroundingSpace) {
    const char* empty = "d41d8cd98f00b204e9800998ecf8427e";
    struct Case {
        const char* expected;
        Comparison comparison;
    };
    // Space is dropped at the ends only: a blank inside the digits makes the values differ, as
    // does one digit too few or too many. An empty or blank value is Different, not a comparison
    // left out.
    const Case cases[] = {
        {"d41d8cd98f00b204e9800998ecf8427e", Comparison::Equal},
        {"D41D8CD98F00B204E9800998ECF8427E ", Comparison::Equal},
        {"\t d41d8cd98f00b204e9800998ECF8427E\r\n", Comparison::Equal},
        {"", Comparison::Different},
        {"   ", Comparison::Different},
        {"d41d8cd98f00b204e9800998ecf8427", Comparison::Different},
        {"d41d8cd98f00b204e9800998ecf8427e0", Comparison::Different},
        {"d41d8cd98f00b204 e9800998ecf8427e", Comparison::Different},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareDigest(empty, c.expected), c.comparison) << '"' << c.expected << '"';
    }
    EXPECT_EQ(comparisonStatus(Comparison::Equal),
              "计算出的MD5值 = 正确的MD5值:源文件没有被修改过");
    EXPECT_EQ(comparisonStatus(Comparison::Different), "XXXXXX两个值不等XXXXXX");
}
