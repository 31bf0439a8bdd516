/*
 * Asks the player for a family and a given name and reports how the dialog ended. runNameDialog
 * makes the dialog from the caller's record, and the harvest writes the edited names back only for
 * IdOk. The names are bytes in the engine's code page outside the dialog and Qt text inside it,
 * converted through UTF-8 both ways. A validator on each field checks what is typed, and its
 * refusals are explained in a note under the fields.
 */
#include "dialogs/NameEntryDialog.h"

#include "dialogs/CodePageLimit.h"
#include "dialogs/EngineDialog.h"
#include "platform/CodePage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dialogs {

namespace {

// The layout in pixels at 96 DPI.
constexpr int kClientWidth = 252, kClientHeight = 150;
// Two columns of 108 pixels, 12 to 120 and 132 to 240, leave 12 on both sides of the 252; the
// buttons use the same columns and the note spans both.
constexpr int kLabelY = 12, kLabelHeight = 16;
constexpr int kEditY = 30, kEditWidth = 108, kEditHeight = 22;
constexpr int kFamilyX = 12, kGivenX = 132;
constexpr int kNoteX = 12, kNoteY = 60, kNoteWidth = 228, kNoteHeight = 40;
constexpr int kButtonY = 112, kButtonWidth = 108, kButtonHeight = 26;

QString engineText(const ScanString& bytes) {
    return QString::fromStdString(platform::toUtf8(bytes.view()));
}
ScanString fromEdit(const QLineEdit* edit) {
    return ScanString(platform::fromUtf8(edit->text().toStdString()));
}

class NameEntryDialog : public EngineDialog {
public:
    NameEntryDialog(const NameRecord& record, QWidget* owner)
        : EngineDialog(NameDialogId, "请输入姓名", owner), m_record(record) {
        setClientSize(kClientWidth, kClientHeight);
        auto* family = new QLabel(QString::fromUtf8("姓"), this);
        family->setGeometry(scaled(kFamilyX, kLabelY, kEditWidth, kLabelHeight));
        auto* given = new QLabel(QString::fromUtf8("名"), this);
        given->setGeometry(scaled(kGivenX, kLabelY, kEditWidth, kLabelHeight));

        m_first = addEdit(FamilyNameEditId, kFamilyX, record.firstLimit);
        m_second = addEdit(GivenNameEditId, kGivenX, record.secondLimit);
        family->setBuddy(m_first);
        given->setBuddy(m_second);
        // Needs both edits to exist. It cannot reach showRefusal, which uses the note made only
        // below, because setUnchecked takes the validator off while it sets the text.
        putRecordBack();

        // Why something the player gave was left out (no control of its own).
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("note"));
        m_note->setWordWrap(true);
        m_note->setGeometry(scaled(kNoteX, kNoteY, kNoteWidth, kNoteHeight));

        auto* defaults = new QPushButton(QString::fromUtf8("默认设置"));
        addControl(DefaultNamesButtonId, defaults, kFamilyX, kButtonY, kButtonWidth, kButtonHeight);
        auto* ok = new QPushButton(QString::fromUtf8("确认"));
        addControl(IdOk, ok, kGivenX, kButtonY, kButtonWidth, kButtonHeight);
        // Without this, Enter on the focused defaults button would discard the typed names instead
        // of confirming.
        defaults->setAutoDefault(false);
        ok->setDefault(true);
        QObject::connect(defaults, &QPushButton::clicked, this, [this] {
            putRecordBack();
            m_note->clear();
        });
        QObject::connect(ok, &QPushButton::clicked, this, [this] { done(IdOk); });
    }

    // The edited names (on confirmation).
    void readInto(NameRecord& record) const {
        record.first = fromEdit(m_first);
        record.second = fromEdit(m_second);
    }

protected:
    void showEvent(QShowEvent* event) override {
        EngineDialog::showEvent(event);
        m_first->setFocus(Qt::OtherFocusReason);
        // The whole family name is selected, so the first key typed replaces it.
        m_first->selectAll();
    }

    void closeEvent(QCloseEvent* event) override {
        // The window's close ends the dialog with its own code; the names stay as they were.
        event->accept();
        // QDialog's own closeEvent would call reject and so end with the cancel code, which is why
        // it is not called here. Escape still takes that way; runNameDialog answers Kept for both.
        done(NameDialogClosed);
    }

private:
    QLineEdit* addEdit(int32_t id, int x, int32_t limit) {
        auto* edit = new QLineEdit;
        addControl(id, edit, x, kEditY, kEditWidth, kEditHeight);
        auto* check = new CodePageLimit(edit, limit, platform::ansiCodePage());
        edit->setValidator(check);
        // The limit is captured per field, so the note names the limit of the field that refused.
        QObject::connect(
            check, &CodePageLimit::refused, this,
            [this, limit](Refusal why, const QString& c) { showRefusal(why, c, limit); });
        return edit;
    }

    // The record's names, which change only on confirmation: the names the dialog opened with.
    void putRecordBack() {
        setUnchecked(m_first, engineText(m_record.first));
        setUnchecked(m_second, engineText(m_record.second));
    }

    // The limit is the player's: a name the script gave stays whole, however long.
    static void setUnchecked(QLineEdit* edit, const QString& text) {
        // QLineEdit takes back a text its validator finds invalid, so the validator is off during
        // setText. With a limit of 10, a name of 14 bytes from the script is shown whole, and
        // checking resumes with the player's next edit.
        const QValidator* check = edit->validator();
        edit->setValidator(nullptr);
        edit->setText(text);
        edit->setValidator(check);
    }

    // The second number counts full-width characters at two bytes each, rounded down: a limit of
    // 15 gives 7. The note stays until the next refusal or the defaults button.
    void showRefusal(Refusal why, const QString& character, int32_t limit) {
        if (why == Refusal::NotInCodePage)
            m_note->setText(
                QString::fromUtf8("「%1」不在游戏的字符集里，无法输入。").arg(character));
        else
            m_note->setText(QString::fromUtf8("每个名字最多%1个字节（全角字%2个）。")
                                .arg(limit)
                                .arg(limit / 2));
    }

    // The dialog's own copy, which the defaults button restores from; the caller's record changes
    // only through readInto.
    const NameRecord m_record;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace

NameDialogEnd runNameDialog(OCGame& game, NameRecord& record) {
    // The cast in the harvest holds because the factory beside it makes nothing but a
    // NameEntryDialog. The edits are read there because the dialog still exists at that point.
    const std::optional<int32_t> code = runEngineDialog(
        game,
        [&record](QWidget* owner) -> EngineDialog* { return new NameEntryDialog(record, owner); },
        [&record](EngineDialog& dialog, int32_t end) {
            if (end == IdOk)
                static_cast<NameEntryDialog&>(dialog).readInto(record);
        });
    if (!code)
        return NameDialogEnd::Quit;
    // Every code other than IdOk means that the record was left as it came in.
    return *code == IdOk ? NameDialogEnd::Confirmed : NameDialogEnd::Kept;
}

} // namespace dialogs
