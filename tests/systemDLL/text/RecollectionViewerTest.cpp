// The recollection viewer on a started game: the script thread runs it inside the real
// selection wait while the test plays the window thread (wheel, clicks, Escape); its five
// buttons and the page's term link are recording items, the host keeps the layers.
#include "TextTestSupport.h"

#include "base/OCException.h"
#include "systemDLL/frame/FrameHarness.h"
#include "systemDLL/runtime/RuntimeTestSupport.h"
#include "text/ChoiceItem.h"
#include "text/MessageBox.h"
#include "text/RecollectionViewer.h"

#include <memory>

using platform::MouseButton;
using runtimetest::Log;
using texttest::RecordingHost;

namespace {

// A choice item that records what is done to it.
class RecordingItem : public text::ChoiceItem {
public:
    // The rectangle is given directly instead of coming from a loaded picture, so the test decides
    // where a click hits.
    RecordingItem(text::ChoiceEnvironment& env, std::string name, platform::Rect r, Log& log)
        : ChoiceItem(env), m_name(std::move(name)), m_log(log) {
        rect = r;
    }
    // Counted atomically, because items are worked by the game while the test thread reads the
    // number.
    void press() override { ++presses; }
    void detach() override {
        // Logged before the base class acts, so the log keeps the order in which the viewer lets
        // its items go.
        m_log.add("detach " + m_name);
        ChoiceItem::detach();
    }
    std::atomic<int> presses{0};

private:
    std::string m_name;
    Log& m_log;
};

constexpr uint32_t ScriptMaskBits = 0x1 | 0x20; // set by the script before the viewer opens

class Viewer : public texttest::TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        // A table of cases runs SetUp again for each of them.
        viewer.reset();
        opened = false;
        // These are plain pointers to items handed to the former viewer, so they are dropped along
        // with it.
        buttons.clear();
        links.clear();
        picturesMissing = false;
        backlog.clearBacklog();
        log.take();
        // Each run gets a new game. The hooks and seams below are set before start(), because the
        // script thread calls them as soon as it opens the viewer.
        h = std::make_unique<frametest::GameHarness>();
        OCGame& g = h->game();
        g.hooks.graphics.pausePresentation = [this] { log.add("pause"); };
        g.hooks.graphics.resumePresentation = [this] { log.add("resume"); };
        seams.hideMessageWindow = [this] { log.add("hide window"); };
        seams.showMessageWindow = [this] { log.add("show window"); };
        seams.fadeIn = [this] { log.add("fade"); };
        // The prefix makes the path of a link visible: href "word" turns into "about word" here,
        // and showTermText then logs "term about word".
        seams.termText = [](const ScanString& href) { return ScanString("about " + href.str()); };
        seams.showTermText = [this](const ScanString& t) { log.add("term " + t.str()); };
        seams.hideTermBox = [this] { log.add("hide term"); };
        seams.linkItems = [this](text::TextArea&) { return links; };
        makers.picture = [this](int32_t type, std::string_view file, int32_t x, int32_t y,
                                bool) -> std::unique_ptr<text::ChoiceItem> {
            log.add("make " + std::to_string(type) + " " + std::string(file) + " " +
                    std::to_string(x) + "," + std::to_string(y));
            // A button covers 60 x 40 from its position: 1REW at 652,274 reaches to 712,314, so a
            // click at 660,280 hits it. With pictures missing the rectangle is empty and no click
            // can.
            const platform::Rect r =
                picturesMissing ? platform::Rect{} : platform::Rect{x, y, x + 60, y + 40};
            auto item = std::make_unique<RecordingItem>(env, std::string(file), r, log);
            // The viewer receives the item; the test keeps a pointer to look at it, in the order
            // the buttons were made.
            buttons.push_back(item.get());
            return item;
        };
        // The game's own wait state, which the viewer must give back.
        g.selection.buttons = {&gameButton};
        g.selection.highlighted = 0;
        g.selection.wheelResultToward = 0;
        g.selection.wheelResultAway = 300;
        g.menuMask = ScriptMaskBits;
    }
    void TearDown() override {
        h.reset();
        TextFixture::TearDown();
    }

    // A piece that ends in a double return closes its page; a piece without one leaves the page in
    // progress, which changes what the viewer opens with.
    void record(const std::vector<std::string>& pieces) {
        for (const std::string& p : pieces)
            backlog.recordText(p);
    }
    // Starts the game; its script thread opens the viewer once, then idles.
    void start() {
        // The backlog and any change to the makers must be in place before this, since the viewer
        // opens at once and picks its first page from the backlog.
        viewer = std::make_unique<text::RecollectionViewer>(h->game(), host, backlog, makers, seams,
                                                            text::ViewerText{});
        // The body is run again after it returns true. The first run opens the viewer and reports
        // 1 when it closes normally; the second waits for the quit event and returns false. An
        // exception is reported as -100 for quit or -200 for load, then thrown on so that the
        // game's own handling still sees it.
        ASSERT_TRUE(h->start([this](OCGame& g) {
            if (opened) {
                g.quitEvent.event()->wait();
                return false;
            }
            opened = true;
            try {
                viewer->openRecollection();
                h->push(1);
            } catch (const exitException&) {
                // The state is stored before the result is pushed, so a test that has received
                // -100 or -200 can read it.
                unwound(g);
                h->push(-100);
                throw;
            } catch (const loadException&) {
                unwound(g);
                h->push(-200);
                throw;
            }
            return true;
        }));
        // Returns once the viewer sits in its wait, so a test can look at the first page straight
        // away.
        ASSERT_TRUE(waiting());
    }
    // What the viewer left as the exception came out of it (before the thread body's load
    // hand-over changes the game again).
    struct Unwound {
        std::vector<std::string> log;
        std::vector<SelectionButton*> buttons;
        // Starts at -1, which none of the checks expect, so a state that was never stored cannot
        // pass for a restored one.
        int32_t highlighted = -1;
        int32_t toward = -1;
        int32_t away = -1;
        uint32_t menuMask = 0;
        size_t viewerLayers = 0;
    };
    void unwound(OCGame& g) {
        // Taking the log also empties it, so this holds just the entries since the test's last
        // take(). The layer sum at the end is 0 when both the frame and the text layer are gone.
        left = {log.take(),
                g.selection.buttons,
                g.selection.highlighted,
                g.selection.wheelResultToward,
                g.selection.wheelResultAway,
                g.menuMask,
                host.layers.count(text::ViewerFrameLayer) +
                    host.layers.count(text::ViewerTextLayer)};
    }
    bool waiting() { return h->waitForPlayerIn("backlog"); }
    void wheelAway() {
        // 120 is one notch of the wheel away from the player; the negative value is one notch
        // toward.
        act([this] { h->app.onWheel(120); });
    }
    void wheelToward() {
        act([this] { h->app.onWheel(-120); });
    }
    void click(int32_t x, int32_t y) {
        act([&] { h->app.onButtonDown(MouseButton::Left, x, y); });
    }
    // Gives the input as the window thread would, then waits until the viewer is back in its wait.
    // Pages, items and log are read after that, when the script thread has finished with the
    // input.
    void act(const std::function<void()>& input) {
        input();
        ASSERT_TRUE(waiting());
    }
    // For input that closes the viewer: there is no further wait to look for, so this takes the 1
    // pushed after openRecollection() has returned.
    void leaveWith(const std::function<void()>& input) {
        input();
        ASSERT_EQ(h->nextResult(), 1);
    }
    std::vector<std::string> pages() {
        std::vector<std::string> out;
        for (const auto& p : viewer->pages())
            out.push_back(p.text.str());
        return out;
    }
    // What the box has laid out, which can be less than the pages joined together when they do not
    // all fit.
    std::string shownText() { return viewer->box()->text().pageText().str(); }
    // An empty list counts as a failure whichever state is asked for, so a check cannot pass
    // because no buttons were made.
    bool buttonsEnabled(bool enabled) {
        for (RecordingItem* b : buttons) {
            if (b->enabled != enabled)
                return false;
        }
        return !buttons.empty();
    }
    // The game's wait state is as it was before the viewer.
    void expectGameSelectionBack() {
        // Compares with the values SetUp() put in. They differ from the viewer's own wheel results
        // and mask, so state left over from the viewer would show.
        OCGame& g = h->game();
        EXPECT_EQ(g.selection.buttons, std::vector<SelectionButton*>{&gameButton});
        EXPECT_EQ(g.selection.highlighted, 0);
        EXPECT_EQ(g.selection.wheelResultToward, 0);
        EXPECT_EQ(g.selection.wheelResultAway, 300);
        EXPECT_EQ(g.menuMask, ScriptMaskBits);
    }

    RecordingHost host;
    text::ChoiceEnvironment env{host};
    text::Backlog backlog;
    text::ChoiceItemMakers makers;
    text::RecollectionSeams seams;
    Log log;
    std::vector<RecordingItem*> buttons;
    std::vector<text::ChoiceItem*> links;
    bool picturesMissing = false;
    frametest::FakeButton gameButton{7, 0, {0, 0, 10, 10}};
    std::unique_ptr<frametest::GameHarness> h;
    std::unique_ptr<text::RecollectionViewer> viewer;
    bool opened = false;
    Unwound left;
};

} // namespace

