/*
 * Checks the plain-text pieces that let a written script play the game: the act parser, the queue
 * of prepared answers, the trace line writer and the monitor of waits for the player. A script
 * goes through frame::parseAutoplay and comes out either as a list of Act records or as one exact
 * error string. The trace functions get their code page as an argument, so nothing here depends on
 * the process-wide page. Each test builds its own objects, and the tests can run in any order.
 */
#include "automation/Autoplay.h"
#include "automation/PlayerWait.h"
#include "automation/Trace.h"

#include "platform/CodePage.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <optional>

using frame::Act;
using frame::ActKind;

// One script of 24 lines covers the accepted forms. The comment line and the empty line yield no
// act, which leaves 22, numbered from 0 in the order written.
TEST(Autoplay, ActsAsWritten) {
    std::vector<Act> acts;
    std::string error;
    ASSERT_TRUE(frame::parseAutoplay("# a comment\n"
                                     "click\n"
                                     "click 10 20   # trailing comment\n"
                                     "rclick 3 4\n"
                                     "\n"
                                     "move 5 6\n"
                                     "key Enter\n"
                                     "key ctrl+s\n"
                                     "wheel toward\n"
                                     "wheel away\n"
                                     "menu 40021\n"
                                     "answer Yes\n"
                                     "screenshot shots/one two.png\n"
                                     "screenshot /abs/x.png\n"
                                     "sleep 250\n"
                                     "quit\n"
                                     "capture Transition 12 mid fade.png\n"
                                     "capture transition 0 /abs/first.png\n"
                                     "PICK 2\n"
                                     "control 1002\n"
                                     "control 299 -3\n"
                                     "type  新的 comment  \n"
                                     "wait movie\n"
                                     "capture movie 3 m.png\n",
                                     "/base", acts, error))
        << error;
    // Fatal on purpose: the checks below index up to acts[21] and would read past the end of a
    // shorter list.
    ASSERT_EQ(acts.size(), 22u);
    EXPECT_EQ(acts[20].kind, ActKind::WaitEnd);
    EXPECT_EQ(acts[20].waitKind, "movie");
    EXPECT_EQ(acts[21].captureKind, frame::CaptureKind::Movie);
    EXPECT_EQ(acts[21].captureStep, 3);
    EXPECT_EQ(acts[0].kind, ActKind::Click);
    EXPECT_FALSE(acts[0].hasPoint);
    EXPECT_EQ(acts[1].line, 3);
    // The kept text loses the trailing comment and the spaces before it; this is the text that
    // error messages can quote.
    EXPECT_EQ(acts[1].text, "click 10 20");
    EXPECT_TRUE(acts[1].hasPoint);
    EXPECT_EQ(acts[1].y, 20);
    EXPECT_EQ(acts[2].kind, ActKind::RightClick);
    EXPECT_EQ(acts[3].kind, ActKind::Move);
    EXPECT_EQ(acts[4].key, platform::vk::Return);
    EXPECT_FALSE(acts[4].control);
    // A letter key is stored as its capital, so "ctrl+s" and the code 'S' meet; the modifier is
    // kept apart in control.
    EXPECT_EQ(acts[5].key, static_cast<uint32_t>('S'));
    EXPECT_TRUE(acts[5].control);
    // Toward the player is negative and away is positive, 120 for one notch, as in Windows wheel
    // messages.
    EXPECT_EQ(acts[6].wheelDelta, -120);
    EXPECT_EQ(acts[7].wheelDelta, 120);
    EXPECT_EQ(acts[8].command, 40021);
    EXPECT_EQ(acts[9].answer, platform::Answer::Yes);
    // A relative name is joined to the base directory given to the parser, and a space inside it
    // stays. An absolute name, as in the next act, is left alone.
    EXPECT_EQ(acts[10].path, "/base/shots/one two.png");
    EXPECT_EQ(acts[11].path, "/abs/x.png");
    EXPECT_EQ(acts[12].ms, 250u);
    EXPECT_EQ(acts[13].kind, ActKind::Quit);
    EXPECT_EQ(acts[13].line, 16);
    EXPECT_EQ(acts[14].kind, ActKind::Capture);
    // The kind is matched without regard to case: this act says "Transition", the next one
    // "transition".
    EXPECT_EQ(acts[14].captureKind, frame::CaptureKind::Transition);
    EXPECT_EQ(acts[14].captureStep, 12);
    // The path is the whole rest of the line after the step, so "mid fade.png" is one name and not
    // two arguments.
    EXPECT_EQ(acts[14].path, "/base/mid fade.png");
    EXPECT_EQ(acts[15].captureStep, 0);
    EXPECT_EQ(acts[15].path, "/abs/first.png");
    // The act's own name is case-insensitive too; the script spells it PICK.
    EXPECT_EQ(acts[16].kind, ActKind::Pick);
    EXPECT_EQ(acts[16].item, 2);
    EXPECT_EQ(acts[17].kind, ActKind::Control);
    EXPECT_EQ(acts[17].controlId, 1002);
    // Without VALUE the optional stays empty, which keeps "no value given" distinct from a value
    // of 0.
    EXPECT_FALSE(acts[17].value.has_value());
    EXPECT_EQ(acts[18].controlId, 299);
    EXPECT_EQ(acts[18].value, std::optional<int64_t>(-3));
    EXPECT_EQ(acts[19].kind, ActKind::Type);
    // Spaces around the typed text are dropped, while the one between the words is kept.
    EXPECT_EQ(acts[19].typed, "新的 comment");
}

