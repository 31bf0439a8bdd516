/*
 * Gives the dialogs a common base and runs them modally from either the window thread or the
 * script thread. Controls are laid out in 96 DPI pixels, scaled to the screen, and kept by number
 * so that they can be operated without a mouse. On the window thread runEngineDialog calls
 * showModal directly; from another thread it queues showModal there and waits on the events of a
 * shared Run. The harvest reads the result before the dialog is deleted. The Run's mutex guards
 * its flag, dialog, code and error, and keeps the factory and harvest from running once a quit has
 * let the caller go.
 */
#include "dialogs/EngineDialog.h"

#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "platform/CodePage.h"
#include "platform/Event.h"
#include "platform/Font.h"
#include "platform/Window.h"
#include "platform/WindowThread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace dialogs {

namespace {

QScreen* screenOf(QWidget* owner) {
    // Falls back to the primary screen, which can be null too; the constructor then leaves the
    // scale as it was.
    if (owner && owner->screen())
        return owner->screen();
    return QGuiApplication::primaryScreen();
}

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

struct KeyOf {
    Qt::Key key;
    const char* text;
};

// The text is what the key would type, and is empty for keys that only move or modify. Nothing is
// returned for keys outside the table; pressKey handles letters and digits itself.
std::optional<KeyOf> qtKey(uint32_t vk) {
    switch (vk) {
    case platform::vk::Return: return KeyOf{Qt::Key_Return, "\r"};
    case platform::vk::Escape: return KeyOf{Qt::Key_Escape, "\x1b"};
    case platform::vk::Space: return KeyOf{Qt::Key_Space, " "};
    case platform::vk::Tab: return KeyOf{Qt::Key_Tab, "\t"};
    case platform::vk::Back: return KeyOf{Qt::Key_Backspace, "\b"};
    case platform::vk::Shift: return KeyOf{Qt::Key_Shift, ""};
    case platform::vk::Left: return KeyOf{Qt::Key_Left, ""};
    case platform::vk::Right: return KeyOf{Qt::Key_Right, ""};
    case platform::vk::Up: return KeyOf{Qt::Key_Up, ""};
    case platform::vk::Down: return KeyOf{Qt::Key_Down, ""};
    case platform::vk::Home: return KeyOf{Qt::Key_Home, ""};
    case platform::vk::End: return KeyOf{Qt::Key_End, ""};
    case platform::vk::PageUp: return KeyOf{Qt::Key_PageUp, ""};
    case platform::vk::PageDown: return KeyOf{Qt::Key_PageDown, ""};
    default: return std::nullopt;
    }
}

// sendEvent handles the event before it returns, so both can live on the stack. The release
// matters too: a push button pressed with Space clicks only on it.
void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

bool isEdit(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

} // namespace

EngineDialog::EngineDialog(int32_t id, std::string_view titleUtf8, QWidget* owner)
    : QDialog(owner), m_id(id), m_title(titleUtf8) {
    setWindowTitle(fromUtf8(titleUtf8));
    setModal(true);
    if (QScreen* screen = screenOf(owner)) {
        // A screen of 120 DPI gives 1.25.
        m_scaleX = screen->logicalDotsPerInchX() / 96.0;
        m_scaleY = screen->logicalDotsPerInchY() / 96.0;
    }
    // Comes after the scale is set, because engineFont scales the height by it.
    setFont(engineFont("ＭＳ Ｐゴシック", 12));
}

EngineDialog::~EngineDialog() {
    // done() has normally done this already; here it covers a dialog destroyed without it, for
    // instance along with its owner.
    frame::unregisterOpenDialog(this);
    for (VnFontHandle f : m_fonts)
        VnDeleteFont(f);
}

int EngineDialog::scaleX(int px) const { return static_cast<int>(std::lround(px * m_scaleX)); }
int EngineDialog::scaleY(int px) const { return static_cast<int>(std::lround(px * m_scaleY)); }

// Position and size are rounded separately. At 1.25, x 12, y 12, width 276 and height 22 become
// 15, 15, 345 and 28 (27.5 rounded up).
QRect EngineDialog::scaled(int x, int y, int width, int height) const {
    return QRect(scaleX(x), scaleY(y), scaleX(width), scaleY(height));
}

void EngineDialog::setClientSize(int width, int height) { setFixedSize(scaleX(width), scaleY(height)); }

QFont EngineDialog::engineFont(std::string_view faceUtf8, int height, int weight) {
    VnLogFont logical{};
    // Negative as in a Windows LOGFONT, where it asks for the height of the characters and not of
    // the whole line cell.
    logical.height = -scaleY(height);
    logical.weight = weight;
    logical.charSet = 128;
    logical.pitchAndFamily = 0x31;
    const std::string face = platform::fromUtf8(faceUtf8);
    // strncpy writes no terminator when the name fills the bound; the last byte, zero from the
    // initialisation, serves as one, and a longer name is cut.
    std::strncpy(logical.faceName, face.c_str(), VN_LF_FACESIZE - 1);
    const VnFontHandle handle = CreateFontIndirect(&logical);
    const platform::Font* made = vnPlatformFont(handle);
    // When no font was made the handle is given back and the dialog's current font is used.
    if (!made) {
        VnDeleteFont(handle);
        return font();
    }
    // Kept until the destructor, which deletes it.
    m_fonts.push_back(handle);
    // The installed family the face resolved to: Qt may draw an alias with another one.
    QFont f(QString::fromStdString(made->family()));
    // Qt takes only pixel sizes above zero. A height of 12 at scale 1.25 gives 15.
    f.setPixelSize(std::max(1, std::abs(logical.height)));
    // Only two weights come out: 600 and above is bold, 500 is still normal.
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    return f;
}

// The dialog becomes the parent and so deletes the widget. setParent also hides it: it appears
// along with the dialog, but one added to a dialog already on screen needs its own show().
void EngineDialog::addControl(int32_t id, QWidget* widget, int x, int y, int width, int height) {
    widget->setParent(this);
    widget->setGeometry(scaled(x, y, width, height));
    m_controls[id] = widget;
}

// Here x and y count from the corner of the given parent, while the number is still looked up in
// the dialog as a whole.
void EngineDialog::addControl(int32_t id, QWidget* widget, QWidget* parent, int x, int y, int width, int height) {
    widget->setParent(parent ? parent : this);
    widget->setGeometry(scaled(x, y, width, height));
    m_controls[id] = widget;
}

QWidget* EngineDialog::control(int32_t id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

bool EngineDialog::hasControl(int32_t id) const { return control(id) != nullptr; }

// Operates a control by number, choosing the action by widget class. Each refusal sets `error` and
// returns false before the control is touched.
bool EngineDialog::actOnControl(int32_t id, std::optional<int64_t> value, std::string& error) {
    QWidget* w = control(id);
    if (!w) {
        error = "the dialog " + std::to_string(m_id) + " has no control " + std::to_string(id);
        return false;
    }
    // isVisible is also false when a parent is hidden, so a control on a tab page that is not in
    // front is refused. One both hidden and disabled is reported as disabled.
    if (!w->isEnabled() || !w->isVisible()) {
        error = "the control " + std::to_string(id) + " of the dialog " + std::to_string(m_id) +
                (w->isEnabled() ? " is hidden" : " is disabled");
        return false;
    }
    // Both ends are included. An empty list gives the range 0 to -1, which refuses every value.
    auto needValue = [&](int64_t low, int64_t high) {
        if (!value) {
            error = "the control " + std::to_string(id) + " takes a VALUE";
            return false;
        }
        if (*value < low || *value > high) {
            error = "the control " + std::to_string(id) + " takes a VALUE from " + std::to_string(low) + " to " +
                    std::to_string(high);
            return false;
        }
        return true;
    };
    // Must come before the general button case: a radio button is a checkable button too, and a
    // VALUE of 0 would be let through there.
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // A radio button is selected, never cleared: its neighbour clears it.
        if (value && !needValue(1, 1))
            return false;
        radio->click();
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->isCheckable()) {
            if (value && !needValue(0, 1))
                return false;
            // Without a VALUE the button toggles; with one it is clicked only if its state
            // differs, so 1 on a checked box does nothing. click() is used because setChecked
            // would not emit clicked.
            if (!value || button->isChecked() != (*value != 0))
                button->click();
            return true;
        }
        if (value) {
            error = "the button " + std::to_string(id) + " takes no VALUE";
            return false;
        }
        // click() alone does not move the focus as a mouse click can.
        button->setFocus(Qt::OtherFocusReason);
        // The slots connected directly run inside this call, so the dialog may already have ended
        // when it returns.
        button->click();
        return true;
    }
    // An edit is only focused and selected, and a VALUE is ignored; a typeText that follows
    // replaces the old text.
    if (isEdit(w)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
        else if (auto* text = qobject_cast<QTextEdit*>(w))
            text->selectAll();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->selectAll();
        return true;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        if (!needValue(slider->minimum(), slider->maximum()))
            return false;
        slider->setFocus(Qt::OtherFocusReason);
        slider->setValue(static_cast<int>(*value));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (!needValue(0, combo->count() - 1))
            return false;
        combo->setCurrentIndex(static_cast<int>(*value));
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (!needValue(0, tabs->count() - 1))
            return false;
        tabs->setCurrentIndex(static_cast<int>(*value));
        return true;
    }
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
        if (!needValue(0, bar->count() - 1))
            return false;
        bar->setCurrentIndex(static_cast<int>(*value));
        return true;
    }
    if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
        // Without a model there are 0 rows and every value is refused, so the model used below is
        // not null.
        const int rows = list->model() ? list->model()->rowCount(list->rootIndex()) : 0;
        if (!needValue(0, rows - 1))
            return false;
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentIndex(list->model()->index(static_cast<int>(*value), 0, list->rootIndex()));
        return true;
    }
    error = "the control " + std::to_string(id) + " of the dialog " + std::to_string(m_id) + " cannot be acted on";
    return false;
}