TEST_F(Viewer, OpensOnTheNewestPageAndPagesWithTheWheelAndTheButtons) {
    record({"A\r\r", "B\r\r"}); // the player waits at the end of page B
    start();
    // The game's window is hidden and presentation paused before the buttons are made, and the
    // fade comes last, when there is something to fade to.
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "hide window", "pause", "make 0 data\\1REW.png 652,274",
                  "make 0 data\\1FF.png 652,399", "make 0 data\\2REW.png 717,212",
                  "make 0 data\\2FF.png 717,462", "make 0 data\\RETURN.png 717,337", "fade"}));
    OCGame& g = h->game();
    EXPECT_EQ(g.menuMask, ScriptMaskBits | text::ViewerMenuMask);
    EXPECT_EQ(g.selection.wheelResultToward, text::ViewerNewer);
    EXPECT_EQ(g.selection.wheelResultAway, text::ViewerOlder);
    ASSERT_EQ(buttons.size(), 5u);
    // The values follow the order of making: 1REW, 1FF, 2REW, 2FF, RETURN. Layers go up by two per
    // value, from 500 + 2 * 801 = 2102 to 2110.
    const int32_t values[] = {801, 802, 803, 804, 805};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->value, values[i]);
        EXPECT_EQ(buttons[i]->index, values[i]);
        EXPECT_EQ(buttons[i]->layerId(), 500 + 2 * values[i]);
        EXPECT_TRUE(buttons[i]->visible);
    }
    // Checked first, because operator[] below would add a missing layer and then look at an empty
    // one.
    ASSERT_TRUE(host.layers.count(text::ViewerFrameLayer) &&
                host.layers.count(text::ViewerTextLayer));
    EXPECT_TRUE(host.layers[text::ViewerFrameLayer].visible);
    EXPECT_EQ(host.layers[text::ViewerFrameLayer].opacity, 75); // BackgroundTrans is on
    EXPECT_EQ(host.layers[text::ViewerFrameLayer].picture->width(), 800);
    EXPECT_EQ(host.layers[text::ViewerFrameLayer].picture->bits(), 8);
    EXPECT_EQ(pages(), (std::vector<std::string>{"B\r\r"}));
    EXPECT_EQ(shownText(), "B\r\r");

    struct Step {
        const char* what;
        std::function<void()> input;
        std::vector<std::string> pages;
    };
    // Each step starts from the pages the step before it left, so the order matters. 1REW and 1FF
    // move by one page like the wheel, 2REW and 2FF by up to six; with two pages recorded, 2REW
    // can add just one. The click at 5,5 lies inside gameButton's rectangle and would catch the
    // game's button still being in play.
    const Step steps[] = {
        {"wheel away: one page older", [this] { wheelAway(); }, {"A\r\r", "B\r\r"}},
        {"wheel toward: one page newer", [this] { wheelToward(); }, {"B\r\r"}},
        {"1FF with one page does nothing", [this] { click(660, 410); }, {"B\r\r"}},
        {"1REW", [this] { click(660, 280); }, {"A\r\r", "B\r\r"}},
        {"1REW at the oldest page does nothing", [this] { click(660, 280); }, {"A\r\r", "B\r\r"}},
        {"1FF", [this] { click(660, 410); }, {"B\r\r"}},
        {"2REW goes back as far as there are pages",
         [this] { click(720, 220); },
         {"A\r\r", "B\r\r"}},
        {"2FF", [this] { click(720, 470); }, {"B\r\r"}},
        {"a click beside the buttons does nothing", [this] { click(5, 5); }, {"B\r\r"}},
    };
    for (const Step& s : steps) {
        s.input();
        EXPECT_EQ(pages(), s.pages) << s.what;
    }
    click(660, 280);
    EXPECT_EQ(shownText(), "A\r\rB\r\r"); // front to back

    log.take();
    leaveWith([this] { h->app.onButtonDown(MouseButton::Left, 720, 340); }); // RETURN
    // Closing mirrors opening: the buttons are detached first, then comes the fade, and
    // presentation resumes before the game's window is shown again.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"detach data\\1REW.png", "detach data\\1FF.png",
                                                    "detach data\\2REW.png", "detach data\\2FF.png",
                                                    "detach data\\RETURN.png", "fade", "resume",
                                                    "show window"}));
    EXPECT_EQ(host.layers.count(text::ViewerFrameLayer) + host.layers.count(text::ViewerTextLayer),
              0u);
    expectGameSelectionBack();
}

