// The name entry dialog on the window thread, driven as the automation and the desktop's
// input method drive it, and the byte limit behind its two edits.
#include "dialogs/NameEntryDialog.h"
#include "automation/OpenDialog.h"
#include "base/Report.h"
#include "dialogs/CodePageLimit.h"
#include "dialogs/EngineDialog.h"
#include "frame/OCGame.h"
#include "platform/CodePage.h"
#include "platform/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using dialogs::NameDialogEnd;
using dialogs::NameRecord;
using dialogs::Refusal;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// No code page is passed here, so a test that wants another one sets it before it builds its
// record.
ScanString bytes(const char* utf8) {
    return ScanString(platform::fromUtf8(utf8));
}
std::string utf8(const ScanString& s) {
    return platform::toUtf8(s.view());
}

// ---- the limit on its own

struct FitCase {
    const char* what;
    int codePage;
    // The edit's text before the change. The function under test gets this and the whole changed
    // text, not where the change was made, so it has to find the insertion by comparing the two.
    const char* before;
    std::u16string after; // UTF-16, so that lone surrogates and control characters fit in
    const char* text;     // what the edit keeps
    // Where the cursor stands afterwards, behind the last character taken: "a张三李b" over "ab" keeps
    // 张三, so it is 3, before the b.
    int cursor;
    const char* refusals; // "N" not in the code page, "L" too long, in the order heard
};

std::u16string u(const char* utf8) {
    return q(utf8).toStdU16String();
}

