// The full-screen depth choice, a pure function over the modes the platform reports.
#include "graphics/DisplayDevice.h"

#include <gtest/gtest.h>

using namespace graphics;

namespace {

struct DepthCase {
    const char* name;
    int32_t desktop;
    std::vector<int32_t> offered;
    int32_t chosen;
};

// The desktop depth is taken wherever it stands in the list. Failing that, 16 is the fallback even
// when it was not offered: {8, 15} gives 16.
TEST(DisplayDepth, TheDesktopDepthWinsThen24Then32Then16) {
    const DepthCase cases[] = {
        {"desktop offered beside 24 and 32", 16, {16, 24, 32}, 16},
        {"desktop first in the list", 32, {32, 24, 8}, 32},
        {"24 beats 32 either way round", 8, {32, 24}, 24},
        {"24 after 32 in the walk", 8, {24, 32}, 24},
        {"only 32", 16, {8, 32, 15}, 32},
        {"neither", 32, {8, 15}, 16},
        {"nothing offered", 24, {}, 16},
    };
    for (const DepthCase& c : cases)
        EXPECT_EQ(chooseDisplayDepth(c.desktop, c.offered), c.chosen) << c.name;
}

TEST(DisplayDepth, OnlyModesOfTheExactSizeCountAndAFailedEnumerationOffers16) {
    const std::vector<DisplayMode> modes{
        {800, 600, 8}, {1024, 768, 24}, {800, 600, 32}, {800, 601, 24}, {800, 600, 16}};
    // The exact matches keep their list order; 800 x 601 drops out although its width fits.
    EXPECT_EQ(depthsFor(modes, 800, 600), (std::vector<int32_t>{8, 32, 16}));
    EXPECT_EQ(depthsFor(std::nullopt, 800, 600), (std::vector<int32_t>{16}));
    // Repeated depths are not merged, so 300 equal modes run into the cap of MaxDisplayDepths.
    std::vector<DisplayMode> many(300, DisplayMode{640, 480, 24});
    EXPECT_EQ(depthsFor(many, 640, 480).size(), MaxDisplayDepths);
}

TEST(DisplayDevice, FullScreenAlwaysSucceedsAndRecordsTheChoice) {
    // Counts the enumerations: create and two mode changes together make two.
    int asked = 0;
    DisplayFactsSource facts;
    facts.desktopBits = [] { return 24; };
    facts.modes = [&asked] {
        ++asked;
        return std::optional<std::vector<DisplayMode>>{{{800, 600, 32}, {800, 600, 24}}};
    };
    DisplayDevice device(facts);
    device.create();
    EXPECT_TRUE(device.created());
    EXPECT_TRUE(device.setFullScreenMode(800, 600));
    // 32 comes first in the list, but 24 is the desktop's depth.
    EXPECT_EQ(device.chosenDepth(), 24);
    EXPECT_TRUE(device.fullScreen());
    EXPECT_TRUE(device.setFullScreenMode(1920, 1080)); // no mode of that size: still fine
    // With nothing offered at this size the fallback is recorded, not the desktop's 24.
    EXPECT_EQ(device.chosenDepth(), 16);
    EXPECT_EQ(asked, 2);
    device.restore();
    EXPECT_FALSE(device.fullScreen());
    device.release();
    EXPECT_FALSE(device.created());
}

} // namespace
