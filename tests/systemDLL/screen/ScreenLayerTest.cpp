// The layer set, the dirty rectangle and the three ways of presenting.
#include "ScreenTestSupport.h"

#include "graphics/Blend.h"

#include <chrono>
#include <future>

using namespace graphics;
using namespace screentest;

namespace {

// The three bytes stand in B, G, R order, so 200 is the blue byte here and 220 the red byte of Red
// below. The four colours differ in each channel, so a pixel drawn from the wrong layer can't
// match by chance.
constexpr Bgr Blue{200, 30, 10};
constexpr Bgr Red{10, 20, 220};
constexpr Bgr Green{5, 180, 40};
constexpr Bgr Grey{90, 90, 90};

// A layer keeps the address of its picture, so a picture has to live for as long as a present may
// still draw its layer.
class ScreenLayers : public ScreenFixture {
protected:
    // A full-screen background (id 0) shown and presented.
    void background(Bgr c = Blue) {
        // The background goes in with no key and one frame, so it covers the whole screen and a
        // pixel that shows it proves that nothing above was drawn there.
        solidPicture(m_background, Width, Height, c);
        screen.addLayer(0, &m_background, ColourKey::none(), 1, Visible::Yes);
        screen.invalidate(screen.screenRect(), PresentNow::Yes);
        // The present above already reached the window. Forgetting it here means that a later
        // window.rects() lists only what the test itself caused.
        window.clear();
    }
    // This is a member rather than a local of background(), because layer 0 points to it after
    // that method has returned.
    Picture m_background;
};

TEST_F(ScreenLayers, AddLayerReplacesTheIdAndStartsHiddenAtTheOrigin) {
    Picture first, second;
    solidPicture(first, 10, 10, Red);
    solidPicture(second, 12, 8, Green);
    ScreenLayer* a = screen.addLayer(5, &first, ColourKey::topLeft(), 2, Visible::Yes);
    // These fields are moved off their defaults so that the checks on b can tell a fresh layer
    // from one that inherited the old settings.
    a->left = 7;
    a->opacity = 30;
    a->frame = 1;
    // With the visibility left out the layer starts hidden, although the layer it replaces was
    // visible.
    ScreenLayer* b = screen.addLayer(5, &second, ColourKey::none(), 0);
    ASSERT_EQ(screen.findLayer(5), b);
    EXPECT_EQ(b->picture, &second);
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(b->left, 0);
    EXPECT_EQ(b->top, 0);
    EXPECT_EQ(b->opacity, 100);
    EXPECT_EQ(b->frame, 0);
    EXPECT_EQ(b->frames, 1); // 0 frames become one
    EXPECT_EQ(b->colourKey, ColourKey::none());
    EXPECT_EQ(b->rect(), (platform::Rect{0, 0, 12, 8}));
    EXPECT_EQ(b->mask, nullptr);

    MaskedPicture masked;
    maskedPicture(masked, 4, 4, Red, 255);
    // The mask comes from the type of the picture: a MaskedPicture hands over the address of its
    // own mask, while the plain Picture above left the pointer null.
    EXPECT_EQ(screen.addLayer(6, &masked)->mask, &masked.mask());
}

TEST_F(ScreenLayers, RemoveLayerMinusOneEmptiesTheSet) {
    Picture p;
    solidPicture(p, 4, 4, Red);
    for (int32_t id : {1, 2, 3})
        screen.addLayer(id, &p);
    // Taking one id out of the middle first shows that an ordinary id removes that layer alone.
    // Only -1 stands for the whole set.
    screen.removeLayer(2);
    EXPECT_EQ(screen.findLayer(2), nullptr);
    EXPECT_NE(screen.findLayer(3), nullptr);
    screen.removeLayer(-1);
    EXPECT_EQ(screen.findLayer(1), nullptr);
    EXPECT_EQ(screen.findLayer(3), nullptr);
}

TEST_F(ScreenLayers, NextFrameWrapsAfterTheLastFrameAndShowsIt) {
    // Three frames of 5 x 4: red, green, blue.
    Picture strip;
    strip.create(15, 4, 24);
    strip.fill(platform::Rect{0, 0, 5, 4}, colour(Red));
    strip.fill(platform::Rect{5, 0, 10, 4}, colour(Green));
    strip.fill(platform::Rect{10, 0, 15, 4}, colour(Blue));
    background(Grey);
    // Three frames in a strip 15 wide give 15 / 3 = 5 columns each, so frame n is taken from
    // columns 5n to 5n + 4 and drawn at the layer's own position.
    ScreenLayer* l = screen.addLayer(3, &strip, ColourKey::none(), 3, Visible::Yes);
    EXPECT_EQ(l->rect(), (platform::Rect{0, 0, 5, 4}));
    // The layer starts at frame 0, the red one, so four steps visit frames 1, 2, 0 and 1.
    const Bgr seen[] = {Green, Blue, Red, Green};
    for (const Bgr& expected : seen) {
        screen.nextFrame(3, PresentNow::Yes);
        EXPECT_EQ(at(back, 2, 2), expected) << "frame " << l->frame;
        // Had the whole strip been drawn, column 6 would be green here.
        EXPECT_EQ(at(back, 6, 2), Grey); // one frame wide
    }
    screen.setFrame(3, 2, PresentNow::Yes);
    EXPECT_EQ(at(back, 2, 2), Blue);
}

TEST_F(ScreenLayers, EmptyOrOffScreenDirtyRectanglesPresentNothing) {
    background();
    // The back buffer is painted over behind the Screen's back. If either call below drew
    // anything, the blue of the composition would replace the grey.
    fillSurface(back, Grey);
    screen.present(); // nothing is dirty
    screen.presentDirect();
    EXPECT_EQ(at(back, 0, 0), Grey);
    EXPECT_TRUE(window.rects().empty());

    // (The dirty rectangle is the bounding box of what changed: one at a time.)
    for (const platform::Rect off : {platform::Rect{Width + 5, 0, Width + 20, 10},
                                     platform::Rect{-30, -30, -1, -1}}) {
        screen.invalidate(off);
        screen.present();
        EXPECT_TRUE(window.rects().empty());
        EXPECT_TRUE(screen.dirtyRect().empty()); // discarded, not kept for later
        EXPECT_EQ(at(back, 0, 0), Grey);
    }
}

TEST_F(ScreenLayers, PresentComposesOnlyTheDirtyAreaInAscendingIds) {
    background();
    Picture top, middle;
    solidPicture(top, 10, 10, Red);
    solidPicture(middle, 10, 10, Green);
    // Added out of order: the id decides which is above.
    screen.addLayer(9, &top, ColourKey::none(), 1, Visible::Yes);
    // Setting left through the returned pointer marks nothing, and neither does adding the layer.
    // The rectangle passed to invalidate is therefore the whole dirty area in this test.
    screen.addLayer(4, &middle, ColourKey::none(), 1, Visible::Yes)->left = 5; // nothing dirty
    screen.invalidate(platform::Rect{-5, -5, 12, 3}); // partly off the screen
    screen.present();
    // The request from (-5, -5) to (12, 3) is cut to the screen before the window sees it, which
    // leaves 12 columns and 3 rows.
    EXPECT_EQ(window.rects(), (std::vector<platform::Rect>{{0, 0, 12, 3}}));
    EXPECT_EQ(at(back, 9, 1), Red);   // 9 over 4
    EXPECT_EQ(at(back, 11, 1), Green); // only 4 there
    EXPECT_EQ(at(back, 9, 5), Blue);   // outside the dirty area: not composed yet
    EXPECT_EQ(at(screen.current(), 9, 1), Red);
    EXPECT_TRUE(screen.dirtyRect().empty());
}

TEST_F(ScreenLayers, MovesAndVisibilityMarkTheRectanglesThatChanged) {
    background();
    Picture p;
    solidPicture(p, 6, 4, Red);
    screen.addLayer(2, &p); // hidden
    screen.moveLayer(2, 10, 10);
    EXPECT_EQ(screen.dirtyRect(), (platform::Rect{10, 10, 16, 14})); // new only: it was hidden
    screen.showLayer(2, PresentNow::Yes);
    EXPECT_EQ(at(back, 12, 12), Red);

    // The layer goes from (10, 10, 16, 14) to (13, 8, 19, 12). The box around both is (10, 8, 19,
    // 14), so one present erases the old place and draws the new one.
    screen.offsetLayer(2, 3, -2);
    EXPECT_EQ(screen.dirtyRect(), (platform::Rect{10, 8, 19, 14})); // old and new
    screen.present();
    // This pixel lies only in the old rectangle and the next one only in the new, so each half of
    // the repaint is checked by itself.
    EXPECT_EQ(at(back, 10, 13), Blue);
    EXPECT_EQ(at(back, 18, 8), Red);

    screen.hideLayer(2, PresentNow::Yes);
    EXPECT_EQ(at(back, 18, 8), Blue);
    screen.setOpacity(2, 50); // hidden: nothing to repaint
    EXPECT_TRUE(screen.dirtyRect().empty());
    // A negative opacity is refused rather than clamped to 0, so the 50 set just before stays.
    screen.setOpacity(2, -5);
    EXPECT_EQ(screen.findLayer(2)->opacity, 50);

    // Ids that are not there do nothing at all.
    screen.showLayer(77, PresentNow::Yes);
    screen.moveLayer(77, 1, 1);
    screen.invalidateLayer(77);
    EXPECT_TRUE(screen.dirtyRect().empty());
}

TEST_F(ScreenLayers, OpacityZeroIsLeftOutOfTheCompositionButPassesStraightDrawing) {
    background();
    Picture p;
    solidPicture(p, 8, 8, Red);
    screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
    // Changing the opacity of a visible layer marks its rectangle, so the present below needs no
    // invalidate of its own.
    screen.setOpacity(1, 0);
    screen.present();
    EXPECT_EQ(at(back, 3, 3), Blue);
    screen.invalidateLayer(1);
    screen.presentDirect();
    EXPECT_EQ(at(back, 3, 3), Blue);
    // One rectangle came from present and one from presentDirect: an area is handed to the window
    // even when the layer in it adds no pixel.
    EXPECT_EQ(window.rects().size(), 2u);

    // At opacity 50 straight drawing blends into the back buffer only.
    screen.setOpacity(1, 50);
    screen.presentDirect();
    const Bgr blended{blendD(Blue[0], Red[0], 127), blendD(Blue[1], Red[1], 127),
                      blendD(Blue[2], Red[2], 127)};
    EXPECT_EQ(at(back, 3, 3), blended);
    // Straight drawing goes round the composition, so the composition still holds what the last
    // present put there.
    EXPECT_EQ(at(screen.current(), 3, 3), Blue);
}

// Without a background nothing covers the screen: every present must show the layers over
// black, whatever the area showed before, and presenting the same layers again changes
// nothing (text drawn on an empty screen, page after page).
TEST_F(ScreenLayers, WhereNoLayerCoversTheScreenLayersAreComposedOverBlack) {
    constexpr Bgr Black{0, 0, 0};
    Picture keyed; // draws nothing: every pixel is the key
    solidPicture(keyed, Width, Height, Green);
    // Over black at level 127 each byte is (source * 127) >> 8, so the red byte 220 becomes 109.
    const Bgr halfRed{blendD(0, Red[0], 127), blendD(0, Red[1], 127), blendD(0, Red[2], 127)};
    // Each case begins with an opaque red layer already presented. After play runs, back and
    // current are the colours expected at (3, 3) in the back buffer and in the composition.
    struct Case {
        const char* what;
        std::function<void()> play;
        Bgr back;
        Bgr current;
    };
    const Case cases[] = {
        {"a layer shown, then hidden",
         [&] {
             screen.hideLayer(1, PresentNow::Yes);
         },
         Black, Black},
        {"half opacity drawn straight three times",
         [&] {
             screen.setOpacity(1, 50);
             for (int i = 0; i < 3; ++i) {
                 // A present uses up the dirty rectangle, so each round has to mark the layer
                 // again. If the rounds piled up, the red byte would climb from 109 to 164 on the
                 // second one.
                 screen.invalidateLayer(1);
                 screen.presentDirect();
             }
         },
         halfRed, Red},
        {"half opacity presented three times",
         [&] {
             screen.setOpacity(1, 50);
             for (int i = 0; i < 3; ++i)
                 screen.invalidateLayer(1, PresentNow::Yes);
         },
         halfRed, halfRed},
        {"a full-screen layer all of its key colour",
         [&] {
             screen.addLayer(1, &keyed, ColourKey::topLeft(), 1, Visible::Yes);
             screen.invalidateLayer(1, PresentNow::Yes);
         },
         Black, Black},
        {"swapped twice, the layer removed",
         [&] {
             screen.swapCompositions();
             screen.swapCompositions(); // the red composition is current again
             screen.removeLayer(1);
             // Both swaps marked the whole screen, so this present has an area to repaint although
             // the layer is already gone.
             screen.present();
         },
         Black, Black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        solidPicture(p, 10, 10, Red);
        // The layers of the round before point to a picture that ended with that round, so they
        // must go before anything is presented again.
        screen.removeLayer(-1);
        screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
        screen.invalidate(screen.screenRect(), PresentNow::Yes);
        // Red must really be on the screen first, or the cases that expect black would pass
        // without anything having been cleared.
        ASSERT_EQ(at(back, 3, 3), Red);
        c.play();
        EXPECT_EQ(at(back, 3, 3), c.back);
        EXPECT_EQ(at(screen.current(), 3, 3), c.current);
        EXPECT_EQ(at(back, 20, 20), Black); // never covered
    }
}

// The key used in the cases is not the colour of the picture, so it removes no pixel. Merely
// having a key is enough to lose exactness.
struct MaskedCase {
    const char* name;
    bool mmxUsed;
    ColourKey key;
    bool exact;
};

TEST_F(ScreenLayers, FullyCoveredPixelAtFullOpacityIsExactOnlyWithoutKeyAndMmx) {
    const MaskedCase cases[] = {
        {"mmx off, no key", false, ColourKey::none(), true},
        {"mmx off, key", false, ColourKey::of(0x123456), false},
        {"mmx on, no key", true, ColourKey::none(), false},
        {"mmx on, key", true, ColourKey::of(0x123456), false},
    };
    MaskedPicture p;
    maskedPicture(p, 8, 8, Red, 255);
    for (const MaskedCase& c : cases) {
        SCOPED_TRACE(c.name);
        background();
        setMmxUsed(c.mmxUsed);
        screen.addLayer(1, &p, c.key, 1, Visible::Yes);
        screen.invalidateLayer(1, PresentNow::Yes);
        // (255 * 255) >> 8 is 254: the D blend at 254 misses the source by a little.
        const Bgr d254{blendD(Blue[0], Red[0], 254), blendD(Blue[1], Red[1], 254),
                       blendD(Blue[2], Red[2], 254)};
        EXPECT_EQ(at(back, 4, 4), c.exact ? Red : d254);
        // If the two colours were equal, the check above could not tell an exact copy from a
        // blend.
        EXPECT_NE(Red, d254);
    }
}

TEST_F(ScreenLayers, SwapKeepsThePreviousCompositionAndMarksTheWholeScreen) {
    background();
    Picture p;
    solidPicture(p, Width, Height, Green);
    screen.swapCompositions();
    EXPECT_EQ(screen.dirtyRect(), screen.screenRect());
    EXPECT_EQ(at(screen.previous(), 1, 1), Blue);
    screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
    // The present writes into the current composition alone. The previous one must stay as it was,
    // since a transition step reads both.
    screen.present();
    EXPECT_EQ(at(screen.current(), 1, 1), Green);
    EXPECT_EQ(at(screen.previous(), 1, 1), Blue);
}

TEST_F(ScreenLayers, PresentStepComposesTheDirtyAreaAndShowsTheWholeScreen) {
    background();
    fillSurface(back, Grey);
    Picture p;
    solidPicture(p, 10, 10, Red);
    screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
    screen.invalidateLayer(1);
    screen.presentStep(step::Blind, 42);
    // The dirty area was 10 x 10, but a step may change any pixel, so the window is given the full
    // screen.
    EXPECT_EQ(window.rects(), (std::vector<platform::Rect>{screen.screenRect()}));
    EXPECT_EQ(at(back, 5, 5), Red);
    EXPECT_EQ(at(back, 20, 20), Blue); // blind at 42 copies every row of the composition
    window.clear();
    screen.presentStep(99, 0); // no such kind: nothing drawn, everything shown
    EXPECT_EQ(window.rects(), (std::vector<platform::Rect>{screen.screenRect()}));
}

TEST_F(ScreenLayers, ThumbnailReducesTheCurrentComposition) {
    background();
    Picture p;
    solidPicture(p, Width / 2, Height, Red);
    screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
    screen.invalidateLayer(1, PresentNow::Yes);
    int32_t width = 0, height = 0;
    Bgr left{}, right{};
    // The reduced picture is handed to the callback, so the test copies out what it needs while
    // the call is running.
    ASSERT_TRUE(screen.thumbnail(10, [&](const Picture& t) {
        width = t.width();
        height = t.height();
        // Column 0 comes from the red left half of the screen and column 3 from the blue right
        // half.
        left = at(t, 0, 1);
        right = at(t, 3, 1);
    }));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(left, Red);
    EXPECT_EQ(right, Blue);
    EXPECT_FALSE(screen.thumbnail(1, [](const Picture&) {})); // no pixel left
}

TEST_F(ScreenLayers, TheWindowIsGivenThePixelsAfterTheScreenLockIsReleased) {
    background();
    // While the window copies, another thread must be able to use the Screen.
    bool usable = false;
    window.setDuring([&] {
        // The call is made from a second thread because a lock that its owner may take again would
        // let this thread through and prove nothing.
        auto other = std::async(std::launch::async, [&] { return screen.findLayer(0) != nullptr; });
        usable = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready && other.get();
    });
    screen.invalidate(screen.screenRect(), PresentNow::Yes);
    // The callback refers to locals of this test by reference, so it is taken out before they go.
    window.setDuring(nullptr);
    EXPECT_TRUE(usable);
}

TEST(ScreenLife, AScreenNotStartedPresentsNothingAndKeepsItsLayers) {
    Screen screen;
    Picture p;
    solidPicture(p, 4, 4, Red);
    screen.addLayer(1, &p, ColourKey::none(), 1, Visible::Yes);
    // Without a window and a back buffer the two presents below must return quietly, and the layer
    // must survive them.
    screen.invalidate(platform::Rect{0, 0, 4, 4});
    screen.present();
    screen.presentStep(step::Fade, 128);
    EXPECT_FALSE(screen.started());
    EXPECT_NE(screen.findLayer(1), nullptr);

    platform::Surface back(8, 8);
    RecordingTarget window;
    screen.start(&window, back);
    EXPECT_TRUE(screen.started());
    EXPECT_TRUE(screen.active());
    // The layer added before start is drawn now without being added again.
    screen.invalidate(platform::Rect{0, 0, 4, 4}, PresentNow::Yes);
    EXPECT_EQ(at(back, 1, 1), Red);
    // The back buffer and the window were declared after the screen and are therefore destroyed
    // first, so the Screen is stopped while both still exist.
    screen.stop();
    EXPECT_FALSE(screen.started());
    EXPECT_EQ(screen.findLayer(1), nullptr); // stop empties the set
}

} // namespace
