// Laying text out in a text area: the three line-breaking rules, the last line's reserve,
// page ends, the inline tags, {variable} text, progressive display and the no-wait form.
// The font is Noto Serif CJK SC at 24 px: every CJK character is 24 x 24.
#include "TextTestSupport.h"

#include "text/CharSet.h"
#include "text/TextArea.h"

using namespace texttest;
using text::AddResult;
using text::TextArea;
using text::Waiting;

namespace {

class Layout : public TextFixture {
protected:
    // An area of the size; the sets of the built-in defaults.
    TextArea& area(int32_t w, int32_t h) {
        m_area = std::make_unique<TextArea>(host);
        m_area->create(w, h, 100, 400);
        m_area->setNoStart(text::builtInNoStart());
        m_area->setNoEnd(text::builtInNoEnd());
        return *m_area;
    }
    // Records the page's lines at every wait for the player.
    void recordWaits(TextArea& a) {
        host.onClickWait = [this, &a](int32_t) {
            pagesAtWaits.push_back(lines(a));
            return 0;
        };
    }

    RecordingHost host;
    std::vector<std::vector<std::string>> pagesAtWaits;

private:
    std::unique_ptr<TextArea> m_area;
};

TEST_F(Layout, LineBreakingRules) {
    struct Case {
        const char* name;
        int32_t width;
        const char* text;
        std::vector<std::string> lines;
        const char* following = ""; // the script's text after the piece, measured only
    };
    const Case cases[] = {
        // 230 px take nine characters (0 .. 192): the tenth would reach the edge.
        {"a full line breaks before the next character", 230, "一二三四五六七八九十",
         {"一二三四五六七八九", "十"}},
        // At 236 px 九 (192) may take its 。 4 px past the edge; the next character breaks.
        {"。 after a full line stays on it, past the edge", 236, "一二三四五六七八九。十",
         {"一二三四五六七八九。", "十"}},
        {"a character moves down with a 。 that would pass the edge by 8 or more", 230,
         "一二三四五六七八九。", {"一二三四五六七八", "九。"}},
        {"「 at the end of a line moves down with its follower", 230, "一二三四五六七八「九」",
         {"一二三四五六七八", "「九」"}},
        {"any other character fits there", 230, "一二三四五六七八甲九",
         {"一二三四五六七八甲", "九"}},
        {"a word after a space moves whole", 230, "一二三四五六七八 abcdef",
         {"一二三四五六七八 ", "abcdef"}},
        {"a word without a space before it is cut", 230, "一二三四五六七八abcdef",
         {"一二三四五六七八ab", "cdef"}},
        {"a line break starts a new line", 230, "一二\r三\n四", {"一二", "三", "四"}},
        // The script cuts a message at every inline tag: the rules look across the cut.
        {"「 ending a piece moves down with the character after the tags that follow", 230,
         "一二三四五六七八「", {"一二三四五六七八", "「"}, "<B>九</B>」"},
        {"a character moves down with a 。 after the piece", 230, "一二三四五六七八九",
         {"一二三四五六七八", "九"}, "<I>。</I>"},
        {"a word after a space runs on into the text after the piece", 230,
         "一二三四五六七八 a", {"一二三四五六七八 ", "a"}, "<B>bcdef"},
        {"the look-ahead stops at a line break", 230, "一二三四五六七八「",
         {"一二三四五六七八「"}, "\r九"},
    };
    for (const Case& c : cases) {
        TextArea& a = area(c.width, 400);
        EXPECT_EQ(a.addText(cp(c.text), Waiting::ForPlayer, cp(c.following)), AddResult::Done)
            << c.name;
        EXPECT_EQ(lines(a), c.lines) << c.name;
        EXPECT_EQ(a.pageText(), cp(c.text)) << c.name; // the text after it is not the page's
        EXPECT_EQ(host.count("wait"), 0) << c.name;
    }
}

TEST_F(Layout, LinesAreTwelvePixelsApartBelowTheTallestCharacter) {
    TextArea& a = area(400, 400);
    a.addText(cp("一<FONT size=\"36\">大</FONT>二\r三\r\r"));
    const std::vector<Spot> expected{{"一", 0, 12}, {"大", 24, 12}, {"二", 60, 12}, {"三", 0, 12 + 36 + 12}};
    // The page ended at the double line break; the wait saw it whole.
    EXPECT_EQ(host.count("wait"), 1);
    EXPECT_TRUE(a.placed().empty());
    a.addText(cp("一<FONT size=\"36\">大</FONT>二\r三"));
    EXPECT_EQ(spots(a), expected);
    EXPECT_EQ(a.placed()[1].height, 36);
    EXPECT_EQ(a.placed()[2].height, 24);
}

TEST_F(Layout, TheLastLineWaits24PixelsEarly) {
    // Two lines (y 12 and 48) in 84 pixels; 240 px take nine characters on the first line
    // but only eight on the last, whose right 24 pixels stay free.
    TextArea& a = area(240, 84);
    recordWaits(a);
    a.addText(cp("一二三四五六七八九壱弐参四五六七八九終"));
    ASSERT_EQ(pagesAtWaits.size(), 1u);
    EXPECT_EQ(pagesAtWaits[0], (std::vector<std::string>{"一二三四五六七八九", "壱弐参四五六七八"}));
    EXPECT_EQ(lines(a), (std::vector<std::string>{"九終"}));
    EXPECT_EQ(spots(a).front(), (Spot{"九", 0, 12}));
    EXPECT_EQ(a.pageText(), cp("九終")); // the page's text starts where the page did
}

TEST_F(Layout, PageEnds) {
    struct Case {
        const char* name;
        const char* text;
        int waits;
        std::vector<std::string> pageAfter;
        const char* pageText;
    };
    const Case cases[] = {
        {"a double line break inside a piece ends the page", "一二\r\r三四", 1, {"三四"}, "三四"},
        {"P ends the page", "一<P>二", 1, {"二"}, "二"},
        {"a piece ending in a double line break leaves a new page", "一二\r\r", 1, {}, ""},
        {"K waits without clearing", "一<K>二", 1, {"一二"}, "一<K>二"},
    };
    for (const Case& c : cases) {
        host.log.clear();
        TextArea& a = area(400, 200);
        a.addText(cp(c.text));
        EXPECT_EQ(host.count("wait"), c.waits) << c.name;
        EXPECT_EQ(lines(a), c.pageAfter) << c.name;
        EXPECT_EQ(a.pageText(), cp(c.pageText)) << c.name;
    }
}

TEST_F(Layout, KWaitsWithItsTimeLimit) {
    TextArea& a = area(400, 200);
    std::vector<int32_t> limits;
    host.onClickWait = [&](int32_t limit) {
        limits.push_back(limit);
        return 0;
    };
    a.addText(cp("一<K time=\"1500\">二<K>"));
    EXPECT_EQ(limits, (std::vector<int32_t>{1500, -1}));
}

TEST_F(Layout, FontTagsChangeTheFollowingText) {
    TextArea& a = area(800, 400);
    a.font().configure(cp("宋体"), 28);
    a.addText(cp("一<FONT size=\"40\">二<FONT>三<FONT size=\"30\">四</FONT>五"));
    std::vector<int32_t> heights;
    for (const text::PlacedChar& c : a.placed())
        heights.push_back(c.height);
    EXPECT_EQ(heights, (std::vector<int32_t>{28, 40, 28, 30, 24}));

    a.addText(cp("<FONT color=\"#0000FF\">赤"));
    EXPECT_EQ(a.font().colour(), 0x0000FFu);
    // The red character: some pixel of its cell is pure red (red is the last byte of BGR).
    const text::PlacedChar& red = a.placed().back();
    bool found = false;
    for (int32_t y = red.y; y < red.y + red.height && !found; ++y)
        for (int32_t x = red.x; x < red.x + red.width && !found; ++x)
            found = a.picture().pixelValue(x, y) == 0xFF0000u; // B | G << 8 | R << 16
    EXPECT_TRUE(found);
}

TEST_F(Layout, VariablesAreLaidOutCharacterByCharacter) {
    TextArea& a = area(800, 400);
    host.variables.set(cp("名前"), cp("太郎"), script::Scope::Work);
    a.addText(cp("{名前}さん{無い}。{閉じない"));
    EXPECT_EQ(lines(a), (std::vector<std::string>{"太郎さん。{閉じない"}));
    EXPECT_EQ(a.pageText(), cp("{名前}さん{無い}。{閉じない"));
}

TEST_F(Layout, ProgressiveDisplayUntilAClick) {
    playerSettings().MessageSpeed = 3; // 20 ms after each character
    TextArea& a = area(800, 400);
    host.clicks = {false, true}; // the player clicks during the second pause
    a.addText(cp("一二三四"));
    EXPECT_EQ(host.pauses, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(a.placed().size(), 4u);
    EXPECT_FALSE(a.progressive());
    a.addText(cp("五"));
    EXPECT_EQ(host.pauses.size(), 2u); // the rest of the page at once
    a.addText(cp("<P>六"));
    EXPECT_TRUE(a.progressive()); // a new page shows progressively again
    EXPECT_EQ(host.pauses.size(), 3u);

    host.pauses.clear();
    playerSettings().MessageSpeed = 0;
    a.addText(cp("七八"));
    EXPECT_TRUE(host.pauses.empty());
}

TEST_F(Layout, SkippingShowsTextAtOnce) {
    playerSettings().MessageSpeed = 5;
    host.skip = true;
    TextArea& a = area(800, 400);
    a.addText(cp("一二三"));
    EXPECT_TRUE(host.pauses.empty());
    EXPECT_EQ(a.placed().size(), 3u);
}

TEST_F(Layout, WithoutWaitingPageEndsAreLineBreaksAndAFullBoxStops) {
    TextArea& a = area(240, 84); // two lines: the second ends at 72 < 84
    EXPECT_EQ(a.addText(cp("一<P>二\r\r三<K>四"), Waiting::No), AddResult::Full);
    EXPECT_EQ(host.count("wait"), 0);
    EXPECT_EQ(lines(a), (std::vector<std::string>{"一", "二"}));

    TextArea& b = area(240, 84);
    EXPECT_EQ(b.addText(cp("一二"), Waiting::No), AddResult::Done);
    EXPECT_EQ(b.addText(cp("三四五六七八九壱弐参四五六七八九終"), Waiting::No), AddResult::Full);
    EXPECT_EQ(lines(b), (std::vector<std::string>{"一二三四五六七八九", "壱弐参四五六七八"}));
}

TEST_F(Layout, TinyAreasDoNotLoop) {
    // A page that holds no whole character still takes one, clipped, before it waits.
    TextArea& a = area(10, 20);
    a.addText(cp("一二三"));
    EXPECT_EQ(host.count("wait"), 2);
    EXPECT_EQ(lines(a), (std::vector<std::string>{"三"}));
    // A box of no size shows nothing and has no pages to wait at.
    TextArea& none = area(0, 0);
    EXPECT_TRUE(none.picture().empty());
    EXPECT_EQ(none.addText(cp("一二三四五六七八九十"), Waiting::No), AddResult::Done);
    playerSettings().MessageSpeed = 5;
    none.addText(cp("一二三四五六七八九十"));
    EXPECT_EQ(host.count("wait"), 2);
    EXPECT_TRUE(host.pauses.empty()); // nothing to show character by character
}

// The rows and columns of a picture band with ink (mask set).
platform::Rect inkIn(TextArea& a, int32_t top, int32_t bottom) {
    platform::Rect r{INT32_MAX, top, INT32_MIN, bottom};
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < a.picture().width(); ++x)
            if (*a.picture().mask().pixel(x, y)) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x + 1);
            }
    return r;
}