// The limit is 6 bytes in every case. For "ab" becoming "ab张三李四" the count is 2 + 2 + 2 = 6 after
// 三, so 李 is refused and 四 goes with it under a single "L".
TEST(CodePageLimit, KeepsOfAnInsertionWhatTheCodePageHoldsWithinTheLimit) {
    const std::u16string tenThousand(10000, u'x');
    // The limit binds what is added, not what is there: 8 bytes may shrink to 7, but a ninth is
    // refused. If nothing of an insertion can be taken, the selected text it would have replaced
    // stays. A reason is heard once per insertion however many characters it hits, and control
    // characters are dropped with no reason at all.
    const FitCase cases[] = {
        {"two double-byte characters", 936, "", u("张三"), "张三", 2, ""},
        {"three fill the six bytes", 936, "张三", u("张三李"), "张三李", 3, ""},
        {"a fourth is refused", 936, "张三李", u("张三李四"), "张三李", 3, "L"},
        {"seven single bytes: the seventh goes", 936, "", u("abcdefg"), "abcdef", 6, "L"},
        {"a double-byte character after five bytes", 936, "abcde", u("abcde张"), "abcde", 5, "L"},
        {"a paste cut at the first character past the limit", 936, "ab", u("ab张三李四"), "ab张三",
         4, "L"},
        {"a paste of 10,000 characters", 936, "", tenThousand, "xxxxxx", 6, "L"},
        {"inserted between two kept characters", 936, "ab", u("a张三李b"), "a张三b", 3, "L"},
        {"a selection replaced", 936, "Ibiku", u("张"), "张", 1, ""},
        {"a refused character typed over a selection keeps the selected text", 936, "Ibiku", u("😀"),
         "Ibiku", 0, "N"},
        {"the same character inserted twice", 936, "aa", u("aaa"), "aaa", 3, ""},
        {"deleting is always taken", 936, "abc", u("ac"), "ac", 1, ""},
        {"text beyond the limit from before stays", 936, "Tomaruuu", u("Tomaruu"), "Tomaruu", 7,
         ""},
        {"but nothing more goes in", 936, "Tomaruuu", u("Tomaruuux"), "Tomaruuu", 8, "L"},
        {"a character outside the code page, heard once", 936, "", u("a😀b😀c"), "abc", 3, "N"},
        {"both reasons", 936, "", u("😀abcdefg"), "abcdef", 6, "NL"},
        {"a lone surrogate", 936, "a", std::u16string(u"a\xD800"), "a", 1, "N"},
        {"control characters go without a word", 936, "", std::u16string(u"a\nb\tc\x7F"), "abc", 3,
         ""},
        {"a simplified character Shift-JIS lacks", 932, "", u("张三"), "三", 1, "N"},
        {"kana take two bytes in Shift-JIS", 932, "", u("ともまるa"), "ともま", 3, "L"},
        {"half-width katakana take one", 932, "", u("ｲﾋﾞｸｲﾋﾞｸ"), "ｲﾋﾞｸｲﾋ", 6, "L"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string heard;
        // The callback runs during the call and adds one letter for each refusal, so the string
        // checks the order and the number of refusals together.
        const dialogs::Fitted f =
            dialogs::fitInsertion(q(c.before), QString::fromStdU16String(c.after), 6, c.codePage,
                                  [&heard](Refusal why, const QString&) {
                                      heard += why == Refusal::NotInCodePage ? "N" : "L";
                                  });
        EXPECT_EQ(f.text.toStdString(), c.text);
        EXPECT_EQ(f.cursor, c.cursor);
        EXPECT_EQ(heard, c.refusals);
    }
}

// ---- the dialog

class NameDialog : public testing::Test {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life. They are static
        // because the application outlives this method.
        static int argc = 1;
        static char name[] = "test_dialogs";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        platform::setAnsiCodePage(936);
        // Each report becomes one line, the kind and its fields joined by tabs. The fields are
        // converted to UTF-8 so that they compare with the literals in this file.
        m_sink =
            report::addSink([this](std::string_view kind, const std::vector<std::string>& fields) {
                std::string line(kind);
                for (const std::string& f : fields)
                    line += "\t" + platform::toUtf8(f);
                reports.push_back(line);
            });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture does.
        report::removeSink(m_sink);
        // The code page is process-wide and the Shift-JIS test changes it, so it is put back for
        // whatever runs next.
        platform::setAnsiCodePage(936);
        // A process can hold one QApplication at a time; the next test's SetUp makes its own.
        m_app.reset();
    }

    using Drive = std::function<void(dialogs::EngineDialog& dialog, frame::OpenDialog& open)>;

    // Runs the dialog with the record and drives it once it is on screen; a dialog the
    // drive leaves open is ended with 99 and counts as a fault.
    NameDialogEnd run(NameRecord& record, const Drive& drive) {
        // runNameDialog does not return until the dialog ends, so the drive is queued first and
        // runs inside the dialog's event loop. The captured references stay valid because run is
        // still waiting then.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<dialogs::EngineDialog*>(frame::openDialog());
            if (!dialog) {
                fault = "no dialog open";
                return;
            }
            onScreen = dialog;
            first = qobject_cast<QLineEdit*>(dialog->control(dialogs::FamilyNameEditId));
            second = qobject_cast<QLineEdit*>(dialog->control(dialogs::GivenNameEditId));
            // The same object is passed twice, once as the dialog itself and once as the interface
            // the automation uses.
            drive(*dialog, *dialog);
            // Read after the drive but before runNameDialog returns, while the label still exists
            // even if the drive has ended the dialog.
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("note")))
                note = label->text().toStdString();
            // Without this a drive that forgets to confirm or cancel would leave runNameDialog
            // waiting for ever. The fault text then fails the test.
            if (dialog->isVisible()) {
                fault = "the drive left the dialog open";
                dialog->done(99);
            }
        });
        return dialogs::runNameDialog(game, record);
    }

    // VN_NAME_DIALOG_SHOT names a PNG file for a picture of the dialog as it is now.
    void shot() {
        // Without the variable this does nothing, so a drive may call it in an ordinary run.
        if (const char* path = std::getenv("VN_NAME_DIALOG_SHOT"); path && onScreen)
            onScreen->grab().toImage().save(QString::fromLocal8Bit(path));
    }

    // The acts of the automation.
    void act(frame::OpenDialog& open, int32_t control) {
        std::string error;
        EXPECT_TRUE(open.actOnControl(control, std::nullopt, error)) << error;
    }
    void type(frame::OpenDialog& open, const char* text) {
        std::string error;
        EXPECT_TRUE(open.typeText(text, error)) << error;
    }

    OCGame game;
    std::vector<std::string> reports;
    std::string note;
    // Stays empty when the dialog was found and the drive ended it; the tests compare it with ""
    // after the run.
    std::string fault;
    QWidget* onScreen = nullptr; // the dialog while it is driven
    // Both edits belong to the dialog and are set anew by each run. Tests use them inside the
    // drive and copy out the text they want to check later.
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;

private:
    std::unique_ptr<QApplication> m_app;
    int m_sink = -1;
};

// The sentence says at most 6 bytes for each name, or 3 full-width characters, which matches the 6
// given for both names in the records.
const char* const kLimitNote = "每个名字最多6个字节（全角字3个）。";

