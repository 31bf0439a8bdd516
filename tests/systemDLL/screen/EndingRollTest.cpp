// The ending roll: its step time from the music left, the side-picture list, and what its
// steps do to the credits and side-picture layers.
#include "ScreenTestSupport.h"

#include "graphics/EndingRoll.h"

using namespace graphics;
using namespace screentest;

TEST(EndingStepTime, FromTheMusicLeftAndTheCreditsTravel) {
    struct Case {
        int64_t current; // 100-ns units
        int64_t total;
        int32_t d;
        int32_t distance;
        int32_t ms;
    };
    const Case cases[] = {
        // 60 s left, 2400 pixels: 4.5 s kept back, 55.5 s / 2400 = 23 ms.
        {0, 600'000'000, 2400, 3000, 23},
        {100'000'000, 700'000'000, 2400, 3000, 23}, // only what is left counts
        // 2 s left: the whole of it over the travel, 2 s / 100 = 20 ms.
        {0, 20'000'000, 100, 700, 20},
        {0, 20'000'000, 50, 650, 40},
        // 4 s left (between 3 s and 4.5 s): timed as below 3 s, 4 s / 100 = 40 ms.
        {0, 40'000'000, 100, 700, 40},
        // Little or no music: 20 ms.
        {0, 0, 2400, 3000, 20},
        {5'000'000, 5'000'000, 2400, 3000, 20},
        {9'000'000, 5'000'000, 2400, 3000, 20}, // a position past the end
        {0, 46'000'000, 2400, 3000, 20},        // just over 4.5 s: nothing left beyond the hold
        // Credits not taller than the screen: timed over their height (2 s / 500, / 400;
        // 20 s / 400).
        {0, 20'000'000, 0, 500, 4},
        {0, 20'000'000, -200, 400, 5},
        {0, 200'000'000, -200, 400, 38},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endingStepMs({c.current, c.total}, c.d, c.distance), c.ms)
            << c.current << " of " << c.total << ", d " << c.d;
}

TEST(EndingSidePictures, OnlyAListWithSemicolonsNamesSidePictures) {
    struct Case {
        const char* file;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {}},
        {"one;two", {"one", "two"}},
        {"one;", {"one", ""}},
        {";;a", {"", "", "a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const ScanString& n : sidePictureNames(c.file))
            got.push_back(n.str());
        EXPECT_EQ(got, c.names) << c.file;
    }
    EXPECT_EQ(sidePlace(0).x, 300);
    EXPECT_EQ(sidePlace(0).y, 50);
    EXPECT_EQ(sidePlace(1).x, 420);
    EXPECT_EQ(sidePlace(3).y, 300);
}

namespace {

class CreditsRollSteps : public ScreenFixture {
protected:
    static constexpr int32_t CreditsHeight = Height + 1000; // d = 1000

    void SetUp() override {
        ScreenFixture::SetUp();
        solidPicture(m_credits, Width, CreditsHeight, {200, 200, 200});
        screen.addLayer(CreditsLayer, &m_credits, ColourKey::none(), 1, Visible::Yes);
        screen.moveLayer(CreditsLayer, 0, Height);
    }
    CreditsRoll::Loader loader() {
        return [this](MaskedPicture& p, const ScanString& name) {
            loads.push_back(name.str());
            if (name.view() == "missing")
                return false;
            solidPicture(p, 8, 8, {10, 20, 30});
            return true;
        };
    }
    int32_t opacity(int32_t id) {
        const ScreenLayer* l = screen.findLayer(id);
        return l ? l->opacity : -1;
    }

    Picture m_credits;
    std::vector<std::string> loads;
};

} // namespace

TEST_F(CreditsRollSteps, TheCreditsRiseAPixelAStepUntilTheyHaveGoneBy) {
    CreditsRoll roll(screen, Height, CreditsHeight - Height, {}, loader());
    int32_t steps = 0;
    while (!roll.through() && steps < 5000) {
        roll.step();
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(screen.findLayer(CreditsLayer)->top, Height);
        }
    }
    EXPECT_EQ(steps, CreditsHeight); // from y = H up to y = -d
    EXPECT_EQ(screen.findLayer(CreditsLayer)->top, -(CreditsHeight - Height) + 1);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(screen.findLayer(FirstSideLayer), nullptr);
}

