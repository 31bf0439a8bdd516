// The comment dialog opened from the script thread of a headless game in this process and
// driven by autoplay acts, and once from the window thread itself.
#include "../../e2e/E2eSupport.h"

#include "automation/OpenDialog.h"
#include "base/Report.h"
#include "dialogs/CommentDialog.h"
#include "dialogs/EngineDialog.h"
#include "frame/OCGame.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using e2e::Scratch;

namespace {

// The stand-in script: a step that edits the comment "旧的注释" and reports the answer, then
// (when asked) a click wait, then its end.
bool g_clickWaitAfter = false;
// The quit request comes while the dialog is open, without the window being closed (as
// when the engine stops on an error or a signal).
bool g_quitDuringDialog = false;
// The dialog cannot be made: its factory throws on the window thread.
bool g_throwingFactory = false;

void attachCommentGame(OCGame& game) {
    auto steps = std::make_shared<int>(0);
    game.hooks.runtime.step = [&game, steps] {
        switch ((*steps)++) {
        case 0: {
            if (g_throwingFactory) {
                try {
                    dialogs::runEngineDialog(game, [](QWidget*) -> dialogs::EngineDialog* {
                        throw std::runtime_error("no room for the dialog");
                    });
                    report::emit("comment", {"returned"});
                } catch (const std::runtime_error& e) {
                    report::emit("comment", {e.what()});
                }
                return true;
            }
            std::thread quitter;
            if (g_quitDuringDialog) {
                quitter = std::thread([&game] {
                    while (!(game.playerWaits.waiting() && game.playerWaits.kind() == "dialog"))
                        platform::sleepMs(2);
                    game.signalQuit();
                });
            }
            const std::optional<ScanString> edited =
                dialogs::editComment(game, ScanString(platform::fromUtf8("旧的注释")));
            if (quitter.joinable())
                quitter.join();
            report::emit("comment", {edited ? edited->view() : std::string_view("(none)")});
            return true;
        }
        case 1:
            if (g_clickWaitAfter)
                game.selectionWait(false, false, true, "click");
            return false;
        default:
            return false;
        }
    };
}

e2e::InProcessRun play(const Scratch& s, const std::string& acts) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tcomment\ntitle\t=\t注释\nstart\t=\tstart.txt\n");
    e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachCommentGame);
    EXPECT_EQ(run.launchResult, 0);
    return run;
}

std::vector<std::string> tail(const std::vector<std::string>& trace, const std::string& from) {
    const auto at = std::find(trace.begin(), trace.end(), from);
    return std::vector<std::string>(at, trace.end());
}

} // namespace

TEST(CommentDialog, DrivenByAutoplayAnswersTheEditedTextOrNothing) {
    struct Case {
        const char* acts;
        const char* endCode;
        const char* comment;
    };
    const Case cases[] = {
        // The edit focused and selected again, typed over (one input-method commit), OK.
        {"control 1002\ntype 新的 comment\ncontrol 1\n", "1", "新的 comment"},
        // Focused and selected from the start; Enter presses the default button.
        {"type abc\nkey Enter\n", "1", "abc"},
        // OK without typing keeps the text.
        {"control 1\n", "1", "旧的注释"},
        {"control 1002\ntype x\ncontrol 2\n", "2", "(none)"},
        {"type x\nkey Escape\n", "2", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acts);
        Scratch s;
        const e2e::InProcessRun r = play(s, c.acts);
        EXPECT_EQ(r.status, 0) << r.message;
        std::vector<std::string> expected{"dialog\t107\t输入", "wait\tdialog"};
        for (const std::string& act : e2e::lines(c.acts))
            expected.push_back("input\t" + act);
        expected.push_back(std::string("dialog-end\t107\t") + c.endCode);
        expected.push_back(std::string("comment\t") + c.comment);
        expected.push_back("end\tscript");
        EXPECT_EQ(tail(r.trace, "dialog\t107\t输入"), expected) << e2e::join(r.trace);
    }
}

TEST(CommentDialog, QuitWhileOpenEndsTheWaitAndClosesIt) {
    Scratch s;
    const e2e::InProcessRun r = play(s, "control 1002\nquit\n");
    EXPECT_EQ(r.status, 0) << r.message;
    std::vector<std::string> after = tail(r.trace, "dialog\t107\t输入");
    // The window's close signals the quit request before it closes the dialog: the script
    // thread may report before or after the dialog's end.
    ASSERT_EQ(after.size(), 8u) << e2e::join(r.trace);
    std::sort(after.begin() + 5, after.begin() + 7);
    const std::vector<std::string> expected{"dialog\t107\t输入",
                                            "wait\tdialog",
                                            "input\tcontrol 1002",
                                            "input\tquit",
                                            "box\t是否要退出游戏返回操作系统？\tyes",
                                            "comment\t(none)",
                                            "dialog-end\t107\t2",
                                            "end\tquit"};
    EXPECT_EQ(after, expected) << e2e::join(r.trace);
}

