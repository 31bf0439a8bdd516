// The choice item classes on a recording host: picture strips joined from the picture
// folder and their frames, layers and reactions, the animated buttons' ticker, toggles,
// state pictures, thumbnails, text buttons, the text choices of the menu with their cursor
// marks, the term links of message text, the makers and the stream form.
#include "TextTestSupport.h"

#include "frame/SelectionObject.h"
#include "graphics/PixelMode.h"
#include "resource/ResourceLookup.h"
#include "text/ChoiceItems.h"
#include "text/FontRecord.h"
#include "text/GlyphDraw.h"
#include "text/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace texttest;
using text::ChoiceEnvironment;
using text::ChoiceItem;

namespace {

// The host, with the picture folder "cg\" of the scratch folder; every frame change
// records whether the Screen's lock was held.
class ChoiceHost : public RecordingHost {
public:
    // The request is logged before the lookup, so names that do not exist appear in the log as
    // well. A failed lookup returns false before anything is decoded, which is how the tests get a
    // missing picture.
    bool loadScenePicture(graphics::MaskedPicture& picture, std::string_view name) override {
        log.push_back("scene " + std::string(name));
        resource::ResourceStream stream;
        if (!resource::openPicture(stream, "cg\\", name, false))
            return false;
        resource::image::decodePicture(stream, picture, false);
        return true;
    }
    // The lock state is noted before the base class applies the change. The test of the animated
    // buttons reads the list at its end.
    void setLayerFrame(int32_t id, int32_t frame, bool present) override {
        frameChangesLocked.push_back(locks > 0);
        RecordingHost::setLayerFrame(id, frame, present);
    }
    std::vector<bool> frameChangesLocked;
};

// A pixel as a Windows colour value (red in the low byte).
uint32_t colourAt(const graphics::Picture& p, int32_t x, int32_t y) {
    // Pixels are stored blue, green, red, so the bytes are swapped into place: the colour 0x4080C0
    // lies in memory as 40 80 C0 and its red is the last of them.
    const uint8_t* px = p.pixel(x, y);
    return uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16;
}

// The right and bottom edges are exclusive, as in the rectangles of the items, so a full picture
// can be counted by passing its bounds.
int countColour(const graphics::Picture& p, const platform::Rect& r, uint32_t colour) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            n += colourAt(p, x, y) == colour;
    return n;
}

// The D rounding of a channel s drawn onto black at level a.
uint32_t onBlack(uint32_t colour, int32_t a) {
    // Each channel is multiplied by the level and shifted down by 8, which truncates. At level 127
    // the colour 0x4080C0 gives 0x5F for C0, 0x3F for 80 and 0x1F for 40, together 0x1F3F5F.
    auto ch = [&](int shift) { return ((int32_t((colour >> shift) & 0xFF) * a) >> 8) << shift; };
    return uint32_t(ch(0) | ch(8) | ch(16));
}

// The fixture of all item tests: a recording host, an environment whose pause does not wait, and
// helpers that write pictures and put items on the host. An item is made by a maker, then attached
// and shown through present, after which its layer can be read from the host.
class Choice : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        // The pressed look exists only while press pauses, and is undone before it returns. The
        // replaced pause therefore copies the watched layer at that moment, along with the length
        // asked for; a layer that does not exist gives a default one.
        env.sleep = [this](int32_t ms) {
            pauses.push_back(ms);
            auto it = host.layers.find(watched);
            atPause = it == host.layers.end() ? Layer{} : it->second;
        };
    }

    // cg\name: frames of frameWidth x height side by side, one colour each; with a mask
    // value a PNG whose alpha is that value, else a BMP.
    void writePicture(const std::string& name, int32_t frameWidth, int32_t height,
                      const std::vector<uint32_t>& colours, int mask = -1) {
        graphics::MaskedPicture p;
        const int32_t n = static_cast<int32_t>(colours.size());
        ASSERT_TRUE(p.create(frameWidth * n, height, 24));
        // Frame j covers the columns from j * frameWidth up to the next multiple, so three colours
        // at width 20 make a picture 60 wide.
        for (int32_t j = 0; j < n; ++j)
            p.fill({j * frameWidth, 0, (j + 1) * frameWidth, height}, colours[j]);
        // The mask has one value everywhere and needs its own 8-bit picture before it can be
        // filled. Without it the picture stays opaque and a BMP will do.
        if (mask >= 0) {
            ASSERT_TRUE(p.mask().create(frameWidth * n, height, 8));
            p.mask().fill(static_cast<uint32_t>(mask));
        }
        const auto format =
            mask >= 0 ? resource::image::WriteFormat::Png : resource::image::WriteFormat::Bmp;
        ASSERT_TRUE(resource::image::writePicture(p, "cg\\" + name + (mask >= 0 ? ".png" : ".bmp"),
                                                  format));
    }
    // Layout-file pictures (frames of the text choices) by their own name.
    void writeFrame(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
        // Unlike the strips, these go to the scratch folder itself and not to cg\, and the name
        // given already has its extension.
        graphics::MaskedPicture p;
        ASSERT_TRUE(p.create(w, h, 24));
        p.fill(colour);
        ASSERT_TRUE(resource::image::writePicture(p, name, resource::image::WriteFormat::Bmp));
    }

    std::unique_ptr<ChoiceItem> picture(int32_t type, std::string_view file, int32_t x, int32_t y,
                                        bool toggleOn = false) {
        return makers.picture(type, file, x, y, toggleOn);
    }
    // Attached as value 1 (layer 502) at position 0, then shown.
    void present(ChoiceItem& item, int32_t value = 1) {
        // The layer id follows from the value: 1 is layer 502, 2 is 504 and 3 is 506. The odd id
        // after each is left for the text layer of a text choice. The selection keeps a bare
        // pointer to the item, so a test that makes items in a loop clears the buttons before the
        // next one.
        item.attach(&selection, value, value - 1);
        selection.buttons.push_back(&item);
        item.show();
    }
    const Layer& layer(int32_t id) { return host.layers.at(id); }

    // The order of these members matters: the environment is built on the host and the makers on
    // the environment. Tests go on changing the environment after that, for example its random
    // function or cursor size, and expect the items to follow.
    ChoiceHost host;
    ChoiceEnvironment env{host};
    text::ChoiceItemMakers makers = text::choiceItemMakers(env);
    SelectionObject selection;
    std::vector<int32_t> pauses;
    // The layer that the pause copies. A test that presses an item on another layer has to set it
    // first.
    int32_t watched = 502;
    Layer atPause;
};

