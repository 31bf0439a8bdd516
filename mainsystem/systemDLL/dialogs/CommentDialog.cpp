/*
 * Builds a modal one-line text editor on EngineDialog and hands back what was typed. editComment
 * gives runEngineDialog a factory that makes the dialog and a harvest that copies the text out
 * while the dialog still exists. The text is turned from the code page to UTF-8 on the way in and
 * back on the way out.
 */
#include "dialogs/CommentDialog.h"

#include "dialogs/EngineDialog.h"
#include "platform/CodePage.h"

#include <QLineEdit>
#include <QPushButton>

namespace dialogs {

namespace {

// The layout in pixels at 96 DPI.
constexpr int kClientWidth = 300;
constexpr int kClientHeight = 84;
constexpr int kEditX = 12, kEditY = 12, kEditWidth = 276, kEditHeight = 22;
constexpr int kButtonY = 48, kButtonWidth = 80, kButtonHeight = 24;
constexpr int kOkX = 116, kCancelX = 208;

class CommentDialog : public EngineDialog {
public:
    CommentDialog(const ScanString& text, QWidget* owner) : EngineDialog(CommentDialogId, "输入", owner) {
        setClientSize(kClientWidth, kClientHeight);
        m_edit = new QLineEdit(QString::fromStdString(platform::toUtf8(text.view())));
        addControl(CommentEditId, m_edit, kEditX, kEditY, kEditWidth, kEditHeight);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        addControl(IdOk, ok, kOkX, kButtonY, kButtonWidth, kButtonHeight);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        addControl(IdCancel, cancel, kCancelX, kButtonY, kButtonWidth, kButtonHeight);
        ok->setDefault(true);
        // A push button in a QDialog is auto-default unless told otherwise: with the focus on it,
        // Cancel would take Enter from OK.
        cancel->setAutoDefault(false);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { done(IdOk); });
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { done(IdCancel); });
    }

    QString text() const { return m_edit->text(); }

protected:
    void showEvent(QShowEvent* event) override {
        EngineDialog::showEvent(event);
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
    }

private:
    QLineEdit* m_edit = nullptr;
};

} // namespace

std::optional<ScanString> editComment(OCGame& game, const ScanString& text) {
    std::optional<ScanString> edited;
    const std::optional<int32_t> code = runEngineDialog(
        game, [&text](QWidget* owner) -> EngineDialog* { return new CommentDialog(text, owner); },
        [&edited](EngineDialog& dialog, int32_t end) {
            // The harvest also runs after Cancel, hence the test of the end code.
            if (end == IdOk)
                edited = ScanString(platform::fromUtf8(static_cast<CommentDialog&>(dialog).text().toStdString()));
        });
    // On quit the code is empty, which compares unequal to IdOk, so quit and Cancel both end here.
    if (code != IdOk)
        return std::nullopt;
    return edited;
}

} // namespace dialogs
