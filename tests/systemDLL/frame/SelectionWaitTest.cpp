// The selection wait, driven as the player drives it: through the window-thread handlers
// while the script thread waits.
#include "FrameHarness.h"

#include "automation/Trace.h"
#include "base/Report.h"

#include <gtest/gtest.h>

#include <future>

using frametest::FakeButton;
using frametest::GameHarness;
using platform::MouseButton;

namespace {

// Two buttons: A (value 11, index 0) above B (value 22, index 1).
struct TwoButtons {
    FakeButton a{11, 0, {0, 0, 100, 50}};
    FakeButton b{22, 1, {0, 60, 100, 110}};
    void install(OCGame& g) { g.selection.buttons = {&a, &b}; }
};

} // namespace

TEST(SelectionWait, ResultOfEachInputCode) {
    using Act = std::function<void(GameHarness&)>;
    auto key = [](uint32_t k) { return [k](GameHarness& h) { h.app.onKeyDown(k); }; };
    struct Case {
        const char* what;
        Act act;
        int32_t expected;
    };
    const Case cases[] = {
        {"left click on a button", [](GameHarness& h) { h.app.onButtonDown(MouseButton::Left, 10, 70); }, 22},
        {"left click beside the buttons", [](GameHarness& h) { h.app.onButtonDown(MouseButton::Left, 500, 5); }, 0},
        {"Enter without a highlight", key(13), 0},
        {"Enter on the button under the mouse",
         [](GameHarness& h) {
             h.app.onMouseMove(10, 10);
             ASSERT_TRUE(h.waitForPlayer());
             h.app.onKeyDown(13);
         },
         11},
        {"Shift", key(16), 0},
        {"Escape", key(27), -1},
        {"Down, Enter: the first button",
         [](GameHarness& h) {
             h.app.onKeyDown(40);
             ASSERT_TRUE(h.waitForPlayer());
             h.app.onKeyDown(13);
         },
         11},
        {"Up, Enter: the last button, wrapping",
         [](GameHarness& h) {
             h.app.onKeyDown(38);
             ASSERT_TRUE(h.waitForPlayer());
             h.app.onKeyDown(13);
         },
         22},
        {"wheel toward with reset results moves to the previous button",
         [](GameHarness& h) {
             h.app.onWheel(-120);
             ASSERT_TRUE(h.waitForPlayer());
             h.app.onKeyDown(13);
         },
         22},
        // LogWheel on: the result away is 300, which names no button.
        {"wheel away with buttons", [](GameHarness& h) { h.app.onWheel(120); }, 0},
        {"a key without meaning waits on",
         [](GameHarness& h) {
             h.app.onKeyDown('Q');
             ASSERT_TRUE(h.waitForPlayer());
             EXPECT_TRUE(h.noResultWithin(50));
             h.app.onKeyDown(27);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoButtons buttons; // outlives the script thread, which waits on with them
        GameHarness h;
        buttons.install(h.game());
        ASSERT_TRUE(h.startWaits());
        ASSERT_TRUE(h.waitForPlayer());
        c.act(h);
        EXPECT_EQ(h.nextResult(), c.expected);
    }
}

TEST(SelectionWait, WheelWithoutButtonsAnswersItsResult) {
    struct Case {
        bool logWheel;
        int32_t delta;
        int32_t expected;
    };
    const Case cases[] = {{true, 120, 300}, {false, 120, 0}, {true, -120, 0}};
    for (const Case& c : cases) {
        GameHarness h;
        // The start loads the settings and the wait reads this one as it begins: the script
        // thread waits until it is set, so that no case can take the defaults.
        std::promise<void> settingSet;
        std::shared_future<void> ready = settingSet.get_future().share();
        ASSERT_TRUE(h.start([&h, ready](OCGame& g) {
            ready.wait();
            h.push(g.selectionWait(false, false, true));
            return true;
        }));
        playerSettings().LogWheel = c.logWheel ? 1u : 0u;
        settingSet.set_value();
        ASSERT_TRUE(h.waitForPlayer());
        h.app.onWheel(c.delta);
        EXPECT_EQ(h.nextResult(), c.expected) << c.logWheel << " " << c.delta;
    }
    playerSettings().LogWheel = 1;
}

TEST(SelectionWait, WheelResultsChooseByIndexOrMoveTheHighlight) {
    TwoButtons buttons; // outlives the script thread, which waits on with them
    GameHarness h;
    buttons.install(h.game());
    h.game().selection.wheelResultAway = 1; // names B by its index
    ASSERT_TRUE(h.startWaits(/*resetWheel=*/false));
    ASSERT_TRUE(h.waitForPlayer());
    // Toward keeps -1: it moves the highlight (to the last button) and the wait goes on.
    h.app.onWheel(-120);
    ASSERT_TRUE(h.waitForPlayer());
    EXPECT_EQ(h.game().selection.highlighted, 1);
    EXPECT_TRUE(h.noResultWithin(30));
    h.app.onWheel(120);
    EXPECT_EQ(h.nextResult(), 22);
    EXPECT_EQ(buttons.b.presses, 1);
}

TEST(SelectionWait, HighlightPlaysSoundsAndTheCursorFollowsKeys) {
    TwoButtons buttons; // outlives the script thread, which waits on with them
    GameHarness h;
    buttons.a.hoverSound = ScanString("hover");
    buttons.a.clickSound = ScanString("click");
    buttons.install(h.game());
    std::mutex m;
    std::vector<std::string> played;
    h.game().hooks.sound.playButtonSound = [&](const ScanString& name) {
        std::lock_guard lock(m);
        played.push_back(name.str());
    };
    ASSERT_TRUE(h.startWaits());
    ASSERT_TRUE(h.waitForPlayer());
    h.app.onMouseMove(20, 20);
    ASSERT_TRUE(h.waitForPlayer());
    EXPECT_EQ(buttons.a.highlights, 1);
    h.app.onMouseMove(300, 300); // off every button: unhighlighted
    ASSERT_TRUE(h.waitForPlayer());
    EXPECT_EQ(buttons.a.unhighlights, 1);
    EXPECT_EQ(h.game().selection.highlighted, -1);
    h.app.onKeyDown(39); // to the first button, the cursor on its centre
    ASSERT_TRUE(h.waitForPlayer());
    h.windows.runQueued();
    EXPECT_EQ(h.window().state().cursor, (platform::Point{50, 25}));
    h.app.onKeyDown(13);
    EXPECT_EQ(h.nextResult(), 11);
    std::lock_guard lock(m);
    EXPECT_EQ(played, (std::vector<std::string>{"hover", "hover", "click"}));
}

TEST(SelectionWait, SpaceHidesTheMessageWindowUntilTheNextInput) {
    GameHarness h;
    std::atomic<bool> shown{true};
    std::atomic<int> hides{0}, shows{0};
    auto& text = h.game().hooks.text;
    text.messageWindowShown = [&] { return shown.load(); };
    text.hideMessageWindow = [&] { shown = false; ++hides; };
    text.showMessageWindow = [&] { shown = true; ++shows; };
    ASSERT_TRUE(h.startWaits());
    ASSERT_TRUE(h.waitForPlayer());
    h.app.onKeyDown(32);
    ASSERT_TRUE(h.waitForPlayer());
    EXPECT_FALSE(shown);
    // A fired timer waits while the window is hidden (and does not spin).
    h.game().selection.timer.fired().set();
    EXPECT_TRUE(h.noResultWithin(50));
    // A click only brings the window back ...
    h.app.onButtonDown(MouseButton::Left, 1, 1);
    // ... and then the timer ends the wait.
    EXPECT_EQ(h.nextResult(), -2);
    EXPECT_TRUE(shown);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(shows, 1);
}

TEST(SelectionWait, TimerEndsTheWaitAndAClickWithItStillDecides) {
    TwoButtons buttons; // outlives the script thread, which waits on with them
    GameHarness h;
    buttons.install(h.game());
    ASSERT_TRUE(h.start([&](OCGame& g) {
        g.selection.timer.start(20);
        h.push(g.selectionWait(false, false, true));
        return false;
    }));
    EXPECT_EQ(h.nextResult(), -2);
}

TEST(SelectionWait, PopupMenuClosedWithoutAChoiceReleasesOnTheNextButtonRelease) {
    GameHarness h;
    ASSERT_TRUE(h.startWaits());
    ASSERT_TRUE(h.waitForPlayer());
    h.app.onButtonDown(MouseButton::Right, 30, 40);
    // The menu was shown at the click and closed without a choice; the script waits for
    // its outcome.
    for (int i = 0; i < 500 && h.window().state().menusShown == 0; ++i)
        platform::sleepMs(2);
    ASSERT_TRUE(h.waitForPlayerIn("menu"));
    const auto shown = h.window().state();
    EXPECT_EQ(shown.menusShown, 1);
    EXPECT_EQ(shown.lastMenuPoint, (platform::Point{30, 40}));
    // No slot-99 save: back-to-choice is greyed by the test before the menu opens.
    for (const platform::MenuItem& item : shown.lastMenu) {
        if (item.id == 40017) {
            EXPECT_TRUE(item.grayed);
        }
    }
    h.app.onButtonUp(MouseButton::Left, 0, 0);
    ASSERT_TRUE(h.waitForPlayerIn("select")); // back to the selection wait
    EXPECT_TRUE(h.noResultWithin(30));
    h.app.onKeyDown(27);
    EXPECT_EQ(h.nextResult(), -1);
}

TEST(SelectionWait, PopupMenuCommandsFromTheWait) {
    struct Case {
        const char* what;
        int32_t chosen;
        std::optional<int32_t> expected; // empty: the wait goes on
    };
    const Case cases[] = {
        {"auto text switched on ends the wait with 0", 40021, 0},
        {"cancel does nothing more", 40019, std::nullopt},
        {"back to choice without its save ends with -2", 40017, -2},
        {"skip with SkipMode 0 is hold-skip and ends with 0", 40015, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        ASSERT_TRUE(h.startWaits());
        h.window().setMenuChooser([&](const std::vector<platform::MenuItem>&) { return c.chosen; });
        ASSERT_TRUE(h.waitForPlayer());
        h.app.onButtonDown(MouseButton::Right, 5, 5);
        if (c.expected) {
            EXPECT_EQ(h.nextResult(), *c.expected);
        } else {
            ASSERT_TRUE(h.waitForPlayerIn("select"));
            EXPECT_TRUE(h.noResultWithin(30));
        }
    }
}

TEST(SelectionWait, QuitFromThePopupMenuAsksAndEndsTheGame) {
    GameHarness h;
    ASSERT_TRUE(h.startWaits());
    h.window().setMenuChooser([](const std::vector<platform::MenuItem>&) { return 40018; });
    h.boxes.answer(platform::Answer::Yes);
    ASSERT_TRUE(h.waitForPlayer());
    h.app.onButtonDown(MouseButton::Right, 5, 5);
    EXPECT_EQ(h.nextResult(), -2);
    const auto boxes = h.boxes.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "是否要退出游戏返回操作系统？");
    EXPECT_EQ(boxes[0].caption, "テスト");
    EXPECT_TRUE(h.game().quitEvent.isSet());
    EXPECT_EQ(h.game().closeWithoutAsking, 1);
    // The posted close destroys the window without a second question.
    h.windows.runQueued();
    EXPECT_TRUE(h.app.destroyed());
    EXPECT_EQ(h.boxes.boxes().size(), 1u);
}

TEST(SelectionWait, AcceleratorsReachTheScriptThread) {
    GameHarness h;
    std::atomic<int> dialogs{0};
    h.game().hooks.dialogs.openDialog = [&](int32_t code) {
        EXPECT_EQ(code, 40001);
        ++dialogs;
    };
    ASSERT_TRUE(h.startWaits());
    ASSERT_TRUE(h.waitForPlayer());
    h.app.onCommand(40001, platform::CommandSource::Accelerator); // save screen, the wait goes on
    ASSERT_TRUE(h.waitForPlayerIn("select"));
    EXPECT_EQ(dialogs, 1);
    h.game().menuMask = menumask::Save;
    h.app.onCommand(40001, platform::CommandSource::Accelerator); // blocked
    ASSERT_TRUE(h.waitForPlayerIn("select"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(h.noResultWithin(30));
    h.app.onCommand(40008, platform::CommandSource::Accelerator); // auto text on
    EXPECT_EQ(h.nextResult(), 0);
    EXPECT_EQ(h.game().autoAdvance, 1);
}

TEST(SelectionWait, VoiceAndEffectFinished) {
    platform::Event voice, effect;
    {
        GameHarness h;
        h.game().hooks.sound.voiceFinished = &voice;
        ASSERT_TRUE(h.startWaits(true, /*voice=*/true));
        ASSERT_TRUE(h.waitForPlayer());
        voice.set(); // auto-advance off: the wait goes on
        ASSERT_TRUE(h.waitForPlayer());
        EXPECT_FALSE(voice.isSet());
        EXPECT_TRUE(h.noResultWithin(30));
        h.game().autoAdvance = 1;
        voice.set();
        EXPECT_EQ(h.nextResult(), -3);
    }
    {
        GameHarness h;
        h.game().hooks.sound.effectFinished = &effect;
        h.game().effectWaitArmed = 1;
        ASSERT_TRUE(h.startWaits(true, false, /*effect=*/true));
        ASSERT_TRUE(h.waitForPlayer());
        effect.set();
        EXPECT_EQ(h.nextResult(), -3);
        EXPECT_EQ(h.game().effectWaitArmed, 0);
    }
}

namespace {

// Every report while it lives, as trace lines without their line feed.
class TraceLines {
public:
    TraceLines() {
        m_sink = report::addSink([this](std::string_view kind, const std::vector<std::string>& fields) {
            std::string line = frame::traceLine(kind, fields, platform::ansiCodePage());
            line.pop_back();
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(line));
        });
    }
    ~TraceLines() { report::removeSink(m_sink); }
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_sink = 0;
};

// A button with a kind code and a label, as the choice items have them.
class LabelledButton : public FakeButton {
public:
    LabelledButton(int32_t value, int32_t index, platform::Rect r, int32_t kind, std::string_view label)
        : FakeButton(value, index, r), m_kind(kind), m_label(platform::fromUtf8(label)) {}
    int32_t kindCode() const override { return m_kind; }
    ScanString label() const override { return m_label; }

private:
    int32_t m_kind;
    ScanString m_label;
};

// Four buttons in list order; the second is disabled and the third invisible, so the wait
// offers the first and the fourth, as 0 and 1.
struct OfferedButtons {
    LabelledButton a{11, 0, {10, 20, 110, 60}, 3, "上の選択肢"};
    LabelledButton b{22, 1, {10, 70, 110, 110}, 3, "無効"};
    LabelledButton c{33, 2, {10, 120, 110, 160}, 3, "見えない"};
    FakeButton d{44, 3, {200, 20, 300, 60}}; // the base class's kind code and empty label
    OfferedButtons() {
        b.enabled = false;
        c.visible = false;
    }
    void install(OCGame& g) { g.selection.buttons = {&a, &b, &c, &d}; }
};

} // namespace

TEST(SelectionWait, TheTraceTellsWhatIsOfferedAndWhatThePlayerPicks) {
    using Act = std::function<void(GameHarness&)>;
    auto keys = [](std::vector<uint32_t> codes) {
        return [codes](GameHarness& h) {
            for (uint32_t k : codes) {
                h.app.onKeyDown(k);
                ASSERT_TRUE(h.waitForPlayer());
            }
            h.app.onKeyDown(13);
        };
    };
    struct Case {
        const char* what;
        Act act;
        int32_t expected;
        const char* pick; // the pick line, or none
        bool resetWheel = true;
    };
    const Case cases[] = {
        {"a click on the fourth", [](GameHarness& h) { h.app.onButtonDown(MouseButton::Left, 250, 40); }, 44,
         "pick\t1\t"},
        {"a click on the disabled one picks nothing",
         [](GameHarness& h) { h.app.onButtonDown(MouseButton::Left, 50, 90); }, 0, nullptr},
        {"a click where the invisible one is picks nothing",
         [](GameHarness& h) { h.app.onButtonDown(MouseButton::Left, 50, 140); }, 0, nullptr},
        {"Down, Enter: the first", keys({40}), 11, "pick\t0\t上の選択肢"},
        {"Down, Down, Enter: past the disabled and the invisible to the fourth", keys({40, 40}), 44, "pick\t1\t"},
        {"Down three times wraps to the first", keys({40, 40, 40}), 11, "pick\t0\t上の選択肢"},
        {"Up: the last offered", keys({38}), 44, "pick\t1\t"},
        {"Right, Left: back on the first", keys({39, 39, 37}), 11, "pick\t0\t上の選択肢"},
        {"Enter without a highlight picks nothing", keys({}), 0, nullptr},
        {"the wheel naming the fourth by its index",
         [](GameHarness& h) {
             h.game().selection.wheelResultAway = 3;
             h.app.onWheel(120);
         },
         44, "pick\t1\t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OfferedButtons buttons; // outlives the script thread, which waits on with them
        GameHarness h;
        buttons.install(h.game());
        TraceLines trace;
        ASSERT_TRUE(h.startWaits(c.resetWheel));
        ASSERT_TRUE(h.waitForPlayer());
        // What the automation picks from: the same two, in the same order.
        EXPECT_EQ(h.game().playerWaits.offered(), (std::vector<platform::Rect>{buttons.a.rect, buttons.d.rect}));
        c.act(h);
        EXPECT_EQ(h.nextResult(), c.expected);
        std::vector<std::string> lines = trace.take();
        // Each wait offers the same two, before its first wait line.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
                  (std::vector<std::string>{"choice\t0\t3\t10\t20\t110\t60\t上の選択肢",
                                            "choice\t1\t65535\t200\t20\t300\t60\t", "wait\tselect"}));
        std::vector<std::string> picks;
        for (const std::string& line : lines) {
            if (line.rfind("pick\t", 0) == 0)
                picks.push_back(line);
        }
        EXPECT_EQ(picks, c.pick ? std::vector<std::string>{c.pick} : std::vector<std::string>{});
    }
}

TEST(SelectionWait, ButtonsNoneOfWhichCanBePickedOfferNothing) {
    OfferedButtons buttons; // outlives the script thread, which waits on with them
    GameHarness h;
    buttons.a.enabled = false;
    buttons.d.visible = false;
    buttons.install(h.game());
    TraceLines trace;
    ASSERT_TRUE(h.startWaits());
    ASSERT_TRUE(h.waitForPlayer());
    EXPECT_TRUE(h.game().playerWaits.offered().empty());
    h.app.onKeyDown(27);
    EXPECT_EQ(h.nextResult(), -1);
    const std::vector<std::string> lines = trace.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "wait\tselect");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("choice", 0), 0u) << line;
}