TEST_F(Viewer, APageInProgressOpensWithThePageBefore) {
    record({"A\r\r", "B"}); // page B still in progress
    start();
    // Page B has no end yet, so it does not stand alone: the finished page before it is shown in
    // front of it. Compare the test above, where a finished B opens by itself.
    EXPECT_EQ(pages(), (std::vector<std::string>{"A\r\rB"}));
    EXPECT_EQ(shownText(), "A\r\rB");
    // Key code 27 is Escape. It closes the viewer normally, so the result is 1 as with RETURN.
    leaveWith([this] { h->app.onKeyDown(27); });
    expectGameSelectionBack();
}

TEST_F(Viewer, SixPagesAtATimeAndNoMoreThanTheBoxHolds) {
    // Numbers from 100 to 129 keep each label at four characters, so the first four of a page
    // identify it.
    for (int i = 0; i < 30; ++i)
        backlog.recordText("P" + std::to_string(100 + i) + "\r\r");
    start();
    // The newest page stays at the end of the list, and moves add or remove pages at the front.
    // The first label and the count therefore describe the whole state: P123 with 7 pages is P123
    // to P129.
    auto fronts = [this] { return std::make_pair(pages().front().substr(0, 4), pages().size()); };
    EXPECT_EQ(fronts(), std::make_pair(std::string("P129"), size_t{1}));
    click(720, 220); // 2REW
    EXPECT_EQ(fronts(), std::make_pair(std::string("P123"), size_t{7}));
    wheelAway();
    EXPECT_EQ(fronts(), std::make_pair(std::string("P122"), size_t{8}));
    click(720, 470); // 2FF: six dropped
    EXPECT_EQ(fronts(), std::make_pair(std::string("P128"), size_t{2}));
    // Dropping six of two pages would leave nothing, so the newest is kept. From there four steps
    // of six go back 24 pages, 129 - 24 = 105, which makes 25 pages.
    click(720, 470); // one page stays
    EXPECT_EQ(fronts(), std::make_pair(std::string("P129"), size_t{1}));
    for (int i = 0; i < 4; ++i)
        click(720, 220);
    EXPECT_EQ(fronts(), std::make_pair(std::string("P105"), size_t{25}));
    // The box is full long before the newest page: the pages after it are not laid out.
    const std::string shown = shownText();
    EXPECT_EQ(shown.substr(0, 4), "P105");
    EXPECT_EQ(shown.find("P129"), std::string::npos);
    leaveWith([this] { h->app.onKeyDown(27); });
}