constexpr uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Grey = 0x808080;

// Follows a plain button through its whole life. Frame 0 is the resting look, 1 the highlighted
// and 2 the pressed one, all cut from one picture.
TEST_F(Choice, APictureButtonFromOneStripOfThreeFrames) {
    writePicture("strip", 20, 10, {Red, Green, Blue});
    auto item = picture(0, "strip", 50, 60);
    EXPECT_EQ(item->kindCode(), 0);
    // The picture is 60 wide and holds three frames, so the button is 20 wide: from 50 to 70.
    EXPECT_EQ(item->rect, (platform::Rect{50, 60, 70, 70}));
    present(*item);
    const Layer& l = layer(502);
    EXPECT_EQ(l.frames, 3);
    EXPECT_EQ(l.key, graphics::ColourKey::none());
    EXPECT_EQ((std::pair{l.left, l.top}), (std::pair{50, 60}));
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.frame, 0);
    EXPECT_EQ(colourAt(*l.picture, 5, 5), Red);
    EXPECT_EQ(colourAt(*l.picture, 25, 5), Green);
    EXPECT_EQ(colourAt(*l.picture, 45, 5), Blue);

    const int presents = host.count("present");
    item->highlight();
    EXPECT_EQ(l.frame, 1);
    EXPECT_GT(host.count("present"), presents);
    item->press();
    // During the pause the layer shows frame 2, moved 2 pixels right and down. Afterwards it is
    // back in place with frame 1, since the button is still highlighted.
    ASSERT_EQ(pauses, (std::vector<int32_t>{500}));
    EXPECT_EQ((std::tuple{atPause.frame, atPause.left, atPause.top}), (std::tuple{2, 52, 62}));
    EXPECT_EQ((std::tuple{l.frame, l.left, l.top}), (std::tuple{1, 50, 60}));
    item->unhighlight();
    EXPECT_EQ(l.frame, 0);
    // The hit rectangle never moved.
    EXPECT_EQ(selection.hitTest(50, 60), 0);
    // The right edge is exclusive: the button ends at 70, so x = 70 already misses it.
    EXPECT_EQ(selection.hitTest(70, 60), -1);

    item->detach();
    EXPECT_FALSE(host.layers.count(502));
    EXPECT_FALSE(item->attached());
}

// Names parted by semicolons give one frame each, here 4 x 16 = 64 pixels of strip. A disabled
// button goes to frame 3 and stays there: highlighting and pressing change nothing, no pause is
// made, and the hit test passes over it.
TEST_F(Choice, FourNamesAreFourFramesAndTheDisabledLookIsTheFourth) {
    writePicture("a", 16, 8, {Red});
    writePicture("b", 16, 8, {Green});
    writePicture("c", 16, 8, {Blue});
    writePicture("d", 16, 8, {Grey});
    struct Case {
        bool disabled;
        int32_t shown;   // after attach and show
        int32_t hovered; // after highlight
        size_t pauses;   // after press
        int32_t hit;     // the hit test at the corner
    };
    const Case cases[] = {{false, 0, 1, 1, 0}, {true, 3, 3, 0, -1}};
    for (const Case& c : cases) {
        // The item of the previous round is gone by now, and the selection would still point to
        // it.
        selection.buttons.clear();
        pauses.clear();
        auto item = picture(0, "a;b;c;d", 10, 20);
        // The item is disabled before it is attached, so the disabled look has to be there from
        // the first time it is shown.
        if (c.disabled)
            item->disable();
        present(*item);
        const Layer& l = layer(502);
        ASSERT_EQ(l.frames, 4);
        EXPECT_EQ(l.picture->width(), 64);
        EXPECT_FALSE(l.picture->hasMask()) << "none of the pictures has a mask";
        // Reads the middle of each frame, at x = 8, 24, 40 and 56.
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_EQ(colourAt(*l.picture, 16 * j + 8, 4),
                      (std::vector<uint32_t>{Red, Green, Blue, Grey}[j]));
        EXPECT_EQ(item->rect, (platform::Rect{10, 20, 26, 28}));
        EXPECT_EQ(l.frame, c.shown) << c.disabled;
        item->highlight();
        EXPECT_EQ(l.frame, c.hovered) << c.disabled;
        item->press();
        EXPECT_EQ(pauses.size(), c.pauses) << c.disabled;
        EXPECT_EQ(selection.hitTest(10, 20), c.hit) << c.disabled;
        item->detach();
    }
}

TEST_F(Choice, JoiningKeepsEachPicturesCoverageAndAMissingOneLeavesItsFrameBlack) {
    writePicture("masked", 10, 6, {0x4080C0}, 128);
    writePicture("opaque", 12, 9, {Green}); // larger than the first: cut to its frame
    // The first picture sets the frame size, 10 x 6, and three names make a strip of 30 x 6
    // whether or not each is found. One picture with a mask is enough to give the whole strip one.
    auto item = picture(0, "masked;opaque;missing", 0, 0);
    present(*item);
    const graphics::Picture& strip = *layer(502).picture;
    ASSERT_EQ((std::pair{strip.width(), strip.height()}), (std::pair{30, 6}));
    ASSERT_TRUE(strip.hasMask());
    EXPECT_EQ(strip.bits(), 24);
    auto maskAt = [&](int32_t x, int32_t y) {
        return *const_cast<graphics::Picture&>(strip).maskPixel(x, y);
    };
    // Through its mask at opacity 100: D at (128 x 255) >> 8 onto black.
    EXPECT_EQ(colourAt(strip, 3, 3), onBlack(0x4080C0, (128 * 255) >> 8));
    EXPECT_EQ(maskAt(3, 3), 128);
    // Column 15 lies in the second frame, which covers 10 to 19, and row 5 is its last row. The
    // opaque picture had no mask, so its part of the strip is filled with 255.
    EXPECT_EQ(colourAt(strip, 15, 5), Green);
    EXPECT_EQ(maskAt(15, 5), 255);
    // The frame of the missing picture is black and, with a mask of 0, fully transparent.
    EXPECT_EQ(colourAt(strip, 25, 3), 0u);
    EXPECT_EQ(maskAt(25, 3), 0);
    EXPECT_EQ(item->rect, (platform::Rect{0, 0, 10, 6}));
}

