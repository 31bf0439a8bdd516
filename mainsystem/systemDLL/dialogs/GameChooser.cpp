/*
 * Lets the player, or a run's scripted acts, pick a game folder, and hands that folder back to the
 * caller. A row of the list, the folder dialog, a typed path and a drop all end in tryPlay, which
 * closes the dialog with IdOk only when a game folder is found and otherwise keeps it open with a
 * message. ChooserActs feeds the scripted acts in from a timer inside the dialog's own event loop.
 * It takes the acts it delivers out of the caller's vector, so what is left when chooseGame
 * returns is still to be played.
 */
#include "dialogs/GameChooser.h"

#include "automation/RunStatus.h"
#include "dialogs/EngineDialog.h"
#include "frame/RecentGames.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace dialogs {

namespace {

// The layout in pixels at 96 DPI.
constexpr int kClientWidth = 560, kClientHeight = 330;
// The rows and columns fit the 560 by 330 client: the edit ends at 12 + 440 = 452 and Browse runs
// from 460 to 548, Play from 372 to 456 and Cancel from 464 to 548, which leaves the margin of 12
// on the right. Change one of these and check the others.
constexpr int kMargin = 12;
constexpr int kListY = 30, kListHeight = 180;
constexpr int kEditY = 240, kEditWidth = 440, kRowHeight = 24;
constexpr int kBrowseX = 460, kBrowseWidth = 88;
constexpr int kStatusY = 270;
constexpr int kButtonY = 296, kButtonWidth = 84, kButtonHeight = 26, kPlayX = 372, kCancelX = 464;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "~" at the start of a typed path is the home folder, as in a shell.
std::string expandHome(std::string path) {
    // With HOME set to /home/u, "~" becomes /home/u and "~/games" becomes /home/u/games. "~bob/x"
    // stays as typed, and so does everything when HOME is not set.
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        if (const char* home = std::getenv("HOME"))
            path = std::string(home) + path.substr(1);
    }
    return path;
}

class GameChooser : public EngineDialog {
public:
    explicit GameChooser(std::vector<frame::RecentGame> recent)
        : EngineDialog(GameChooserId, "vnplay: choose a game", nullptr), m_recent(std::move(recent)) {
        setClientSize(kClientWidth, kClientHeight);
        setAcceptDrops(true);

        place(new QLabel(QStringLiteral("Recent games:")), kMargin, 10, 300, 18);
        m_list = new QTreeWidget;
        m_list->setColumnCount(3);
        m_list->setHeaderLabels({QStringLiteral("Game"), QStringLiteral("Folder"), QStringLiteral("Last played")});
        m_list->setRootIsDecorated(false);
        // The list and the edit refuse drops so that a folder dropped on them reaches dropEvent of
        // the dialog. A QLineEdit would otherwise take the drop as text.
        m_list->setAcceptDrops(false);
        for (const frame::RecentGame& g : m_recent)
            new QTreeWidgetItem(m_list, {fromUtf8(g.name), fromUtf8(g.folder), fromUtf8(g.lastPlayed)});
        // Of the 536 pixels of the list, 170 and 240 go to the first two columns and about 126
        // stay for the last one.
        m_list->header()->resizeSection(0, scaleX(170));
        m_list->header()->resizeSection(1, scaleX(240));
        addControl(ChooserRecentListId, m_list, kMargin, kListY, kClientWidth - 2 * kMargin, kListHeight);

        place(new QLabel(QStringLiteral("Game folder (the one that holds game.ini), or its game.ini:")), kMargin, kEditY - 20,
              kClientWidth - 2 * kMargin, 18);
        m_edit = new QLineEdit;
        m_edit->setAcceptDrops(false);
        addControl(ChooserFolderEditId, m_edit, kMargin, kEditY, kEditWidth, kRowHeight);
        auto* browse = new QPushButton(QStringLiteral("Browse..."));
        addControl(ChooserBrowseId, browse, kBrowseX, kEditY, kBrowseWidth, kRowHeight);
        m_status = new QLabel(QStringLiteral("Or drop a game folder onto this window."));
        place(m_status, kMargin, kStatusY, kClientWidth - 2 * kMargin, 20);

        auto* play = new QPushButton(QStringLiteral("Play"));
        addControl(IdOk, play, kPlayX, kButtonY, kButtonWidth, kButtonHeight);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        addControl(IdCancel, cancel, kCancelX, kButtonY, kButtonWidth, kButtonHeight);
        // Enter plays. The other two buttons give up autoDefault, since a QPushButton in a dialog
        // otherwise becomes the default one as soon as it has the focus.
        play->setDefault(true);
        cancel->setAutoDefault(false);
        browse->setAutoDefault(false);

        // Column 1 is the folder, so moving through the rows only fills the edit; nothing is
        // played yet. The item is null when no row is current, and the edit then keeps its text.
        QObject::connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            if (item)
                m_edit->setText(item->text(1));
        });
        QObject::connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
            m_edit->setText(item->text(1));
            tryPlay(m_edit->text().toStdString());
        });
        QObject::connect(browse, &QPushButton::clicked, this, [this] { browseForFolder(); });
        // Only a path taken from the edit by this button goes through expandHome; rows, drops and
        // the folder dialog hand over their paths as they are.
        QObject::connect(play, &QPushButton::clicked, this, [this] { tryPlay(expandHome(m_edit->text().toStdString())); });
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { done(IdCancel); });
        // Done after the connections above, so that selecting the first row also puts its folder
        // into the edit and Enter alone plays it.
        if (!m_recent.empty())
            m_list->setCurrentItem(m_list->topLevelItem(0));
    }

    const std::string& chosen() const { return m_chosen; }