TEST_F(Layout, RubySitsTenPixelsAboveItsBase) {
    struct Case {
        const char* name;
        const char* text;
        int32_t from; // where the ruby's ink may start and end, at most
        int32_t to;
    };
    // Ruby characters are 10 px; the base starts at x = 48.
    const Case cases[] = {
        // B = 48 >= W = 30: spaced by 16, the first at 48 + (16 - 10) / 2 = 51.
        {"a short ruby spreads over its base", "一二<R text=\"かんじ\">漢字</R>", 51, 51 + 32 + 10 + 2},
        // W = 70 > B = 24: spaced by 10, starting 23 px before the base.
        {"a long ruby is centred on its base", "一二<R text=\"ながいよみがな\">字</R>", 48 - 23, 48 - 23 + 70 + 2},
        {"alt stands in for an empty text", "一二<R text=\"\" alt=\"じ\">字</R>", 48 + 7, 48 + 7 + 12},
    };
    for (const Case& c : cases) {
        TextArea& a = area(400, 200);
        a.addText(cp(c.text));
        const platform::Rect ink = inkIn(a, 0, 12); // the gap above the first line
        EXPECT_GE(ink.left, c.from) << c.name;
        EXPECT_LE(ink.right, c.to) << c.name;
        EXPECT_LT(ink.left, c.from + 4) << c.name;
        EXPECT_EQ(lines(a).size(), 1u) << c.name;
    }
}