// The first picture gives an item its size. Without it the rectangle is empty and no layer is
// made, even if later names exist. The item itself is still made, so a menu can go on handling it.
TEST_F(Choice, WhenTheFirstPictureIsMissingNothingCanBeHit) {
    writePicture("b", 16, 8, {Green});
    writePicture("c", 16, 8, {Blue});
    writePicture("d", 16, 8, {Grey});
    struct Case {
        int32_t type;
        const char* file;
    };
    const Case cases[] = {{0, "missing"},       {0, "missing;b"}, {10, "missing;b"},
                          {2, "missing;b"},     {2, "missing"},   {3, "missing;b"},
                          {9, "missing;b;c;d"}, {17, "missing"},  {17, "missing;b"}};
    for (const Case& c : cases) {
        selection.buttons.clear();
        auto item = picture(c.type, c.file, 40, 50);
        ASSERT_TRUE(item) << c.type;
        EXPECT_TRUE(item->rect.empty()) << c.type << " " << c.file;
        present(*item);
        EXPECT_FALSE(host.layers.count(502)) << c.type << " " << c.file;
        // None of these calls has a layer to work on; they have to pass without one. The ticker
        // must report no change as well.
        item->highlight();
        item->press();
        item->unhighlight();
        std::vector<ChoiceItem*> items{item.get()};
        EXPECT_FALSE(text::advanceAnimatedButtons(items, 3));
        EXPECT_EQ(selection.hitTest(40, 50), -1) << c.type << " " << c.file;
        item->detach();
    }
}

// For type 3, disabled is not a look of its own but the condition: it selects the second frame.
// With a single picture there is no second frame, so frame 0 stays.
TEST_F(Choice, AStatePictureShowsClosedWhenItsConditionHoldsAndNeverReacts) {
    writePicture("open", 20, 20, {Green});
    writePicture("closed", 20, 20, {Red});
    struct Case {
        const char* file;
        bool disabled;
        int32_t frame;
    };
    const Case cases[] = {{"open;closed", false, 0}, {"open;closed", true, 1}, {"open", true, 0}};
    for (const Case& c : cases) {
        selection.buttons.clear();
        pauses.clear();
        auto item = picture(3, c.file, 0, 0);
        EXPECT_EQ(item->kindCode(), 3);
        if (c.disabled)
            item->disable();
        present(*item);
        const Layer& l = layer(502);
        EXPECT_EQ(l.frame, c.frame) << c.file << c.disabled;
        EXPECT_EQ(colourAt(*l.picture, 20 * l.frame + 5, 5), c.frame ? Red : Green);
        // The item is out of use in all three cases, also when nobody disabled it; this keeps it
        // from being hit.
        EXPECT_FALSE(item->enabled);
        // Counting the presents before and after shows that highlight and press do not even
        // redraw, which an unchanged frame alone would not prove.
        const int presents = host.count("present");
        item->highlight();
        item->press();
        EXPECT_EQ(l.frame, c.frame);
        EXPECT_TRUE(pauses.empty());
        EXPECT_EQ(host.count("present"), presents);
        EXPECT_EQ(selection.hitTest(5, 5), -1);
        item->detach();
    }
}

// Off uses frames 0 and 1 for rest and highlight, on uses 3 and 4, and frame 2 is the pressed look
// of both. Starting on, the item goes from 3 to 4, shows 2 during the press, and ends at 1 because
// it is now off but still highlighted; leaving it gives 0.
TEST_F(Choice, AToggleStartsAsItsConditionSaysAndFlipsWhenPressed) {
    writePicture("toggle", 10, 10, {Red, Green, Blue, Grey, 0x00FFFF, 0xFF00FF});
    struct Case {
        bool on;
        int32_t rest, hover, after; // frames: attached and shown, highlighted, after the press
        bool onAfter;
        int32_t restAfter; // unhighlighted after the press
    };
    const Case cases[] = {{true, 3, 4, 1, false, 0}, {false, 0, 1, 4, true, 3}};
    for (const Case& c : cases) {
        selection.buttons.clear();
        pauses.clear();
        auto item = picture(17, "toggle", 0, 0, c.on);
        auto& toggle = dynamic_cast<text::ToggleButton&>(*item);
        EXPECT_EQ(item->kindCode(), 17);
        item->disable(); // the menu disables it when the condition holds: a switch stays usable
        present(*item);
        const Layer& l = layer(502);
        EXPECT_EQ(l.frames, 6);
        // Showing the toggle has undone the disable above, so it can still be switched.
        EXPECT_TRUE(item->enabled);
        EXPECT_EQ(l.frame, c.rest) << c.on;
        item->highlight();
        EXPECT_EQ(l.frame, c.hover) << c.on;
        item->press();
        ASSERT_EQ(pauses.size(), 1u);
        EXPECT_EQ((std::tuple{atPause.frame, atPause.left, atPause.top}), (std::tuple{2, 2, 2}));
        // The state flips within press itself, and the frame shown afterwards already belongs to
        // the new state.
        EXPECT_EQ(toggle.on(), c.onAfter);
        EXPECT_EQ(l.frame, c.after) << c.on;
        item->unhighlight();
        EXPECT_EQ(l.frame, c.restAfter) << c.on;
        item->detach();
    }
}

