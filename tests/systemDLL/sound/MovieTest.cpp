// Where a movie goes on the screen and how the MOVIE tag names its file.
#include "sound/MoviePlayback.h"
#include "sound/SoundCommands.h"

#include <gtest/gtest.h>

namespace {

TEST(MoviePlacement, ScaledToTheWidthOrAtItsOwnSizeCentredThenOffset) {
    struct Case {
        int32_t w, h, screenW, screenH, dx, dy;
        bool scale;
        platform::Rect expected;
    };
    // The rectangles are left, top, right, bottom. Scaled, 1280x720 becomes 800x450 with its top
    // at (600 - 450) / 2 = 75. Unscaled, 1024x768 starts at (800 - 1024) / 2 = -112, which the
    // offset of 5 makes -107, and its right edge is -107 + 1024 = 917; nothing is clipped to the
    // screen.
    const Case cases[] = {
        {640, 480, 800, 600, 0, 0, true, {0, 0, 800, 600}},
        {640, 480, 800, 600, 0, 20, true, {0, 20, 800, 620}},
        {640, 480, 800, 600, -10, 0, true, {-10, 0, 790, 600}},
        {1280, 720, 800, 600, 0, 0, true, {0, 75, 800, 525}},  // 800 x 450
        {320, 240, 800, 600, 0, 0, true, {0, 0, 800, 600}},
        {640, 480, 800, 600, 0, 0, false, {80, 60, 720, 540}}, // own size, centred
        {1024, 768, 800, 600, 5, 5, false, {-107, -79, 917, 689}},
        {641, 481, 800, 600, 0, 0, true, {0, 0, 800, 600}},    // 800 * 481 / 641 = 600.3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sound::moviePlacement(c.w, c.h, c.screenW, c.screenH, c.dx, c.dy, c.scale), c.expected)
            << c.w << "x" << c.h << " offset " << c.dx << "," << c.dy << (c.scale ? " scaled" : "");
    }
}

TEST(MovieName, FolderUnlessTheNameHasABackslashAndAWildcardWithoutADot) {
    struct Case {
        const char* folder;
        const char* src;
        const char* expected;
    };
    // A backslash is put between folder and name even when the folder is empty or already ends in
    // one. A backslash inside the name drops the folder, whether or not the name has a dot.
    const Case cases[] = {
        {"mpeg\\", "op", "mpeg\\\\op.*"}, // the folder's own backslash and a second one
        {"mpeg\\", "op.mpg", "mpeg\\\\op.mpg"},
        {"mpeg\\", "movie\\op", "movie\\op.*"},
        {"mpeg\\", "movie\\op.avi", "movie\\op.avi"},
        {"", "op", "\\op.*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound::movieName(c.folder, c.src).view(), c.expected) << c.folder << " + " << c.src;
}

} // namespace
