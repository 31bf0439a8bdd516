// The gallery's list files, its shown list and pages, the completion digits and how a full
// picture scrolls.
#include "text/Gallery.h"

#include <gtest/gtest.h>

#include <string>

using namespace text;

namespace {

std::vector<std::string> names(const std::vector<GalleryEntry>& entries) {
    std::vector<std::string> out;
    for (const GalleryEntry& e : entries)
        out.push_back(e.name.str() + ":" + std::to_string(e.scroll));
    return out;
}

std::vector<ScanString> seen(std::initializer_list<const char*> list) {
    std::vector<ScanString> out;
    for (const char* n : list)
        out.emplace_back(n);
    return out;
}

} // namespace

TEST(GalleryList, LinesGiveNamesAndScrollCodesInNameOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ev02\r\nev01,1\r\n", {"ev01:1", "ev02:0"}},
        {"wide,3,ignored,more\r\n", {"wide:3"}},
        {"a,\r\n,4\r\n\r\n", {"a:0"}},                 // no code, and lines without a name
        {"Ev01,2\r\nev01,4\r\nEV01\r\n", {"Ev01:2"}},  // a name given twice keeps its first line
        {"b,x\nc,-2", {"b:0", "c:-2"}},                // a lone LF, no final line end, junk code
        {"", {}},
        {"\r\n\r\n,,,\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(readGalleryList(c.text)), c.expected) << c.text;
}

TEST(GalleryList, AHundredThousandLinesReadAsManyEntries) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "pic" + std::to_string(i) + "," + std::to_string(i % 5) + "\r\n";
    const std::vector<GalleryEntry> entries = readGalleryList(text);
    ASSERT_EQ(entries.size(), 100000u);
    EXPECT_EQ(entries.front().name.str(), "pic0");
    const std::vector<GalleryEntry> shown = shownList(entries, seen({"pic99999", "nowhere"}), false);
    ASSERT_EQ(shown.size(), 100000u);
    EXPECT_EQ(shown[0].name.str(), "pic99999");
    EXPECT_EQ(shown[0].scroll, 4);
    EXPECT_EQ(shownPictures(shown), 1);
}

TEST(GalleryShownList, SeenOrderThenPlaceholdersOrEveryEntryWhenDebugging) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "cg" + std::to_string(100 + i) + "\r\n";
    const std::vector<GalleryEntry> entries = readGalleryList(text);
    // Seen in this order; "other" is not in the list and CG101 differs only in case.
    const std::vector<GalleryEntry> shown = shownList(entries, seen({"cg120", "other", "CG101", "cg110"}), false);
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[0].name.str(), "cg120");
    EXPECT_EQ(shown[1].name.str(), "cg101");
    EXPECT_EQ(shown[2].name.str(), "cg110");
    for (size_t k = 3; k < shown.size(); ++k)
        EXPECT_TRUE(shown[k].name.empty()) << k;
    EXPECT_EQ(shownPictures(shown), 3);
    EXPECT_EQ(completionPercent(3, 25), 12);
    // Page 0 holds 20 positions (3 thumbnails, 17 placeholders) and is not the last;
    // page 1 holds the 5 placeholders left and is.
    EXPECT_FALSE(lastGalleryPage(0, 25));
    EXPECT_TRUE(lastGalleryPage(1, 25));

    const std::vector<GalleryEntry> all = shownList(entries, {}, true);
    EXPECT_EQ(names(all), names(entries));
    EXPECT_EQ(shownPictures(all), 25);
}

TEST(GalleryPages, PlacesAndLastPages) {
    EXPECT_EQ(thumbnailPlace(0), (GalleryPlace{130, 90}));
    EXPECT_EQ(thumbnailPlace(4), (GalleryPlace{570, 90}));
    EXPECT_EQ(thumbnailPlace(5), (GalleryPlace{130, 175}));
    EXPECT_EQ(thumbnailPlace(19), (GalleryPlace{570, 345}));
    struct Case {
        int32_t page;
        int32_t positions;
        bool last;
    };
    const Case cases[] = {{0, 0, true}, {0, 19, true}, {0, 20, true}, {0, 21, false},
                          {1, 21, true}, {1, 40, true}, {1, 41, false}, {4999, 100000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(lastGalleryPage(c.page, c.positions), c.last) << c.page << " of " << c.positions;
}

TEST(GalleryCompletion, PercentAndRightAlignedDigits) {
    EXPECT_EQ(completionPercent(0, 0), 0); // an empty list
    EXPECT_EQ(completionPercent(1, 3), 33);
    EXPECT_EQ(completionPercent(25, 25), 100);
    EXPECT_EQ(completionPercent(99999, 100000), 99);
    struct Case {
        int32_t percent;
        std::vector<int32_t> digits;
    };
    const Case cases[] = {{0, {-1, -1, 0}}, {7, {-1, -1, 7}}, {12, {-1, 1, 2}},
                          {100, {1, 0, 0}}, {-5, {-1, -1, 0}}, {4000, {9, 9, 9}}};
    for (const Case& c : cases)
        EXPECT_EQ(completionDigits(c.percent), c.digits) << c.percent;
}

TEST(GalleryScroll, TheFiveCodesOnAnEightHundredBySixHundredScreen) {
    struct Case {
        int32_t code;
        int32_t w;
        int32_t h;
        ScrollPlan plan;
    };
    const Case cases[] = {
        {0, 1280, 600, {0, 0, 0, 0, 0, 0}},
        {1, 1280, 600, {0, 0, -480, 0, 480, 48}}, // 480 steps over 4.8 s: 10 ms a pixel
        {2, 1280, 600, {-480, 0, 0, 0, 480, 48}},
        {3, 800, 1500, {0, 0, 0, -900, 900, 90}},
        {4, 800, 1500, {0, -900, 0, 0, 900, 90}},
        {1, 800, 600, {0, 0, 0, 0, 0, 0}},   // not wider: no scroll
        {3, 1280, 500, {0, 0, 0, 0, 0, 0}},  // not taller
        {9, 1280, 1500, {0, 0, 0, 0, 0, 0}}, // no such code
        {1, 805, 600, {0, 0, -5, 0, 5, 0}},  // a few pixels: steps without a time
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollPlan(c.code, c.w, c.h, 800, 600), c.plan) << c.code << " " << c.w << "x" << c.h;
}