// Of n frames, the first n - 2 are the cycle, n - 2 is the pressed look and n - 1 the highlighted
// one. With six frames the cycle is 0 to 3, pressed is 4 and highlighted 5.
TEST_F(Choice, AnimatedButtonsCycleOnEveryThirdTickUnlessHoveredHiddenDisabledOrDiscarded) {
    const std::vector<uint32_t> colours{Red, Green, Blue, Grey, 0x00FFFF, 0xFF00FF};
    std::string names;
    for (size_t j = 0; j < colours.size(); ++j) {
        writePicture("f" + std::to_string(j), 8, 8, {colours[j]});
        names += (j ? ";f" : "f") + std::to_string(j);
    }
    std::vector<int32_t> bounds;
    // Returns the largest value allowed, so the start is known, and notes the bound it was asked
    // for: 6 - 3 = 3 gives start frame 2.
    env.random = [&](int32_t bound) {
        bounds.push_back(bound);
        return bound - 1;
    };
    auto item = picture(9, names, 0, 0);
    auto& button = dynamic_cast<text::AnimatedButton&>(*item);
    present(*item);
    const Layer& l = layer(502);
    EXPECT_EQ(l.frames, 6);
    EXPECT_EQ(bounds, (std::vector<int32_t>{3})) << "a start below n - 3";
    EXPECT_EQ(l.frame, 2);
    std::vector<ChoiceItem*> items{item.get()};
    std::vector<int32_t> seen;
    // Only ticks 3, 6, 9 and 12 move the button. From frame 2 they give 3, then back to 0, then 1
    // and 2.
    for (int32_t tick = 1; tick <= 12; ++tick) {
        const bool changed = text::advanceAnimatedButtons(items, tick);
        EXPECT_EQ(changed, tick % 3 == 0) << tick;
        if (changed)
            seen.push_back(l.frame);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 0, 1, 2})) << "frames 0 to n - 3";

    item->highlight();
    EXPECT_EQ(l.frame, 5);
    EXPECT_TRUE(button.hovered());
    // A highlighted button is left alone by the ticker, even on a tick that would move it. The
    // cycle frame is remembered, so leaving the button brings back frame 2 and not the start of
    // the cycle.
    EXPECT_FALSE(text::advanceAnimatedButtons(items, 3));
    item->unhighlight();
    EXPECT_EQ(l.frame, 2);
    // With no highlight to return to, press leaves the pressed frame 4 standing, unlike the plain
    // button, which goes back to its former frame.
    item->press();
    EXPECT_EQ(l.frame, 4);
    item->unhighlight(); // not hovered: nothing to restore
    EXPECT_EQ(l.frame, 4);

    struct Stop {
        const char* what;
        std::function<void()> apply, undo;
    };
    // Each state is applied alone and then undone. The tick after the undo must move the button
    // again, which proves that this state was what had stopped it.
    const Stop stops[] = {
        {"hidden", [&] { item->hide(); }, [&] { item->show(); }},
        {"disabled", [&] { item->disable(); }, [&] { item->enable(); }},
        {"discarded", [&] { item->discard = true; }, [&] { item->discard = false; }},
    };
    for (const Stop& s : stops) {
        s.apply();
        // Read after the state is applied, so that a frame change made by the state itself is not
        // taken for one made by the ticker.
        const int32_t frame = l.frame;
        EXPECT_FALSE(text::advanceAnimatedButtons(items, 3)) << s.what;
        EXPECT_EQ(l.frame, frame) << s.what;
        s.undo();
        EXPECT_TRUE(text::advanceAnimatedButtons(items, 3)) << s.what;
    }
    EXPECT_TRUE(std::all_of(host.frameChangesLocked.begin(), host.frameChangesLocked.end(),
                            [](bool locked) { return locked; }))
        << "the ticker reads the frames under the Screen's lock";

    // Fewer than four frames: frame 0, whatever happens.
    auto few = picture(9, "f0;f1;f2", 0, 0);
    // Value 2 puts this button on layer 504, since the first one is still attached to 502.
    present(*few, 2);
    const Layer& f = layer(504);
    EXPECT_EQ(f.frame, 0);
    std::vector<ChoiceItem*> fewItems{few.get()};
    EXPECT_FALSE(text::advanceAnimatedButtons(fewItems, 3));
    few->highlight();
    few->press();
    EXPECT_EQ(f.frame, 0);
}

// A thumbnail is 100 x 75, and with two names the strip has three such frames. Frame 0 is the
// picture, frame 1 the same picture with a border, and frame 2 a plain area in the border colour.
TEST_F(Choice, AThumbnailButtonFramesItsThumbnailWhenHighlighted) {
    constexpr uint32_t Shot = 0x336699;
    writePicture("shot", 120, 90, {Shot}); // larger than a thumbnail: cut to 100 x 75
    writePicture("other", 10, 10, {Red});
    auto item = picture(2, "shot;other", 100, 200);
    EXPECT_EQ(item->kindCode(), 0);
    EXPECT_EQ(item->rect, (platform::Rect{100, 200, 200, 275}));
    present(*item);
    const Layer& l = layer(502);
    const graphics::Picture& strip = *l.picture;
    ASSERT_EQ((std::tuple{strip.width(), strip.height(), l.frames}), (std::tuple{300, 75, 3}));
    ASSERT_TRUE(strip.hasMask());
    EXPECT_EQ(*const_cast<graphics::Picture&>(strip).maskPixel(250, 40), 255) << "fully opaque";
    EXPECT_EQ(colourAt(strip, 99, 74), Shot);
    // Frame 1 is still black here: it is drawn when the button is first highlighted, not when the
    // strip is made.
    EXPECT_EQ(colourAt(strip, 150, 40), 0u);

    item->highlight();
    EXPECT_EQ(l.frame, 1);
    struct Pixel {
        int32_t x, y;
        uint32_t colour;
    };
    // The border is 3 pixels wide and frame 1 begins at x = 100. So 102 is border and 103 picture;
    // on the far side 196 is picture and 197 border, and below, row 71 is picture and 72 border.
    // The last two points lie in frames 2 and 0.
    const Pixel pixels[] = {{100, 0, 0xFF7800},  {102, 2, 0xFF7800}, {103, 3, Shot},
                            {196, 71, Shot},     {197, 3, 0xFF7800}, {103, 72, 0xFF7800},
                            {250, 40, 0xFF7800}, {50, 40, Shot}};
    for (const Pixel& p : pixels)
        EXPECT_EQ(colourAt(strip, p.x, p.y), p.colour) << p.x << "," << p.y;
    item->unhighlight();
    EXPECT_EQ(l.frame, 0);
    item->press();
    ASSERT_EQ(pauses.size(), 1u);
    // The button was not highlighted, so the pressed look is frame 0, only moved by 2 pixels.
    EXPECT_EQ((std::tuple{atPause.frame, atPause.left, atPause.top}), (std::tuple{0, 102, 202}));
    EXPECT_EQ((std::pair{l.left, l.top}), (std::pair{100, 200}));
    item->detach();

    // One name: the picture is the strip, and highlighting leaves it as it is.
    auto single = picture(2, "other", 0, 0);
    present(*single);
    // A single name is not divided: the whole 10 x 10 picture is the one frame, and all its 100
    // pixels stay red after highlighting, so no border was drawn.
    EXPECT_EQ(layer(502).frames, 1);
    single->highlight();
    EXPECT_EQ(layer(502).frame, 0);
    EXPECT_EQ(countColour(*layer(502).picture, layer(502).picture->bounds(), Red), 100);
}