TEST_F(NameDialog, EndsAsThePlayerLeavesIt) {
    struct Case {
        const char* what;
        std::function<void(NameDialog&, dialogs::EngineDialog&, frame::OpenDialog&)> drive;
        NameDialogEnd end;
        // Confirming gives 1, Escape 2 and closing the window -1, so the report tells the last two
        // apart although both end as Kept.
        int code; // of the dialog-end line
        const char* first;
        const char* second;
        const char* note;
    };
    // In the drives 1006 goes to the first edit, 1007 to the second, 1008 puts the opening names
    // back and 1 confirms. Going to an edit selects its text, so what is typed next replaces the
    // name.
    const Case cases[] = {
        {"a Chinese name typed into both edits",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             t.act(o, 1006), t.type(o, "张"), t.act(o, 1007), t.type(o, "小明"), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "张", "小明", ""},
        {"a name of 7 bytes: the seventh refused",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             t.act(o, 1007), t.type(o, "abcdefg"), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "Ibiku", "abcdef", kLimitNote},
        {"typed in pieces past the limit",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             // 张三 replaces the selected Ibiku and takes 4 bytes, 李 makes it 6, and 四 is refused
             // with the note.
             t.type(o, "张三"), t.type(o, "李"), t.type(o, "四"), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "张三李", "Tomaru", kLimitNote},
        {"the focus starts in the family name, its text selected; Enter confirms",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             t.type(o, "王"), o.pressKey(platform::vk::Return);
         },
         NameDialogEnd::Confirmed, 1, "王", "Tomaru", ""},
        {"the default button puts back the names the dialog opened with",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             // 😀 leaves a note and 李 replaces the second name. The button undoes both, so the
             // expected note is empty.
             t.type(o, "😀"), t.act(o, 1007), t.type(o, "李"), t.act(o, 1008), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "Ibiku", "Tomaru", ""},
        {"an emptied field stores an empty name",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             // One Backspace empties the edit because the whole name is selected.
             t.act(o, 1007), o.pressKey(platform::vk::Back), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "Ibiku", "", ""},
        {"a character the code page lacks is refused with a note",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             // The note about 김 is still there after 金 has been accepted. Going to 1006 again
             // selects the kept Ibiku, so 金 replaces it instead of being added.
             t.type(o, "김"), t.act(o, 1006), t.type(o, "金"), t.shot(), t.act(o, 1);
         },
         NameDialogEnd::Confirmed, 1, "金", "Tomaru", "「김」不在游戏的字符集里，无法输入。"},
        {"Escape keeps the names",
         [](NameDialog& t, dialogs::EngineDialog&, frame::OpenDialog& o) {
             t.type(o, "张"), o.pressKey(platform::vk::Escape);
         },
         NameDialogEnd::Kept, 2, "Ibiku", "Tomaru", ""},
        {"the window's close keeps the names",
         [](NameDialog& t, dialogs::EngineDialog& d, frame::OpenDialog& o) {
             t.type(o, "张"), d.close();
         },
         NameDialogEnd::Kept, -1, "Ibiku", "Tomaru", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        note.clear();
        // Made afresh for each case, since a confirmed dialog writes its names into the record.
        // Each 6 is the byte limit of the name before it.
        NameRecord record{bytes("Ibiku"), 6, bytes("Tomaru"), 6};
        const NameDialogEnd end = run(
            record, [&](dialogs::EngineDialog& d, frame::OpenDialog& o) { c.drive(*this, d, o); });
        EXPECT_EQ(fault, "");
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(utf8(record.first), c.first);
        EXPECT_EQ(utf8(record.second), c.second);
        EXPECT_EQ(note, c.note);
        // Comparing the whole list also catches a report too many or in the wrong order.
        EXPECT_EQ(reports,
                  (std::vector<std::string>{"dialog\t113\t请输入姓名", "wait\tdialog",
                                            "dialog-end\t113\t" + std::to_string(c.code)}));
    }
}

