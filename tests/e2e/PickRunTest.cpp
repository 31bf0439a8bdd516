// The autoplay act "pick N" in-process under --headless: it waits for a wait that offers
// items (past one that offers none and ends by itself), moves the mouse onto the N-th
// offered item and clicks it, as a player would; an N beyond the offered items ends the run
// naming the act.
#include "E2eSupport.h"

#include "base/Report.h"
#include "frame/OCGame.h"

#include <gtest/gtest.h>

#include <mutex>

using e2e::Scratch;

namespace {

// What the buttons were asked to do, in order (on the script thread).
std::mutex g_mutex;
std::vector<std::string> g_calls;

void called(std::string what) {
    std::lock_guard lock(g_mutex);
    g_calls.push_back(std::move(what));
}

class NamedButton : public SelectionButton {
public:
    NamedButton(std::string name, int32_t value, int32_t index, platform::Rect r) : m_name(std::move(name)) {
        this->value = value;
        this->index = index;
        rect = r;
    }
    void highlight() override { called("highlight " + m_name); }
    void unhighlight() override { called("unhighlight " + m_name); }
    void press() override { called("press " + m_name); }
    int32_t kindCode() const override { return 1; }
    ScanString label() const override { return ScanString(m_name); }

private:
    std::string m_name;
};

// First a timed wait that offers nothing, then a wait that offers two of three buttons
// (the middle one is disabled); what it answers is reported as "result".
void attachPickGame(OCGame& game) {
    struct Buttons {
        NamedButton a{"a.txt", 11, 0, {100, 100, 200, 140}};
        NamedButton b{"b.txt", 22, 1, {100, 150, 200, 190}};
        NamedButton c{"c.txt", 33, 2, {100, 200, 201, 241}};
    };
    auto buttons = std::make_shared<Buttons>();
    buttons->b.enabled = false;
    auto step = std::make_shared<int>(0);
    game.hooks.runtime.step = [&game, buttons, step] {
        switch ((*step)++) {
        case 0:
            game.selection.timer.start(100);
            report::emit("result", {std::to_string(game.selectionWait(false, false, true, "wait"))});
            return true;
        case 1: {
            game.selection.buttons = {&buttons->a, &buttons->b, &buttons->c};
            const int32_t result = game.selectionWait(false, false, true, "click");
            game.selection.buttons.clear();
            report::emit("result", {std::to_string(result)});
            return true;
        }
        default:
            return false;
        }
    };
}

e2e::InProcessRun play(const Scratch& s, const std::string& acts) {
    {
        std::lock_guard lock(g_mutex);
        g_calls.clear();
    }
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tpickrun\ntitle\t=\t选择\nstart\t=\tstart.txt\n");
    e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachPickGame);
    EXPECT_EQ(run.launchResult, 0);
    return run;
}

} // namespace

TEST(PickRun, PickHoversOverTheItemThenClicksItsCentre) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "pick 1\n");
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.trace, (std::vector<std::string>{
                           "wait\twait", // offers nothing: the act waits on
                           "result\t-2",
                           "choice\t0\t1\t100\t100\t200\t140\ta.txt",
                           "choice\t1\t1\t100\t200\t201\t241\tc.txt",
                           "wait\tclick",
                           "input\tpick 1",
                           "wait\tclick", // the mouse moved onto the item
                           "pick\t1\tc.txt",
                           "result\t33",
                           "end\tscript",
                       }));
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"highlight c.txt", "press c.txt"}));
}

TEST(PickRun, ANumberBeyondTheOfferedItemsEndsTheRunNamingTheAct) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "pick 2\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.message, "autoplay line 1: \"pick 2\": the wait offers 2 items, numbered from 0");
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back(), "end\tautoplay");
    std::lock_guard lock(g_mutex);
    EXPECT_TRUE(g_calls.empty());
}