// True says that the edit was sent the text, not that it kept all of it.
bool EngineDialog::typeText(std::string_view utf8, std::string& error) {
    QWidget* target = focusWidget();
    if (!target || !isEdit(target)) {
        error = "no edit of the dialog " + std::to_string(m_id) + " has the focus";
        return false;
    }
    // The text arrives as the desktop's input method commits what the player composed: one
    // commit, which the edit takes as a whole (or cuts, as its limit says).
    QInputMethodEvent event;
    event.setCommitString(fromUtf8(utf8));
    QCoreApplication::sendEvent(target, &event);
    return true;
}

void EngineDialog::pressKey(uint32_t virtualKey) {
    // With no control focused the key goes to the dialog itself, so Escape still closes it.
    QWidget* target = focusWidget() ? focusWidget() : this;
    if (const std::optional<KeyOf> k = qtKey(virtualKey)) {
        sendKey(target, k->key, QString::fromLatin1(k->text));
        return;
    }
    // Qt's codes for A to Z and 0 to 9 equal their ASCII codes, so the virtual key passes
    // unchanged. Since no modifier is sent, a letter types its small form: 'A' gives "a". Other
    // keys do nothing.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        sendKey(target, static_cast<int>(virtualKey), QString(QChar(static_cast<char16_t>(virtualKey - 'A' + 'a'))));
    else if (virtualKey >= '0' && virtualKey <= '9')
        sendKey(target, static_cast<int>(virtualKey), QString(QChar(static_cast<char16_t>(virtualKey))));
}

void EngineDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once in its life; only the first time is registered and
    // reported.
    if (m_reported)
        return;
    m_reported = true;
    frame::registerOpenDialog(this);
    if (report::active())
        report::emit("dialog", {std::to_string(m_id), platform::fromUtf8(m_title)});
    // Last, so that the dialog is already registered and reported when a thread waiting for it
    // wakes.
    if (m_shown)
        m_shown();
}

// QDialog calls this for Escape and for the window's close; the dialog's own cancel code replaces
// QDialog's.
void EngineDialog::reject() { done(m_cancelCode); }

void EngineDialog::done(int code) {
    // Reports the end once, and only for a dialog whose start was reported, so the two reports
    // stay paired even if done() is called again.
    if (!m_ended && m_reported) {
        m_ended = true;
        frame::unregisterOpenDialog(this);
        if (report::active())
            report::emit("dialog-end", {std::to_string(m_id), std::to_string(code)});
    }
    QDialog::done(code);
}

namespace {

// What the script thread and the window thread share about one run.
struct Run {
    std::mutex mutex;
    bool abandoned = false; // the script thread gave way to quit
    QPointer<EngineDialog> dialog;
    int32_t code = IdCancel;
    std::exception_ptr error;
    platform::Event shown;
    platform::Event ended;
};

// Makes, shows and ends the dialog (window thread); the end code. With a run of the script
// thread, the factory and the harvest (which may use the waiting caller's locals) run only
// while that caller still waits, under the run's lock.
int32_t showModal(OCGame& game, const DialogFactory& make, const DialogHarvest& harvest, Run* run) {
    QWidget* owner = nullptr;
    if (OCGameApplication* app = game.windowLink(); app && !app->destroyed() && app->window())
        owner = static_cast<QWidget*>(app->window()->nativeHandle());
    // Without a run the lock owns no mutex, and locking or unlocking it would throw; hence the
    // tests of `run` around each use.
    std::unique_lock lock = run ? std::unique_lock(run->mutex) : std::unique_lock<std::mutex>();
    if (run && run->abandoned)
        return IdCancel;
    QPointer<EngineDialog> dialog = make(owner);
    if (!dialog)
        return IdCancel;
    // Deleted however this is left (a harvest may throw), unless its owner took it along.
    struct Remove {
        QPointer<EngineDialog>& dialog;
        ~Remove() { delete dialog.data(); }
    } remove{dialog};
    // Read now, because after exec() the dialog may be gone.
    const int32_t cancel = dialog->cancelCode();
    // On the window thread the dialog is a wait for the player of its own (the script
    // thread may be blocked in the UI request that opened it); the script thread's run
    // begins its wait once the dialog is on screen.
    std::optional<PlayerWaitScope> wait;
    platform::Event* quit[] = {game.quitEvent.event()};
    if (run) {
        run->dialog = dialog;
        dialog->setShownHandler([run] { run->shown.set(); });
        // Must be released before exec(). The script thread needs the mutex to give up on quit,
        // and the task it then queues runs inside exec()'s event loop on this very thread, where
        // it would block for good on a lock still held here.
        lock.unlock();
    } else {
        dialog->setShownHandler([&] { wait.emplace(game.playerWaits, "dialog", quit); });
    }
    const int32_t code = dialog->exec();
    // Ends the wait before the harvest, whose work is not time spent waiting for the player.
    wait.reset();
    if (!dialog) // went with its owner
        return cancel;
    // Held through the harvest: a quit arriving now has to wait for the mutex before the caller
    // can return, so the locals the harvest uses stay alive.
    if (run)
        lock.lock();
    if (harvest && !(run && run->abandoned))
        harvest(*dialog, code);
    if (run)
        run->dialog = nullptr;
    return code;
}

} // namespace