TEST_F(Choice, ACursorButtonPutsTheCursorMarksBesideItWhenPressed) {
    writePicture("strip", 20, 10, {Red, Green, Blue});
    graphics::MaskedPicture marks;
    ASSERT_TRUE(marks.create(60, 20, 24));
    host.addLayer(text::CursorLeftLayer, marks, graphics::ColourKey::none(), 2, false);
    host.addLayer(text::CursorRightLayer, marks, graphics::ColourKey::none(), 2, false);
    // The mark picture is 60 wide with two frames, so one mark is 30 x 20. The position below is
    // reckoned with this size and not with that of the whole picture.
    env.cursorWidth = 30;
    env.cursorHeight = 20;
    auto item = picture(10, "strip", 300, 60);
    EXPECT_EQ(item->kindCode(), 10);
    present(*item);
    item->press();
    EXPECT_EQ(pauses.size(), 1u);
    EXPECT_EQ(atPause.frame, 2);
    const Layer& left = layer(text::CursorLeftLayer);
    const Layer& right = layer(text::CursorRightLayer);
    EXPECT_TRUE(left.visible && right.visible);
    // Both marks are centred on the height of the button: 60 + (10 - 20) / 2 = 55. The left one
    // starts at 244 and so ends at 274, left of the button at 300.
    EXPECT_EQ((std::pair{left.left, left.top}), (std::pair{274 - 30, 60 + (10 - 20) / 2}));
    EXPECT_EQ((std::pair{right.left, right.top}), (std::pair{532, 60 + (10 - 20) / 2}));
}

// The type asked for and the kind code of the result are two different numbers. Type 2 gives an
// item with code 0, the same as a plain button, while code 2 belongs to the text choices, which
// have a maker of their own. Unknown types give a null pointer.
TEST_F(Choice, TheMakersMakeEachTypesClass) {
    writePicture("p", 30, 10, {Red, Green, Blue});
    struct Case {
        int32_t type;
        int32_t kind; // -1: nothing made
    };
    const Case cases[] = {{0, 0}, {1, 1},   {2, 0},   {3, 3},  {4, -1},
                          {9, 9}, {10, 10}, {17, 17}, {-1, -1}};
    for (const Case& c : cases) {
        auto item = picture(c.type, "p", 5, 5);
        if (c.kind < 0) {
            EXPECT_FALSE(item) << c.type;
            continue;
        }
        ASSERT_TRUE(item) << c.type;
        EXPECT_EQ(item->kindCode(), c.kind) << c.type;
    }
    // The kind code cannot tell a thumbnail from a plain button, so the class itself is checked.
    EXPECT_TRUE(dynamic_cast<text::ThumbnailButton*>(picture(2, "p", 0, 0).get()));
    // Type 1 names no picture: its file is the text it shows.
    EXPECT_EQ(picture(1, "p", 0, 0)->label(), ScanString("p"));
    EXPECT_EQ(makers.textButton("go", 0, 0)->kindCode(), 1);
    EXPECT_EQ(makers.textChoice(text::ChoiceButtonLayout{}, 0, "x")->kindCode(), 2);
    // The empty name between the two semicolons is kept. Dropping it would move the names after it
    // to an earlier frame.
    EXPECT_EQ(text::pictureNames("a;;b"),
              (std::vector<ScanString>{ScanString("a"), ScanString(), ScanString("b")}));
}

// ---- text buttons and text choices

int32_t measured(std::string_view text) {
    // Measures with a font made here, apart from the item under test, so the expected width
    // follows the fonts of the machine and no pixel count has to be written down.
    text::FontRecord record;
    record.logical.height = -24;
    text::createFont(record);
    return text::measure(record.font(), text).cx;
}

// The columns the text picture has ink in (mask not 0), as [first, last + 1).
std::pair<int32_t, int32_t> inkColumns(graphics::Picture& p) {
    // Only meaningful for a picture that has ink: without any, the result is INT32_MAX and 0.
    int32_t first = INT32_MAX, last = -1;
    for (int32_t y = 0; y < p.height(); ++y)
        for (int32_t x = 0; x < p.width(); ++x)
            if (*p.maskPixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last + 1};
}

TEST_F(Choice, ATextButtonIsItsTextPlusRoomAndTurnsRedHighlighted) {
    const std::string label = cp("选择");
    auto item = makers.textButton(label, 300, 400);
    auto& button = dynamic_cast<text::TextButton&>(*item);
    EXPECT_EQ(item->label(), ScanString(label));
    // If the font gave no width for the text, the width check below would hold for an empty button
    // too.
    ASSERT_GT(measured(label), 0);
    EXPECT_EQ(item->rect.left, 300);
    EXPECT_EQ(item->rect.width(), measured(label) + 26);
    present(*item);
    const Layer& l = layer(502);
    EXPECT_EQ(l.key, graphics::ColourKey::topLeft());
    EXPECT_EQ((std::pair{l.left, l.top}), (std::pair{300, 400}));
    EXPECT_TRUE(l.visible);
    // The layer shows the picture of the text area itself and no copy, so recolouring the text is
    // enough to change what the layer shows.
    EXPECT_EQ(l.picture, &button.area().picture());
    const platform::Rect all = l.picture->bounds();
    EXPECT_GT(countColour(*l.picture, all, 0xFFFFFF), 0);
    // Highlighting turns the white text red; the values have red in the low byte. No white pixel
    // may remain, and the way back must leave no red one.
    item->highlight();
    EXPECT_GT(countColour(*l.picture, all, 0x0000FF), 0);
    EXPECT_EQ(countColour(*l.picture, all, 0xFFFFFF), 0);
    item->unhighlight();
    EXPECT_EQ(countColour(*l.picture, all, 0x0000FF), 0);
    EXPECT_GT(countColour(*l.picture, all, 0xFFFFFF), 0);
    item->press();
    EXPECT_TRUE(pauses.empty());
}