TEST(Autoplay, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"click 1\n", "autoplay line 1: takes no argument or X Y: click 1"},
        {"\nmove x 2\n", "autoplay line 2: takes X Y: move x 2"},
        {"key F13\n", "autoplay line 1: takes Enter, Space, Escape, Shift, Up, Down, Left, Right, Apps or Ctrl+LETTER: key F13"},
        {"wheel up\n", "autoplay line 1: takes toward or away: wheel up"},
        {"menu 70000\n", "autoplay line 1: takes a command number: menu 70000"},
        {"answer maybe\n", "autoplay line 1: takes yes, no, cancel, ok, retry, abort or ignore: answer maybe"},
        {"screenshot\n", "autoplay line 1: takes a file name: screenshot"},
        {"sleep -1\n", "autoplay line 1: takes milliseconds: sleep -1"},
        {"quit now\n", "autoplay line 1: takes no argument: quit now"},
        {"dance\n", "autoplay line 1: unknown act: dance"},
        {"pick\n", "autoplay line 1: takes the number of an offered item, from 0: pick"},
        {"pick -1\n", "autoplay line 1: takes the number of an offered item, from 0: pick -1"},
        {"pick one\n", "autoplay line 1: takes the number of an offered item, from 0: pick one"},
        {"pick 1 2\n", "autoplay line 1: takes the number of an offered item, from 0: pick 1 2"},
        {"pick 3000000000\n", "autoplay line 1: takes the number of an offered item, from 0: pick 3000000000"},
        {"control\n", "autoplay line 1: takes a control id and an optional VALUE: control"},
        {"control ok\n", "autoplay line 1: takes a control id and an optional VALUE: control ok"},
        {"control 70000\n", "autoplay line 1: takes a control id and an optional VALUE: control 70000"},
        {"control 1 2 3\n", "autoplay line 1: takes a control id and an optional VALUE: control 1 2 3"},
        {"control 299 up\n", "autoplay line 1: VALUE must be a number: control 299 up"},
        {"type   \n", "autoplay line 1: takes the text to type: type"},
        {"capture transition 5\n", "autoplay line 1: takes KIND STEP PATH: capture transition 5"},
        {"capture thunder 5 q.png\n", "autoplay line 1: KIND is one of: transition, movie, ending, quake, flash, anim, scroll: capture thunder 5 q.png"},
        {"wait\n", "autoplay line 1: takes the kind of wait: wait"},
        {"capture transition -1 a.png\n", "autoplay line 1: STEP is a step number from 0: capture transition -1 a.png"},
        {"capture transition x a.png\n", "autoplay line 1: STEP is a step number from 0: capture transition x a.png"},
        {"capture transition 3000000000 a.png\n",
         "autoplay line 1: STEP is a step number from 0: capture transition 3000000000 a.png"},
    };
    for (const Case& c : cases) {
        std::vector<Act> acts;
        std::string error;
        EXPECT_FALSE(frame::parseAutoplay(c.text, "/", acts, error)) << c.text;
        // The whole string is compared, so rewording a parser message means changing its case
        // here.
        EXPECT_EQ(error, c.error);
    }
}