std::optional<int32_t> runEngineDialog(OCGame& game, DialogFactory make, DialogHarvest harvest) {
    if (platform::onWindowThread()) {
        const int32_t code = showModal(game, make, harvest, nullptr);
        // Tested after the harvest, so the harvest may have run although nothing is returned.
        if (game.quitEvent.isSet())
            return std::nullopt;
        return code;
    }
    // Shared because after a quit this function returns while the queued tasks may still be using
    // the run.
    auto run = std::make_shared<Run>();
    platform::runOnWindowThread(
        [&game, make = std::move(make), harvest = std::move(harvest), run] {
            // What the dialog throws (a save that fails) belongs to the caller.
            std::exception_ptr error;
            int32_t code = IdCancel;
            try {
                code = showModal(game, make, harvest, run.get());
            } catch (...) {
                // An exception cannot cross from the window thread's queue to the caller by
                // itself, so it is carried over in the run.
                error = std::current_exception();
            }
            {
                std::lock_guard lock(run->mutex);
                run->code = code;
                run->error = error;
            }
            // Set only after code and error are stored, so the waiting thread finds both complete.
            run->ended.set();
        },
        platform::Dispatch::Queued);
    // The wait for the player begins once the dialog is on screen (or never came).
    platform::Event* opening[] = {game.quitEvent.event(), &run->shown, &run->ended};
    // The result is an index into the array: 0 is quit, 1 shown, 2 ended. With 2 the dialog ended
    // without the wait seeing it shown, and the second wait is skipped.
    int woke = platform::waitAny(opening);
    if (woke == 1) {
        platform::Event* events[] = {game.quitEvent.event(), &run->ended};
        PlayerWaitScope scope(game.playerWaits, "dialog", events);
        // The indices now mean 0 for quit and 1 for ended, so the test for quit below serves both
        // waits.
        woke = platform::waitAny(events);
    }
    if (woke == 0) {
        // Quit: stop waiting now, and have the dialog closed unless the window thread has
        // closed it already or never comes to open it.
        {
            std::lock_guard lock(run->mutex);
            // Taking the mutex waits for a factory or harvest already running; once the flag is
            // set neither starts again, and the caller's locals may go.
            run->abandoned = true;
        }
        // If the first task has not run yet, it will see the flag and make no dialog, and this one
        // finds none to close.
        platform::runOnWindowThread(
            [run] {
                QPointer<EngineDialog> dialog;
                {
                    std::lock_guard lock(run->mutex);
                    dialog = run->dialog;
                }
                // Called after the mutex is released, so nothing that reject() sets off runs under
                // it.
                if (dialog)
                    dialog->reject();
            },
            platform::Dispatch::Queued);
        return std::nullopt;
    }
    // The error is taken out of the run: the exception then ends its life on this thread,
    // whichever thread lets go of the run last.
    std::exception_ptr error;
    int32_t code;
    {
        std::lock_guard lock(run->mutex);
        error = std::exchange(run->error, nullptr);
        code = run->code;
    }
    // Thrown with the mutex already released, on the thread that asked for the dialog.
    if (error)
        std::rethrow_exception(error);
    return code;
}

} // namespace dialogs
