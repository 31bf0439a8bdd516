// The choice menu on a started game: scripts run by the interpreter on the script thread,
// picks made through the window-thread handlers into the real selection wait. Recording
// items and makers, the recording host and the logged scene, save and sound show what the
// menu did and in which order.
#include "ChoiceMenuTestSupport.h"

#include "runtime/Interpreter.h"
#include "script/TagTable.h"
#include "systemDLL/frame/FrameHarness.h"
#include "systemDLL/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

using choicetest::Lines;
using frametest::GameHarness;
using platform::MouseButton;

namespace {

constexpr int32_t ScriptEnded = -100;

// Text and WIPE tags only log ("text T"; "wipe" — and WIPE turns skip mode on when the test
// asks, as the player might while it runs).
class MenuGame {
public:
    explicit MenuGame(text::ChoiceLayout layout = choicetest::choiceLayout()) : parts(h.game(), std::move(layout)) {
        runtime::RuntimeState& rs = parts.rs;
        rs.dispatch.set(script::tag::Text, [this](OCGame& g, const ScanString& t) {
            parts.host.log.push_back("text " + t.str() + (g.holdSkip ? " skipping" : ""));
            parts.window.currentBox().text().setPageText(t.view());
        });
        rs.dispatch.set(script::tag::Wipe, [this](OCGame& g, const ScanString&) {
            parts.host.log.push_back("wipe");
            if (skipAtWipe)
                g.startHoldSkip();
        });
        rs.seams.sound.stopSkippedSounds = [this] { parts.host.log.push_back("stop skipped sounds"); };
    }
    void setting(std::string_view name, uint32_t value) {
        auto key = h.settings.store().openKey("frametest", platform::KeyOpen::Create);
        ASSERT_TRUE(key && key->setDword(name, value));
    }
    // The script thread plays script/start.txt; its end is the result ScriptEnded.
    bool start(std::string_view script) {
        h.folder.write("script/start.txt", script);
        return h.start([this](OCGame& g) {
            if (runtime::step(g))
                return true;
            h.push(ScriptEnded);
            g.quitEvent.event()->wait();
            return false;
        });
    }
    bool waiting(std::string_view kind = "select") { return h.waitForPlayerIn(kind); }
    // A click on text choice k.
    void pick(int32_t k) {
        const platform::Rect r = choicetest::textChoiceRect(k);
        h.app.onButtonDown(MouseButton::Left, r.left + 5, r.top + 5);
    }
    bool ended() { return h.nextResult() == ScriptEnded; }
    // An input the script thread has taken (there is no queue: the next would replace it).
    void taken(std::function<void()> input) {
        input();
        for (int waited = 0; waited < 3000 && h.game().inputCode != 0; waited += 2)
            platform::sleepMs(2);
    }
    Lines log(std::string_view from = {}) { return parts.logFrom(from); }

    GameHarness h;
    choicetest::MenuParts parts;
    bool skipAtWipe = false;
};

void writeStrip(const char* name, int32_t width, int32_t height) {
    graphics::MaskedPicture p;
    ASSERT_TRUE(p.create(width, height, 24));
    ASSERT_TRUE(resource::image::writePicture(p, name, resource::image::WriteFormat::Png));
}

} // namespace

TEST(ChoiceMenu, TheImplicitMenuTakesItsStepsInOrder) {
    MenuGame g(choicetest::choiceLayout("data\\back.png", "data\\cursor.png"));
    writeStrip("data\\back.png", 200, 100);
    writeStrip("data\\cursor.png", 8 * 12, 10);
    runtimetest::Reports reports;
    ASSERT_TRUE(g.start("page<CHOICE text=\"one\" href=\"#one\"><WIPE><CHOICE text=\"two\" href=\"b\">"
                        "next<MARKER name=\"one\">one"));
    g.h.folder.write("script/b.txt", "in b");
    ASSERT_TRUE(g.waiting());
    // The text, then the choices collect (a WIPE between them runs), then the text after
    // them brings the menu up and is itself never executed.
    EXPECT_EQ(g.log("text"), (Lines{"text page", "attach one 1 502", "wipe", "attach two 2 504", "hide faces",
                                    "save 99 ", "stop 8-12", "show 267", "show one", "show two", "fade 1000",
                                    "ticker 1"}));
    const texttest::Layer& cursor = g.parts.host.layers.at(268);
    EXPECT_EQ(cursor.frames, 8);
    EXPECT_FALSE(cursor.visible); // the highlighted choice shows the marks where it wants them
    EXPECT_EQ(g.parts.host.layers.at(269).frames, 8);
    EXPECT_EQ(g.parts.menu.env.cursorWidth, 12);
    EXPECT_TRUE(g.parts.menu.active());
    EXPECT_TRUE(g.parts.window.currentBox().visible()); // the message window with the choices
    g.parts.host.log.clear();
    reports.take();
    g.pick(1);
    ASSERT_TRUE(g.ended());
    EXPECT_EQ(g.log(), (Lines{"press two", "release one", "release two", "hide 268", "hide 269", "hide 267",
                              "no ticker 1", "fade 1000", "text in b"}));
    EXPECT_EQ(reports.take("title"), Lines{"script\\\\b.*"});
    EXPECT_EQ(g.parts.menu.pendingCount(), 0);
    EXPECT_FALSE(g.parts.menu.active());
    EXPECT_TRUE(g.parts.menu.items().empty());
    EXPECT_TRUE(g.h.game().selection.buttons.empty());
}