TEST_F(Viewer, WithoutButtonPicturesOrBacklogTheWheelAndEscapeStillWork) {
    struct Case {
        const char* what;
        bool makers;
        bool picturesMissing;
    };
    // In the first case no buttons exist at all; in the second they exist but cannot be hit. The
    // same click must do nothing in both, and the wheel must page as usual.
    const Case cases[] = {
        {"no button makers", false, false},
        {"button pictures missing: empty hit rectangles", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp() once, so each case ends that run and begins anew.
        // The changes for a case have to follow SetUp(), which sets both the maker and the flag
        // itself.
        TearDown();
        SetUp();
        if (!c.makers)
            makers.picture = nullptr;
        picturesMissing = c.picturesMissing;
        record({"A\r\r", "B\r\r"});
        start();
        EXPECT_EQ(pages(), (std::vector<std::string>{"B\r\r"}));
        click(660, 280); // where 1REW would be
        EXPECT_EQ(pages(), (std::vector<std::string>{"B\r\r"}));
        wheelAway();
        EXPECT_EQ(pages(), (std::vector<std::string>{"A\r\r", "B\r\r"}));
        wheelToward();
        EXPECT_EQ(pages(), (std::vector<std::string>{"B\r\r"}));
        leaveWith([this] { h->app.onKeyDown(27); });
        expectGameSelectionBack();
    }
}

TEST_F(Viewer, AnEmptyBacklogShowsAnEmptyBoxAndTheNavigationDoesNothing) {
    start();
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(shownText().empty());
    // Each lambda has a type of its own, so they are wrapped as std::function to stand in one
    // list.
    for (auto input : {std::function<void()>([this] { wheelAway(); }),
                       std::function<void()>([this] { wheelToward(); }),
                       std::function<void()>([this] { click(720, 220); }),
                       std::function<void()>([this] { click(660, 410); })}) {
        input();
        EXPECT_TRUE(pages().empty());
        EXPECT_TRUE(shownText().empty());
    }
    // RETURN still closes the viewer when there is no page to show.
    leaveWith([this] { h->app.onButtonDown(MouseButton::Left, 720, 340); });
    expectGameSelectionBack();
}

TEST_F(Viewer, ATermLinkOpensItsExplanationAndAnyClickClosesIt) {
    // The link is the test's own item and does not pass through makers.picture. It is therefore
    // not in the buttons list, and its enabled state is checked separately.
    RecordingItem link(env, "link", {100, 100, 200, 130}, log);
    link.href = "word";
    link.targetKind = text::TextFileLink;
    link.value = 874;
    link.index = 874;
    link.show();
    links = {&link};
    record({"A\r\r", "B\r\r"});
    start();
    log.take();
    // The point lies inside the link's rectangle, 100 to 200 across and 100 to 130 down.
    click(150, 110);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"term about word"}));
    EXPECT_TRUE(viewer->termOpen());
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_FALSE(link.enabled);
    OCGame& g = h->game();
    // While the explanation is open both wheel results are 0 and the items are disabled, so
    // neither the wheel nor a button can page behind it.
    EXPECT_EQ(g.selection.wheelResultToward, 0);
    EXPECT_EQ(g.selection.wheelResultAway, 0);
    // The wheel does nothing while the explanation is open; a click on a button is a
    // click beside it, which closes the explanation without paging.
    wheelAway();
    EXPECT_TRUE(viewer->termOpen());
    click(660, 280);
    EXPECT_EQ(pages(), (std::vector<std::string>{"B\r\r"}));
    EXPECT_EQ(buttons[0]->presses, 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"hide term"}));
    EXPECT_FALSE(viewer->termOpen());
    EXPECT_TRUE(buttonsEnabled(true));
    EXPECT_TRUE(link.enabled);
    EXPECT_EQ(g.selection.wheelResultToward, text::ViewerNewer);
    EXPECT_EQ(g.selection.wheelResultAway, text::ViewerOlder);
    // One page older again: the wheel results are back in use, and the click that closed the
    // explanation has not moved the pages.
    wheelAway();
    EXPECT_EQ(pages(), (std::vector<std::string>{"A\r\r", "B\r\r"}));
    leaveWith([this] { h->app.onKeyDown(27); });
}