// Yes is put ahead of No and then taken back by its ticket. What is left must come out as No, then
// Ok, as if Yes had never been there.
TEST(Autoplay, AnswersAreTakenInOrderAndAFrontAnswerCanBeWithdrawn) {
    frame::AnswerQueue q;
    q.push(platform::Answer::No);
    const uint64_t ticket = q.pushFront(platform::Answer::Yes);
    q.withdraw(ticket);
    q.push(platform::Answer::Ok);
    EXPECT_EQ(q.take(), platform::Answer::No);
    EXPECT_EQ(q.take(), platform::Answer::Ok);
    // An empty queue answers with no value, so a caller can tell it from a real answer.
    EXPECT_FALSE(q.take().has_value());
}

TEST(Trace, LinesAreTabSeparatedEscapedUtf8) {
    // Tab, CR, LF and backslash each become two visible characters. A field can then hold neither
    // the separator nor the line end, and doubling the backslash keeps the escapes unambiguous.
    EXPECT_EQ(frame::escapeTraceField("a\tb\r\nc\\d"), "a\\tb\\r\\nc\\\\d");
    // 表 in CP932 ends in a 0x5C byte: it is a character, not a backslash to escape.
    const std::string text = platform::fromUtf8("表\t示", 932);
    // The field goes in as CP932 bytes and comes out as UTF-8. Escaping byte by byte before the
    // conversion would double the trail byte and spoil the character.
    EXPECT_EQ(frame::traceLine("box", {text, "yes"}, 932), "box\t表\\t示\tyes\n");
    // With no fields there is no trailing tab, just the kind and the line end.
    EXPECT_EQ(frame::traceLine("end", {}, 936), "end\n");
}

TEST(PlayerWait, NestedWaitsEndInAnyOrderAndTheNewestIsSeen) {
    PlayerWaitMonitor monitor;
    platform::Event pending;
    platform::Event* selectEvents[] = {&pending};
    // Held in an optional so that reset() can end this wait while the later one is still open, an
    // order that plain nested blocks cannot produce.
    std::optional<PlayerWaitScope> select(std::in_place, monitor, "select", selectEvents);
    EXPECT_TRUE(monitor.waiting());
    {
        // A dialog on the window thread while the script thread waits.
        PlayerWaitScope dialog(monitor, "dialog", std::span<platform::Event* const>());
        pending.set(); // input for the outer wait does not hide the dialog's wait
        EXPECT_TRUE(monitor.waiting());
        EXPECT_EQ(monitor.kind(), "dialog");
        // The outer wait ends first (the script thread gave way): the dialog still waits.
        select.reset();
        EXPECT_TRUE(monitor.waiting());
        EXPECT_EQ(monitor.kind(), "dialog");
    }
    EXPECT_FALSE(monitor.waiting());
    // The kind of the last wait remains readable after it has ended, so kind() means something
    // current only while waiting() is true.
    EXPECT_EQ(monitor.kind(), "dialog");
    // The outer wait seen again once the nested one ends.
    pending.reset();
    PlayerWaitScope outer(monitor, "select", selectEvents);
    {
        // Ends at the closing brace, leaving the outer wait as the newest one still open.
        PlayerWaitScope inner(monitor, "dialog", std::span<platform::Event* const>());
    }
    EXPECT_TRUE(monitor.waiting());
    EXPECT_EQ(monitor.kind(), "select");
}