// CHOICE.INI sections of two choices, one under the other.
text::ChoiceButtonLayout choiceLayout(int32_t top) {
    text::ChoiceButtonLayout c;
    c.box.left = 100;
    c.box.top = top;
    c.box.width = 600;
    c.box.height = 80;
    // The right inset is the left margin plus the right one, 0 + 20, and the bottom inset is the
    // top margin plus the bottom one, 8 + 4 = 12. The text area of this layout is therefore 580 x
    // 60.
    c.box.marginTop = 8;
    c.box.marginRight = 20;
    c.box.marginBottom = 4;
    c.box.frameName = "frame.bmp";
    c.box.transparency = 60;
    c.onFrameName = "on.bmp";
    c.pushFrameName = "push.bmp";
    c.disableFrameName = "off.bmp";
    c.onSE = "hover";
    c.pushSE = "click";
    return c;
}

constexpr uint32_t FrameColour = 0x202020, OnColour = 0x404040, PushColour = 0x606060,
                   OffColour = 0x101010;

class Choices : public Choice {
protected:
    void SetUp() override {
        Choice::SetUp();
        // Each state has a frame in its own flat colour and in the size of the box, so a single
        // pixel tells which one is shown.
        writeFrame("frame.bmp", 600, 80, FrameColour);
        writeFrame("on.bmp", 600, 80, OnColour);
        writeFrame("push.bmp", 600, 80, PushColour);
        writeFrame("off.bmp", 600, 80, OffColour);
        graphics::MaskedPicture* marks = &m_marks;
        ASSERT_TRUE(marks->create(32, 16, 24));
        host.addLayer(text::CursorLeftLayer, m_marks, graphics::ColourKey::none(), 1, false);
        host.addLayer(text::CursorRightLayer, m_marks, graphics::ColourKey::none(), 1, false);
    }
    // One pixel is enough, and no text can cover it, because the text is on the next layer.
    uint32_t frameColourOf(int32_t layerId) { return colourAt(*layer(layerId).picture, 10, 10); }
    int textPixels(int32_t layerId, uint32_t colour) {
        const graphics::Picture& p = *layer(layerId).picture;
        return countColour(p, p.bounds(), colour);
    }

    graphics::MaskedPicture m_marks;
};

// Two choices of very different length are attached together, so that the centring and the marks
// are seen to follow the width of each text, and the layers of one do not disturb the other.
TEST_F(Choices, TwoTextChoicesAreCentredAndTheCursorMarksFollowTheHighlight) {
    auto first = makers.textChoice(choiceLayout(100), 0, cp("短"));
    auto second = makers.textChoice(choiceLayout(200), 1, cp("长得多的选择文字"));
    EXPECT_EQ(first->rect, (platform::Rect{100, 100, 700, 180}));
    present(*first, 1);
    present(*second, 2);
    auto& one = dynamic_cast<text::TextChoice&>(*first);
    auto& two = dynamic_cast<text::TextChoice&>(*second);
    EXPECT_EQ(first->hoverSound, ScanString("hover"));
    EXPECT_EQ(first->clickSound, ScanString("click"));

    // Frame layer 502, text layer 503; 504 and 505 for the second.
    for (auto [item, frameId, top] : {std::tuple{&one, 502, 100}, std::tuple{&two, 504, 200}}) {
        const Layer& frame = layer(frameId);
        const Layer& text = layer(frameId + 1);
        EXPECT_TRUE(frame.visible && text.visible);
        EXPECT_EQ((std::tuple{frame.left, frame.top, frame.opacity}), (std::tuple{100, top, 60}));
        EXPECT_EQ(frameColourOf(frameId), FrameColour);
        // Insets: right = left + right margin, bottom = top + bottom margin.
        EXPECT_EQ(item->box()->text().width(), 600 - 0 - 20);
        EXPECT_EQ(item->box()->text().height(), 80 - 8 - 12);
        EXPECT_TRUE(item->box()->text().font().bold());
        EXPECT_EQ(text.top, top + 8);
        EXPECT_GT(textPixels(frameId + 1, 0x7F7F7F), 0);
        // The ink (shadow included, 2 pixels) is centred on the box's centre, x = 400.
        const auto [inkLeft, inkRight] = inkColumns(*text.picture);
        // The mean of the left and right ink edges is the middle of the text; the 2 pixels taken
        // off are the shadow. The tolerance is needed because glyphs do not fill their measured
        // width exactly.
        EXPECT_NEAR((text.left + inkLeft + text.left + inkRight - 2) / 2.0, 400.0, 3.0) << top;
        EXPECT_NEAR(inkRight - 2 - inkLeft, item->textWidth(), 4) << top;
    }
    EXPECT_GT(two.textWidth(), 3 * one.textWidth());

    const Layer& left = layer(text::CursorLeftLayer);
    const Layer& right = layer(text::CursorRightLayer);
    EXPECT_FALSE(left.visible || right.visible);
    for (auto [item, frameId, top] : {std::tuple{&one, 502, 100}, std::tuple{&two, 504, 200}}) {
        item->highlight();
        // The marks stand around the text and not the box. For a width of 100 the text would run
        // from 350 to 450, the left mark would start 60 before it at 290 and the right one 20
        // after it at 470.
        const int32_t w = item->textWidth();
        EXPECT_TRUE(left.visible && right.visible);
        EXPECT_EQ((std::pair{left.left, left.top}), (std::pair{100 + (600 - w) / 2 - 60, top}));
        EXPECT_EQ((std::pair{right.left, right.top}),
                  (std::pair{100 + (600 - w) / 2 + w + 20, top}));
        // The highlighted colour replaces the normal one completely, and the frame changes along
        // with the text.
        EXPECT_GT(textPixels(frameId + 1, 0xFFFF00), 0);
        EXPECT_EQ(textPixels(frameId + 1, 0x7F7F7F), 0);
        EXPECT_EQ(frameColourOf(frameId), OnColour);
        EXPECT_EQ(layer(frameId).opacity, 60);
        item->unhighlight();
        EXPECT_FALSE(left.visible || right.visible);
        EXPECT_EQ(textPixels(frameId + 1, 0xFFFF00), 0);
        EXPECT_GT(textPixels(frameId + 1, 0x7F7F7F), 0);
        EXPECT_EQ(frameColourOf(frameId), FrameColour);
    }

    watched = 504;
    // The second choice was not highlighted before, yet press leaves it in the highlighted look:
    // after the pause the frame is the one for highlighting and so is the text colour.
    two.press();
    ASSERT_EQ(pauses, (std::vector<int32_t>{500}));
    EXPECT_EQ(colourAt(*atPause.picture, 10, 10), PushColour);
    EXPECT_EQ(frameColourOf(504), OnColour);
    EXPECT_GT(textPixels(505, 0xFFFF00), 0);

    two.detach();
    // A text choice owns two layers, and both have to go with it.
    EXPECT_FALSE(host.layers.count(504) || host.layers.count(505));
    EXPECT_EQ(two.box(), nullptr);
}