TEST_F(CreditsRollSteps, SidePicturesFadeInAndOutOnTheirSlotsAtTheThresholds) {
    // Two side pictures, the second one missing: interval (1000 - 300) / 3 = 233 steps.
    CreditsRoll roll(screen, Height, CreditsHeight - Height, {"first", "missing"}, loader());
    int32_t c = 0;
    auto stepTo = [&](int32_t count) {
        while (c < count) {
            roll.step();
            ++c;
        }
    };
    stepTo(301); // steps 0-300: nothing beyond the first threshold yet
    EXPECT_EQ(screen.findLayer(FirstSideLayer), nullptr);
    stepTo(302); // step 301 passes the threshold
    ASSERT_NE(screen.findLayer(FirstSideLayer), nullptr);
    EXPECT_EQ(screen.findLayer(FirstSideLayer)->left, 300);
    EXPECT_EQ(screen.findLayer(FirstSideLayer)->top, 50);
    EXPECT_EQ(opacity(FirstSideLayer), 1);
    EXPECT_EQ(loads, (std::vector<std::string>{"first"}));
    // Multiples of 4 are left out: 100 fade steps end at step 433.
    stepTo(433);
    EXPECT_EQ(opacity(FirstSideLayer), 99);
    stepTo(434);
    EXPECT_EQ(opacity(FirstSideLayer), 100);
    // The next slot waits for the threshold 300 + 233, then takes the missing picture:
    // nothing on 202, while 201 stays (it fades out two slots later).
    stepTo(534);
    EXPECT_EQ(loads, (std::vector<std::string>{"first"}));
    stepTo(535);
    EXPECT_EQ(loads, (std::vector<std::string>{"first", "missing"}));
    EXPECT_EQ(screen.findLayer(FirstSideLayer + 1), nullptr);
    EXPECT_EQ(opacity(FirstSideLayer), 100);
    // The third slot (203, nothing to load) fades out slot 201 two slots back.
    stepTo(800);
    const int32_t before = opacity(FirstSideLayer);
    stepTo(1000);
    EXPECT_LT(opacity(FirstSideLayer), before);
    EXPECT_EQ(screen.findLayer(FirstSideLayer + 2), nullptr);
    roll.removeSides();
    EXPECT_EQ(screen.findLayer(FirstSideLayer), nullptr);
    EXPECT_NE(screen.findLayer(CreditsLayer), nullptr);
}

TEST_F(CreditsRollSteps, AFadeOutLowersEveryLayerByFourUntilTheCreditsAreGone) {
    CreditsRoll roll(screen, Height, CreditsHeight - Height, {"a", "b"}, loader());
    for (int i = 0; i < 310; ++i)
        roll.step();
    ASSERT_GT(opacity(FirstSideLayer), 0);
    const int32_t side = opacity(FirstSideLayer);
    roll.startFadeOut();
    int32_t steps = 0;
    while (!roll.finished() && steps < 100) {
        roll.step();
        ++steps;
    }
    EXPECT_EQ(steps, 25); // 100 / 4
    EXPECT_EQ(opacity(CreditsLayer), 0);
    EXPECT_EQ(opacity(FirstSideLayer), 0);
    EXPECT_GT(side, 0);
    EXPECT_EQ(loads, (std::vector<std::string>{"a"})); // no side picture begins while fading
}

TEST_F(ScreenFixture, ACreditsPictureTallerThan16384RowsRollsToItsLastRows) {
    // 20000 rows: grey, with the last 30 (the height of the screen) red.
    constexpr int32_t Tall = 20000;
    Picture credits;
    solidPicture(credits, Width, Tall, {90, 90, 90});
    credits.fill({0, Tall - Height, Width, Tall}, colour({10, 20, 220}));
    screen.addLayer(CreditsLayer, &credits, ColourKey::none(), 1, Visible::Yes);
    CreditsRoll roll(screen, Height, Tall - Height, {}, {});
    int32_t steps = 0;
    while (!roll.through()) {
        roll.step();
        ++steps;
    }
    screen.presentDirect();
    EXPECT_EQ(steps, Tall);
    // The last step moves the picture to -d + 1: the row above the red ones is still on top.
    EXPECT_EQ(screen.findLayer(CreditsLayer)->top, -(Tall - Height) + 1);
    EXPECT_EQ(at(back, 5, 0), (Bgr{90, 90, 90}));
    EXPECT_EQ(at(back, 5, 1), (Bgr{10, 20, 220}));
    EXPECT_EQ(at(back, 5, Height - 1), (Bgr{10, 20, 220}));
}