TEST(CommentDialog, QuitRequestAloneEndsTheWaitAndClosesTheDialog) {
    Scratch s;
    g_quitDuringDialog = true;
    const e2e::InProcessRun r = play(s, "");
    g_quitDuringDialog = false;
    EXPECT_EQ(r.status, 0) << r.message;
    std::vector<std::string> after = tail(r.trace, "dialog\t107\t输入");
    ASSERT_GE(after.size(), 2u) << e2e::join(r.trace);
    EXPECT_EQ(after[1], "wait\tdialog");
    EXPECT_NE(std::find(after.begin(), after.end(), "comment\t(none)"), after.end()) << e2e::join(r.trace);
    EXPECT_NE(std::find(after.begin(), after.end(), "dialog-end\t107\t2"), after.end()) << e2e::join(r.trace);
}

TEST(CommentDialog, WhatTheDialogThrowsOnTheWindowThreadReachesTheScriptThread) {
    Scratch s;
    g_throwingFactory = true;
    const e2e::InProcessRun r = play(s, "");
    g_throwingFactory = false;
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(tail(r.trace, "comment\tno room for the dialog"),
              (std::vector<std::string>{"comment\tno room for the dialog", "end\tscript"}))
        << e2e::join(r.trace);
}

TEST(CommentDialog, ActsTheOpenDialogCannotTakeEndTheRunNamingThem) {
    struct Case {
        const char* acts;
        const char* message;
    };
    const Case cases[] = {
        {"control 1003\n", "autoplay line 1: \"control 1003\": the dialog 107 has no control 1003"},
        {"control 1 5\n", "autoplay line 1: \"control 1 5\": the button 1 takes no VALUE"},
        // The script waits for a click after the dialog: no dialog comes for the act.
        {"control 2\ntype x\n", "autoplay line 2: no dialog open within 10 s for \"type x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acts);
        Scratch s;
        g_clickWaitAfter = true;
        const e2e::InProcessRun r = play(s, c.acts);
        g_clickWaitAfter = false;
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.message, c.message);
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back(), "end\tautoplay");
    }
}

// The window thread's own run (the save screen opened from the menu): the dialog is laid out
// at its 96 DPI size times the screen's scale, the edit shows the text selected, and what
// the automation types comes back on OK. VN_DIALOG_SHOT names a PNG file for its picture.
TEST(CommentDialog, OnTheWindowThreadLaidOutAndAnsweringOk) {
    int argc = 1;
    char name[] = "test_dialogs";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::setAnsiCodePage(936);
    std::vector<std::string> reports;
    const int sink = report::addSink([&](std::string_view kind, const std::vector<std::string>& fields) {
        std::string line(kind);
        for (const std::string& f : fields)
            line += "\t" + platform::toUtf8(f);
        reports.push_back(line);
    });
    OCGame game;
    QSize size;
    QString shown;
    bool selected = false;
    bool waitingWhileOpen = false;
    std::string error = "no dialog";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        frame::OpenDialog* open = frame::openDialog();
        if (!dialog || !open)
            return;
        size = dialog->size();
        waitingWhileOpen = game.playerWaits.waiting() && game.playerWaits.kind() == "dialog";
        if (auto* edit = dialog->findChild<QLineEdit*>()) {
            shown = edit->text();
            selected = edit->selectedText() == edit->text() && dialog->focusWidget() == edit;
        }
        const QImage picture = dialog->grab().toImage();
        if (const char* path = std::getenv("VN_DIALOG_SHOT"))
            picture.save(QString::fromLocal8Bit(path));
        error.clear();
        if (!open->typeText("改过", error))
            return;
        open->pressKey(platform::vk::Return);
    });
    const std::optional<ScanString> edited = dialogs::editComment(game, ScanString(platform::fromUtf8("旧的注释")));
    report::removeSink(sink);
    EXPECT_EQ(error, "");
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0;
    EXPECT_EQ(size, QSize(qRound(300 * scale), qRound(84 * scale)));
    EXPECT_EQ(shown, QString::fromUtf8("旧的注释"));
    EXPECT_TRUE(selected);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(platform::toUtf8(edited->view()), "改过");
    // A wait for the player of its own, so that autoplay reaches it.
    EXPECT_TRUE(waitingWhileOpen);
    EXPECT_EQ(reports, (std::vector<std::string>{"dialog\t107\t输入", "wait\tdialog", "dialog-end\t107\t1"}));
}
