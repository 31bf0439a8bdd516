/*
 * Checks how a load name is cut down to a picture name, and how the seen list keeps names in
 * first-seen order and first spelling.
 */
#include "graphics/SeenPictures.h"

#include <gtest/gtest.h>

using graphics::SeenPictures;

TEST(SeenPictures, NamesLoseTheFirstFolderAndTheExtension) {
    EXPECT_EQ(SeenPictures::reduce("cg\\bg01.*"), "bg01");
    EXPECT_EQ(SeenPictures::reduce("cg\\hero\\smile.*"), "hero\\smile");
    EXPECT_EQ(SeenPictures::reduce("data\\v1.2\\rule.*"), "v1.2\\rule");
    EXPECT_EQ(SeenPictures::reduce("bare"), "bare");
}

TEST(SeenPictures, FirstSeenOrderWithoutRepeatsOfAnyCase) {
    SeenPictures seen;
    seen.recordLoadName("cg\\BG01.*");
    seen.recordLoadName("cg\\ev02.*");
    seen.recordLoadName("cg\\bg01.*");
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"BG01", "ev02"}));
    EXPECT_TRUE(seen.contains("Bg01"));
    EXPECT_FALSE(seen.contains("ev03"));
    // assign replaces the earlier names under the same rule: "A" folds into "a".
    seen.assign({"a", "b", "A"});
    EXPECT_EQ(seen.names(), (std::vector<ScanString>{"a", "b"}));
}
