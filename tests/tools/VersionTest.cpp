// vntool --version, as vnplay and md5check answer it.
#include "ToolRun.h"

#include <gtest/gtest.h>

// Checks that --version wins wherever it stands, even after a --game folder that need not exist or
// before a command, whose output must not appear.
TEST(VntoolVersion, PrintsTheProjectsVersionWhereverItStands) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--version"}, {"--game", "/nonexistent", "--version"}, {"--version", "pak", "list"}}) {
        const tooltest::ToolRun r = tooltest::vntool(words);
        EXPECT_EQ(r.exit, 0) << words.size() << r.err;
        EXPECT_EQ(r.out, std::string("vntool ") + VN_PROJECT_VERSION + "\n") << words.size();
    }
}