TEST_F(NameDialog, TakesTheInputMethodsPreeditAndItsCommitWithinTheLimit) {
    NameRecord record{bytes("张三"), 6, bytes(""), 6};
    QString duringPreedit, afterCommit, afterSecondCommit;
    run(record, [&](dialogs::EngineDialog&, frame::OpenDialog& o) {
        // The dialog opens with this name selected. Without these two calls the commit would
        // replace 张三 instead of following it.
        first->deselect();
        first->end(false);
        // The player composes "li" with the input method: shown in the edit, not its text yet.
        QInputMethodEvent compose(q("li"),
                                  {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
        QCoreApplication::sendEvent(first, &compose);
        duringPreedit = first->text();
        // The commit ends the composition; its second character would pass the limit.
        QInputMethodEvent commit;
        // 张三 holds 4 bytes, so 李 fills the 6 and 四 is refused.
        commit.setCommitString(q("李四"));
        QCoreApplication::sendEvent(first, &commit);
        afterCommit = first->text();
        QInputMethodEvent more;
        more.setCommitString(q("五"));
        QCoreApplication::sendEvent(first, &more);
        afterSecondCommit = first->text();
        act(o, 1);
    });
    EXPECT_EQ(fault, "");
    EXPECT_EQ(duringPreedit, q("张三"));
    EXPECT_EQ(afterCommit, q("张三李"));
    EXPECT_EQ(afterSecondCommit, q("张三李"));
    EXPECT_EQ(note, kLimitNote);
    EXPECT_EQ(utf8(record.first), "张三李");
}

TEST_F(NameDialog, APasteOfTenThousandCharactersIsCutAtTheLimit) {
    NameRecord record{bytes("Ibiku"), 6, bytes("Tomaru"), 6};
    QString pasted;
    run(record, [&](dialogs::EngineDialog&, frame::OpenDialog& o) {
        QString text;
        // Mixes one-byte and two-byte characters, so the cut has to come from counting bytes and
        // not characters.
        for (int i = 0; i < 10000; ++i)
            text += i % 2 ? q("星") : q("a");
        QApplication::clipboard()->setText(text);
        // Selects Tomaru, so the paste replaces it and has all 6 bytes to fill.
        act(o, 1007);
        second->paste();
        pasted = second->text();
        act(o, 1);
    });
    EXPECT_EQ(fault, "");
    // a, 星, a, 星: 1 + 2 + 1 + 2 bytes.
    EXPECT_EQ(pasted, q("a星a星"));
    EXPECT_EQ(utf8(record.second), "a星a星");
    EXPECT_EQ(note, kLimitNote);
}

TEST_F(NameDialog, ANameTheScriptGaveLongerThanTheLimitIsShownWhole) {
    // Six double-byte characters are 12 bytes and the second name is 10, both past the 6 allowed.
    NameRecord record{bytes("长长长长长长"), 6, bytes("abcdefghij"), 6};
    QString shownFirst, shownSecond, afterTyping;
    run(record, [&](dialogs::EngineDialog&, frame::OpenDialog& o) {
        shownFirst = first->text();
        shownSecond = second->text();
        act(o, 1007);
        // Drops the selection and moves to the end, so that k is an addition to the 10 bytes and
        // is refused. Typed over the selected name it would have fitted.
        second->end(false);
        type(o, "k");
        afterTyping = second->text();
        act(o, 1);
    });
    EXPECT_EQ(fault, "");
    EXPECT_EQ(shownFirst, q("长长长长长长"));
    EXPECT_EQ(shownSecond, q("abcdefghij"));
    EXPECT_EQ(afterTyping, q("abcdefghij"));
    // Confirming stores both long names uncut as well.
    EXPECT_EQ(utf8(record.first), "长长长长长长");
    EXPECT_EQ(utf8(record.second), "abcdefghij");
}

TEST_F(NameDialog, UnderShiftJisTheLimitCountsItsBytes) {
    // Set before the record is built, so that its names are bytes of the code page the dialog will
    // count in.
    platform::setAnsiCodePage(932);
    NameRecord record{bytes("いびく"), 6, bytes("ともまる"), 6};
    run(record, [&](dialogs::EngineDialog&, frame::OpenDialog& o) {
        // 山田太 is 2 + 2 + 2 = 6 bytes and just fits. Shift-JIS has no 张, so that character is left
        // out and the rest of the same input, 太郎, still goes in.
        type(o, "山田太"), act(o, 1007), type(o, "张太郎"), act(o, 1);
    });
    EXPECT_EQ(fault, "");
    EXPECT_EQ(utf8(record.first), "山田太");
    EXPECT_EQ(utf8(record.second), "太郎");
    EXPECT_EQ(note, "「张」不在游戏的字符集里，无法输入。");
}

} // namespace