protected:
    void showEvent(QShowEvent* event) override {
        EngineDialog::showEvent(event);
        m_edit->setFocus(Qt::OtherFocusReason);
    }

    // A drag without a local file is not accepted, so Qt sends no drop for it.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!droppedPath(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override {
        const std::string path = droppedPath(event->mimeData());
        if (path.empty())
            return;
        event->acceptProposedAction();
        tryPlay(path);
    }

private:
    // A widget that is no control of the automation (a label).
    void place(QWidget* widget, int x, int y, int width, int height) {
        widget->setParent(this);
        widget->setGeometry(scaled(x, y, width, height));
    }

    // Answers the first local file or folder of the drag, or an empty string when it has none. Web
    // links are passed over and further files are ignored: a link followed by two folders gives
    // the first folder.
    static std::string droppedPath(const QMimeData* data) {
        if (!data || !data->hasUrls())
            return {};
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                return url.toLocalFile().toStdString();
        }
        return {};
    }

    void browseForFolder() {
        QFileDialog dialog(this, QStringLiteral("The game folder (the one that holds game.ini)"));
        dialog.setFileMode(QFileDialog::Directory);
        // In Directory mode Qt's own dialog shows files as well as folders; the filter leaves only
        // game.ini visible among them, which tells a game folder from others.
        dialog.setNameFilter(QStringLiteral("game.ini (game.ini GAME.INI Game.ini)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (!m_edit->text().isEmpty())
            dialog.setDirectory(m_edit->text());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        m_edit->setText(dialog.selectedFiles().front());
        tryPlay(m_edit->text().toStdString());
    }

    // Plays the path when it is a game; says why not otherwise and stays open.
    void tryPlay(const std::string& path) {
        if (path.empty()) {
            m_status->setText(QStringLiteral("Choose a recent game, or type or drop a game folder."));
            return;
        }
        if (const std::optional<std::string> folder = frame::gameFolderOf(path)) {
            // Stored before done, because chooseGame reads it once exec has returned. It is the
            // folder that gameFolderOf answers, not the path that was given.
            m_chosen = *folder;
            done(IdOk);
            return;
        }
        m_status->setText(fromUtf8(path) + QStringLiteral(" is not a game: no game.ini there."));
    }

    std::vector<frame::RecentGame> m_recent;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_status = nullptr;
    std::string m_chosen;
};

// The kinds the chooser may consume. A kind added here also needs a case in ChooserActs::step, or
// its acts are removed without any effect.
bool isChooserAct(frame::ActKind kind) {
    using frame::ActKind;
    return kind == ActKind::Control || kind == ActKind::Type || kind == ActKind::Key || kind == ActKind::Screenshot ||
           kind == ActKind::Sleep;
}

// Delivers the leading acts meant for the chooser while it is open, one at a time on the
// window thread; a headless chooser left without acts is closed and the run fails.
class ChooserActs {
public:
    ChooserActs(GameChooser& chooser, std::vector<frame::Act>& acts, bool headless)
        : m_chooser(chooser), m_acts(acts), m_headless(headless) {
        // The timer starts before exec, but it can only fire once an event loop runs. Each tick
        // delivers at most one act, which lets the dialog handle the events of one act before the
        // next comes.
        QObject::connect(&m_timer, &QTimer::timeout, &m_chooser, [this] { step(); });
        m_timer.start(10);
    }

private:
    // Ends the chooser as cancelled, so chooseGame answers nothing. The timer stops first, so that
    // no further act is taken from the list.
    void fail(const std::string& message) {
        frame::noteRunFailure(message);
        frame::noteEndReason("autoplay");
        m_timer.stop();
        m_chooser.done(IdCancel);
    }

    void step() {
        if (!m_chooser.isVisible())
            return;
        // A sleep does not block the window: ticks return early until the time is over. With 25 ms
        // and ticks about every 10 ms, the third one goes on, and it delivers the next act at
        // once.
        if (m_sleeping.isValid()) {
            if (m_sleeping.elapsed() < m_sleepMs)
                return;
            m_sleeping.invalidate();
        }
        // Answers and captures are armed for the game's start: they stay where they are.
        auto next = std::find_if(m_acts.begin(), m_acts.end(), [](const frame::Act& a) {
            return a.kind != frame::ActKind::Answer && a.kind != frame::ActKind::Capture;
        });
        // The first act of another kind ends the chooser's share, even if a control or key act
        // follows it. With Answer, Type, Control and then a foreign kind, Type and Control are
        // delivered and the other two stay in their order.
        if (next == m_acts.end() || !isChooserAct(next->kind)) {
            if (m_headless) {
                frame::noteRunFailure("the game chooser had no answer: a headless run without a game folder needs "
                                      "acts for it (control, type)");
                frame::noteEndReason("chooser");
                m_timer.stop();
                m_chooser.done(IdCancel);
            } else {
                m_timer.stop(); // the player takes over
            }
            return;
        }
        // Copied because erase destroys the element, while the act is still needed below for its
        // values and for the error messages.
        const frame::Act act = *next;
        m_acts.erase(next);
        std::string error;
        switch (act.kind) {
        case frame::ActKind::Control:
            if (!m_chooser.actOnControl(act.controlId, act.value, error))
                fail("autoplay line " + std::to_string(act.line) + ": " + act.text + ": " + error);
            break;
        case frame::ActKind::Type:
            if (!m_chooser.typeText(act.typed, error))
                fail("autoplay line " + std::to_string(act.line) + ": " + act.text + ": " + error);
            break;
        case frame::ActKind::Key:
            m_chooser.pressKey(act.key);
            break;
        case frame::ActKind::Screenshot:
            // Draws the dialog's own widgets, not the screen; the image format follows from the
            // file's suffix.
            if (!m_chooser.grab().save(QString::fromStdString(act.path)))
                fail("cannot write the screenshot " + act.path);
            break;
        case frame::ActKind::Sleep:
            m_sleepMs = act.ms;
            m_sleeping.start();
            break;
        default:
            break;
        }
    }

    GameChooser& m_chooser;
    std::vector<frame::Act>& m_acts;
    bool m_headless;
    QTimer m_timer;
    QElapsedTimer m_sleeping;
    qint64 m_sleepMs = 0;
};

} // namespace

std::optional<std::string> chooseGame(std::vector<frame::Act>& acts, bool headless) {
    // The driver is declared after the chooser it refers to and so is destroyed before it, which
    // stops its timer while the dialog still exists.
    GameChooser chooser(frame::readRecentGames());
    ChooserActs driver(chooser, acts, headless);
    const int code = chooser.exec();
    if (code != IdOk || chooser.chosen().empty())
        return std::nullopt;
    return chooser.chosen();
}

} // namespace dialogs