// The frame pictures are decoded once and kept in the environment until forgetLayoutPictures is
// called, so a menu with many choices does not read the same files again and again.
TEST_F(Choices, TheChoicesOfAMenuReadEachFramePictureOnce) {
    auto loadsOf = [this](const std::string& name) {
        return std::count(host.log.begin(), host.log.end(), "load " + name);
    };
    auto first = makers.textChoice(choiceLayout(100), 0, cp("一"));
    auto second = makers.textChoice(choiceLayout(200), 1, cp("二"));
    present(*first, 1);
    present(*second, 2);
    for (const char* name : {"frame.bmp", "on.bmp", "push.bmp", "off.bmp"})
        EXPECT_EQ(loadsOf(name), 1) << name;
    // Each box has a frame of its own: the shared decode is copied, not lent.
    EXPECT_NE(layer(502).picture, layer(504).picture);
    EXPECT_EQ(frameColourOf(502), FrameColour);
    EXPECT_EQ(frameColourOf(504), FrameColour);

    // A later menu reads the files again; a frame that does not load leaves the blank one.
    env.forgetLayoutPictures();
    // The other three names stay valid, so the count for on.bmp rises from 1 to 2, while the
    // missing frame does not keep the choice from being made.
    text::ChoiceButtonLayout missing = choiceLayout(300);
    missing.box.frameName = "none.bmp";
    auto third = makers.textChoice(missing, 2, cp("三"));
    present(*third, 3);
    EXPECT_EQ(loadsOf("on.bmp"), 2);
    // The blank frame still has the width of the box and is black.
    EXPECT_EQ(layer(506).picture->width(), 600);
    EXPECT_EQ(frameColourOf(506), 0u);
}

TEST_F(Choices, ADisabledTextChoiceIsGreyOnItsOwnFrameAndDoesNotReact) {
    auto item = makers.textChoice(choiceLayout(100), 0, cp("不可"));
    item->disable();
    present(*item);
    EXPECT_GT(textPixels(503, 0x909090), 0);
    EXPECT_EQ(frameColourOf(502), OffColour);
    item->highlight();
    item->press();
    EXPECT_EQ(textPixels(503, 0xFFFF00), 0);
    EXPECT_EQ(frameColourOf(502), OffColour);
    EXPECT_FALSE(layer(text::CursorLeftLayer).visible);
    EXPECT_TRUE(pauses.empty());
    // The point lies well inside the box, which runs from 100 to 700 and from 100 to 180, so it is
    // missed only because the choice is disabled.
    EXPECT_EQ(selection.hitTest(150, 120), -1);

    // Without a disabled frame the box keeps its own.
    text::ChoiceButtonLayout plain = choiceLayout(100);
    // An empty name means that there is no frame for this state. The text choice must then keep
    // its normal frame.
    plain.disableFrameName.clear();
    auto other = makers.textChoice(plain, 1, cp("不可"));
    other->disable();
    present(*other, 2);
    EXPECT_EQ(frameColourOf(504), FrameColour);
}

// ---- term links

class Links : public Choice {
protected:
    // A text picture with white and grey pixels in rows 5 to 9 of columns 5 to 24, and
    // white everywhere else.
    void SetUp() override {
        Choice::SetUp();
        ASSERT_TRUE(canvas.create(100, 40, 24));
        canvas.fill(0xFFFFFF);
        // Odd columns are white and even ones grey. Of the 20 columns by 5 rows, that is 50 pixels
        // of each, which are the counts checked below.
        for (int32_t x = 5; x < 25; ++x)
            canvas.fill({x, 5, x + 1, 10}, x % 2 ? 0xFFFFFF : Grey);
    }
    graphics::MaskedPicture canvas;
    const platform::Rect span{5, 5, 25, 10};
};

TEST_F(Links, ATermLinkIsInTheTerminologyColourAndRedUnderThePointer) {
    for (uint32_t term : {0x7F007Fu, 0x00C000u}) {
        // The link paints straight into this picture, so the pattern has to be drawn again for the
        // second colour.
        canvas.fill(0xFFFFFF);
        for (int32_t x = 5; x < 25; ++x)
            canvas.fill({x, 5, x + 1, 10}, x % 2 ? 0xFFFFFF : Grey);
        env.termColour = term;
        text::TermLink link(env, canvas, 30, 300, "word.txt", span);
        EXPECT_EQ(link.kindCode(), 8);
        EXPECT_EQ(link.targetKind, text::TextFileLink);
        EXPECT_EQ(link.href, ScanString("word.txt"));
        // The span is given in the coordinates of the picture; the link adds the position of the
        // picture, 30 and 300, so that the pointer can be tested against the screen.
        EXPECT_EQ(link.rect, (platform::Rect{35, 305, 55, 310}));
        link.attach(&selection, 62, 62);
        EXPECT_TRUE(link.attached());
        EXPECT_EQ((std::pair{link.value, link.index}), (std::pair{62, 62}));
        EXPECT_FALSE(host.layers.count(62)) << "a link has no layer";

        // Cleared so that the next check sees only what show marked.
        host.dirty = {};
        link.show();
        EXPECT_EQ(host.dirty, link.rect);
        // The link changes the pixels that are exactly in the text colour. White becomes the term
        // colour, grey stays, and the 3900 pixels outside the span keep their white.
        EXPECT_EQ(countColour(canvas, span, term), 50);
        EXPECT_EQ(countColour(canvas, span, Grey), 50);
        EXPECT_EQ(countColour(canvas, canvas.bounds(), 0xFFFFFF), 100 * 40 - 100)
            << "only the span";
        link.highlight();
        EXPECT_EQ(countColour(canvas, span, 0x0000FF), 50);
        EXPECT_EQ(countColour(canvas, span, term), 0);
        link.unhighlight();
        EXPECT_EQ(countColour(canvas, span, term), 50);
        EXPECT_EQ(countColour(canvas, span, 0x0000FF), 0);
        link.disable();
        link.highlight();
        EXPECT_EQ(countColour(canvas, span, 0x0000FF), 0);
        // A link only marks its area as changed and leaves the presenting to others, in either of
        // the two ways counted here.
        EXPECT_EQ(host.count("present"), 0);
        EXPECT_EQ(host.directPresents, 0);
    }
}