TEST_F(Viewer, AQuitOrALoadGivesTheGameBackWithoutATransition) {
    struct Case {
        const char* what;
        std::function<void(OCGame&)> request;
        int32_t result;
    };
    const Case cases[] = {
        {"quit", [](OCGame& g) { g.quitEvent.set(); }, -100},
        {"load", [](OCGame& g) { g.loadEvent.set(); }, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        record({"A\r\r", "B\r\r"});
        start();
        // Pages once first, so the request meets a viewer that has already been used.
        click(660, 280);
        // Removes the fade of the opening, which would otherwise be counted below.
        log.take();
        c.request(h->game());
        ASSERT_EQ(h->nextResult(), c.result);
        // The checks use the state stored as the exception passed. The clean-up still detaches the
        // buttons, removes both layers, resumes presentation and restores the wait state, but it
        // leaves out the fade and does not show the game's window.
        const std::vector<std::string>& after = left.log;
        EXPECT_EQ(std::count(after.begin(), after.end(), "fade"), 0);
        EXPECT_EQ(std::count(after.begin(), after.end(), "resume"), 1);
        EXPECT_EQ(std::count(after.begin(), after.end(), "show window"), 0);
        EXPECT_EQ(std::count(after.begin(), after.end(), "detach data\\RETURN.png"), 1);
        EXPECT_EQ(left.viewerLayers, 0u);
        EXPECT_EQ(left.buttons, std::vector<SelectionButton*>{&gameButton});
        EXPECT_EQ(left.highlighted, 0);
        EXPECT_EQ(left.toward, 0);
        EXPECT_EQ(left.away, 300);
        EXPECT_EQ(left.menuMask, ScriptMaskBits);
    }
}