TEST_F(Layout, ARubyBaseStaysOnOneLine) {
    TextArea& a = area(230, 400);
    a.addText(cp("一二三四五六七八<R text=\"るび\">漢字</R>"));
    // 漢 alone would have fitted at 192 and 字 gone down: the pair goes down together.
    EXPECT_EQ(lines(a), (std::vector<std::string>{"一二三四五六七八", "漢字"}));
    const platform::Rect ink = inkIn(a, 36 + 12 - 10, 36 + 12);
    EXPECT_LT(ink.left, 48); // the ruby went down with its base
}

TEST_F(Layout, TermLinksCoverTheirSpanWhenExplanationsAreOn) {
    TextArea& a = area(400, 200);
    a.addText(cp("一<T href=\"term1\">用語</T>二"));
    EXPECT_TRUE(a.links().empty());
    playerSettings().terminologyExplanation = 1;
    a.addText(cp("<T href=\"term2\">言葉</T>"));
    ASSERT_EQ(a.links().size(), 1u);
    EXPECT_EQ(a.links()[0].href, cp("term2"));
    EXPECT_EQ(a.links()[0].rect, (platform::Rect{96, 12, 144, 12 + 24 + 14}));
    a.clearPage();
    EXPECT_TRUE(a.links().empty());
}

TEST_F(Layout, DrawnCharactersReachTheScreenThroughTheDirtyRectangle) {
    TextArea& a = area(400, 200);
    host.dirty = {};
    a.addText(cp("一"));
    // The character and its shadow, on the screen: the area sits at (100, 400).
    EXPECT_LE(host.dirty.left, 100 + 2);
    EXPECT_GE(host.dirty.right, 100 + 24);
    EXPECT_LE(host.dirty.top, 400 + 12 + 2);
    EXPECT_GE(host.dirty.bottom, 400 + 12 + 24);
    EXPECT_GT(host.directPresents, 0); // shown at the end of the piece
    EXPECT_EQ(host.locks, 0);          // drawing held the Screen lock and let it go
}

} // namespace