TEST_F(Links, TheTextAreaMakesALinkPerSpanThatGoesWithThePage) {
    playerSettings().terminologyExplanation = 1;
    const uint32_t saved = playerSettings().terminologyColour;
    playerSettings().terminologyColour = 0x00A000;
    text::TextArea area(host);
    area.create(400, 100, 30, 300);
    area.setLinksShown(true);
    area.setLinksEnabled(true);
    area.addText(cp("前<T href=\"word.txt\">用语</T>后"), text::Waiting::No);
    // Put back as soon as the text is in. The checks below still expect 0x00A000, so the colour
    // has to be taken while the text is added and not when it is next drawn.
    playerSettings().terminologyColour = saved;

    ASSERT_EQ(area.links().size(), 1u);
    const std::vector<ChoiceItem*> items = area.linkItems();
    ASSERT_EQ(items.size(), 1u);
    ChoiceItem& link = *items[0];
    // The rectangle is cut to the picture first, as the link does it, so that a span reaching over
    // the edge does not count.
    const platform::Rect span = area.links()[0].rect.intersected(area.picture().bounds());
    EXPECT_EQ(link.href, ScanString("word.txt"));
    EXPECT_EQ(link.targetKind, text::TextFileLink);
    EXPECT_EQ(link.rect,
              (platform::Rect{span.left + 30, span.top + 300, span.right + 30, span.bottom + 300}));
    EXPECT_TRUE(link.visible && link.enabled);
    EXPECT_GT(countColour(area.picture(), span, 0x00A000), 0);
    // The whole word has been recoloured: no white is left inside the span.
    EXPECT_EQ(countColour(area.picture(), span, 0xFFFFFF), 0);
    EXPECT_GT(countColour(area.picture(), area.picture().bounds(), 0xFFFFFF), 0)
        << "the words around stay white";

    link.highlight();
    EXPECT_GT(countColour(area.picture(), span, 0x0000FF), 0);
    EXPECT_EQ(countColour(area.picture(), span, 0x00A000), 0);
    link.unhighlight();
    EXPECT_EQ(countColour(area.picture(), span, 0x0000FF), 0);

    area.attachLinks(&selection, 62);
    EXPECT_EQ((std::tuple{link.attached(), link.value, link.index}), (std::tuple{true, 62, 62}));
    // Showing and enabling are set on the area and passed on to the links that exist already, in
    // both directions.
    area.setLinksShown(false);
    area.setLinksEnabled(false);
    EXPECT_FALSE(link.visible || link.enabled);
    area.setLinksShown(true);
    area.setLinksEnabled(true);
    EXPECT_TRUE(link.visible && link.enabled);
    area.clearPage();
    EXPECT_TRUE(area.linkItems().empty());
    EXPECT_TRUE(area.links().empty());
}

// ---- the stream form

class Stream : public Choice {
protected:
    // Writes one item to a file, reads it into a second one of the same class and compares the
    // common fields. The argument ownBytes is what the class stores beyond these.
    void roundTrip(const ChoiceItem& from, ChoiceItem& to, size_t ownBytes) {
        resource::ResourceStream stream;
        ASSERT_TRUE(stream.open("item.dat", resource::OpenWrite));
        from.write(stream);
        // Closed before it is opened for reading, so that everything written is in the file.
        stream.close();
        ASSERT_TRUE(stream.open("item.dat"));
        // Pins the size of the form, so that a field added or widened is noticed. For the picture
        // button below, with a link name of 13 characters, it is 0 + 4 + 13 + 2 + 12 + 16 = 47
        // bytes.
        EXPECT_EQ(stream.size(), ownBytes + 4 + from.href.size() + 2 + 12 + 16);
        to.read(stream);
        // The reader must use up exactly what was written; a field read too short or too long
        // would shift everything that follows it.
        EXPECT_EQ(stream.position(), stream.size());
        EXPECT_EQ(to.href, from.href);
        EXPECT_EQ(to.targetKind, from.targetKind);
        EXPECT_EQ(to.value, from.value);
        EXPECT_EQ(to.visible, from.visible);
        EXPECT_EQ(to.index, from.index);
        EXPECT_EQ(to.rect, from.rect);
    }
};

TEST_F(Stream, EachClassReadsWhatItWrote) {
    writePicture("strip", 20, 10, {Red, Green, Blue});
    auto button = picture(0, "strip", 7, 8);
    button->href = "next.txt#here";
    button->targetKind = text::NextPage;
    present(*button, 3);
    // Made at 0, 0 and without a link, so equal fields afterwards can only come from the stream.
    auto back = picture(0, "strip", 0, 0);
    roundTrip(*button, *back, 0);

    auto textButton = makers.textButton(cp("文字"), 40, 50);
    auto& tb = dynamic_cast<text::TextButton&>(*textButton);
    tb.setHighlightColour(0x123456);
    tb.setNormalColour(0x654321);
    textButton->href = "b.txt";
    textButton->value = 4;
    auto textBack = makers.textButton("", 0, 0);
    auto& tbBack = dynamic_cast<text::TextButton&>(*textBack);
    // The text button adds its text with 4 bytes more, and 8 bytes for its two colours.
    roundTrip(*textButton, *textBack, 4 + tb.text().size() + 8);
    EXPECT_EQ(tbBack.text(), tb.text());
    EXPECT_EQ(tbBack.highlightColour(), 0x123456u);
    EXPECT_EQ(tbBack.normalColour(), 0x654321u);

    graphics::MaskedPicture page;
    ASSERT_TRUE(page.create(200, 50, 24));
    text::TermLink link(env, page, 10, 20, "term.txt", {4, 5, 60, 30});
    link.index = 62;
    link.value = 62;
    link.visible = true;
    // Starts with no target and an empty span. Both must be filled by reading, although the link
    // keeps working on the picture it was made with.
    text::TermLink linkBack(env, page, 10, 20, "", {});
    roundTrip(link, linkBack, 4 + 16);
    EXPECT_EQ(linkBack.span(), link.span());
    EXPECT_EQ(linkBack.highlightColour(), 0x0000FFu);
    EXPECT_EQ(linkBack.targetKind, text::TextFileLink);
}

} // namespace