TEST(ChoiceMenu, SkipModeAcrossTheMenu) {
    struct Case {
        const char* what;
        const char* script;
        uint32_t skipMode;
        uint32_t skipHold;
        Lines after; // from the menu's last fade on
    };
    // WIPE turns skip mode on: after the choices it is on when the menu comes, before them
    // the choice ends it.
    const char* atMenu = "<CHOICE text=\"a\" href=\"#go\"><WIPE>next<MARKER name=\"go\">after";
    const char* atChoice = "<WIPE><CHOICE text=\"a\" href=\"#go\">next<MARKER name=\"go\">after";
    const Case cases[] = {
        {"skipping at the menu without SkipHold ends for good", atMenu, 1, 0, {"fade 1000", "text after"}},
        {"with SkipHold it goes on, the channels silenced at the next step", atMenu, 0, 1,
         {"fade 1000", "stop skipped sounds", "text after skipping"}},
        {"a choice that ended skipping starts it again with SkipMode and SkipHold", atChoice, 1, 1,
         {"fade 1000", "indicator skip", "text after skipping"}},
        {"not without SkipHold", atChoice, 1, 0, {"fade 1000", "text after"}},
        {"not without SkipMode", atChoice, 0, 1, {"fade 1000", "text after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuGame g;
        g.skipAtWipe = true;
        g.setting("SkipMessage", 1); // unread text does not stop the skipping here
        g.setting("SkipMode", c.skipMode);
        g.setting("SkipHold", c.skipHold);
        ASSERT_TRUE(g.start(c.script));
        ASSERT_TRUE(g.waiting());
        g.pick(0);
        ASSERT_TRUE(g.ended());
        Lines tail = g.log("no ticker 1");
        ASSERT_FALSE(tail.empty());
        tail.erase(tail.begin());
        EXPECT_EQ(tail, c.after);
        EXPECT_EQ(g.parts.rs.skipInterrupted, 0);
    }
    playerSettings().SkipMessage = 0;
}

TEST(ChoiceMenu, SlotNinetyNineIsSavedBeforeEveryImplicitMenuOnly) {
    struct Case {
        const char* what;
        const char* script;
        bool saveMode;
        const char* wait;
        Lines saves;
    };
    // The comment is left to the save (empty), which takes the page text then.
    const Case cases[] = {
        {"implicit menu", "first page<CHOICE text=\"a\">next", false, "select", {"save 99 "}},
        {"implicit menu in save mode", "first page<CHOICE text=\"a\">next", true, "select", {}},
        {"at the end of the script", "last page<CHOICE text=\"a\">", false, "select", {"save 99 "}},
        {"SELECT", "first page<CHOICE text=\"a\"><SELECT>next", false, "select", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuGame g;
        if (c.saveMode)
            g.parts.rs.dispatch.set(script::tag::Calc, [](OCGame& game, const ScanString&) {
                runtime::runtimeState(game).saveMode = 1;
            });
        ASSERT_TRUE(g.start(std::string(c.saveMode ? "<CALC>" : "") + c.script));
        ASSERT_TRUE(g.waiting(c.wait));
        Lines saves;
        for (const std::string& line : g.log())
            if (line.rfind("save", 0) == 0)
                saves.push_back(line);
        EXPECT_EQ(saves, c.saves);
        g.pick(0);
        ASSERT_TRUE(g.ended());
    }
}

TEST(ChoiceMenu, SelectShowsTheCursorOfItsCursorname) {
    struct Case {
        const char* cursorname;
        int32_t frames; // 0: no cursor layers
        int32_t width;  // of one frame
    };
    const Case cases[] = {
        {"data\\cur.png#4", 4, 20},   {"data\\cur.png#0", 1, 80},   {"data\\cur.png#-3", 1, 80},
        {"data\\cur.png#x", 1, 80},   {"data\\cur.png#500", 80, 1}, {"data\\cur.png", 1, 80},
        {"", 0, 0},                   {"data\\none.png#4", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorname);
        MenuGame g;
        writeStrip("data\\cur.png", 80, 10);
        ASSERT_TRUE(g.start(std::string("<CHOICE text=\"a\" href=\"#x\"><SELECT cursorname=\"") + c.cursorname +
                            "\">stay<MARKER name=\"x\">there"));
        ASSERT_TRUE(g.waiting("select"));
        const Lines shown = g.parts.logFrom("hide cleared page", {"load ", "add ", "present"});
        const Lines expected = c.frames ? Lines{"hide cleared page", "stop 8-12", "show a", "ticker 1"}
                                        : Lines{"hide cleared page", "stop 8-12", "show a"};
        EXPECT_EQ(shown, expected);
        std::map<int32_t, texttest::Layer>& layers = g.parts.host.layers;
        if (c.frames) {
            ASSERT_TRUE(layers.count(268) && layers.count(269));
            EXPECT_EQ(layers.at(268).frames, c.frames);
            EXPECT_EQ(layers.at(269).frames, c.frames);
        } else {
            EXPECT_FALSE(layers.count(268) || layers.count(269));
        }
        EXPECT_EQ(g.parts.menu.env.cursorWidth, c.width);
        EXPECT_EQ(g.parts.menu.env.cursorHeight, c.frames ? 10 : 0);
        g.parts.host.log.clear();
        g.pick(0);
        ASSERT_TRUE(g.ended());
        // The pick jumps; SELECT's items stay until a later menu takes their place.
        EXPECT_EQ(g.log(), (Lines{"press a", "text there"}));
        EXPECT_EQ(g.parts.menu.pendingCount(), 0);
        EXPECT_EQ(g.parts.menu.items().size(), 1u);
    }
}

TEST(ChoiceMenu, BadInputEndsTheMenuSafely) {
    using Act = std::function<void(MenuGame&)>;
    struct Case {
        const char* what;
        const char* script;
        Act act; // on the waiting menu; nullptr: no wait at all
        Lines texts;
    };
    const Act pickFirst = [](MenuGame& g) { g.pick(0); };
    const Case cases[] = {
        {"an href naming a missing file leaves an empty script", "<CHOICE text=\"a\" href=\"nofile\">next after",
         pickFirst, {}},
        {"a choice without href goes on after the menu", "<CHOICE text=\"a\">next after", pickFirst,
         {"text after"}},
        {"an href naming a missing label keeps the position", "<CHOICE text=\"a\" href=\"#nolabel\">next<WIPE>after",
         pickFirst, {"text after"}},
        {"a picture that did not load is no target for the mouse, the keys still pick it",
         "<CHOICE file=\"missing\" href=\"#m\">next<MARKER name=\"m\">there",
         [](MenuGame& g) {
             g.taken([&] { g.h.app.onButtonDown(MouseButton::Left, 10, 500); });
             g.taken([&] { g.h.app.onKeyDown(40); });
             g.taken([&] { g.h.app.onKeyDown(13); });
         },
         {"text there"}},
        {"nothing that can be picked: the wheel's recollection ends the menu",
         "<CHOICE text=\"a\" disable=\"TRUE\" href=\"#z\">next<MARKER name=\"z\">after",
         [](MenuGame& g) { g.h.app.onWheel(120); }, {"text after"}},
        {"a SELECT with nothing to pick does not wait", "<SELECT cursorname=\"#\">after", nullptr, {"text after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuGame g;
        std::string script = c.script;
        if (const size_t space = script.find(" after"); space != std::string::npos)
            script.replace(space, 6, "<WIPE>after");
        ASSERT_TRUE(g.start(script));
        if (c.act) {
            ASSERT_TRUE(g.waiting());
            c.act(g);
        }
        ASSERT_TRUE(g.ended());
        Lines texts;
        for (const std::string& line : g.log())
            if (line.rfind("text", 0) == 0)
                texts.push_back(line);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(g.parts.menu.pendingCount(), 0);
        EXPECT_FALSE(g.parts.menu.active());
    }
}

TEST(ChoiceMenu, ALoadOutOfTheMenuLeavesNoItemBehind) {
    MenuGame g;
    ASSERT_TRUE(g.start("<CHOICE text=\"a\" href=\"#x\"><CHOICE text=\"b\">next<WIPE>after"));
    ASSERT_TRUE(g.waiting());
    g.parts.host.log.clear();
    g.h.game().loadEvent.set(); // no slot to load: the script goes on where it was
    ASSERT_TRUE(g.ended());
    // The menu goes first, then the load hand-over puts the scene back.
    EXPECT_EQ(g.log(), (Lines{"no ticker 1", "release a", "release b", "remove 267", "remove 268", "remove 269",
                              "transition fade 7", "wipe", "text after"}));
    EXPECT_EQ(g.parts.menu.pendingCount(), 0);
    EXPECT_FALSE(g.parts.menu.active());
    EXPECT_TRUE(g.parts.menu.items().empty());
}
