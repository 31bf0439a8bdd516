// The game chooser in this process: a dropped folder plays, a path that is no game keeps the
// chooser open and says why, the recent games fill its list.
#include "dialogs/GameChooser.h"

#include "automation/OpenDialog.h"
#include "automation/RunStatus.h"
#include "frame/RecentGames.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A scratch tree for one test: "game" holds a game.ini and "not-a-game" is empty. The
// configuration folder lies in it too, so the test can count on exactly the recent games it
// records itself.
struct ChooserFixture {
    ChooserFixture() {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable string
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "vn-chooser-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        fs::create_directories(root / "game");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the chooser looks for it.
        std::ofstream(root / "game" / "game.ini") << "[x]\r\n";
        fs::create_directories(root / "not-a-game");
        frame::resetRunStatus();
    }
    ~ChooserFixture() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // process from a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// Plays a drag from the desktop. sendEvent returns after the handlers have run, so the caller can
// look at the dialog at once. A refused enter sends no drop.
void drop(QWidget* target, const fs::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace

TEST(GameChooser, ADroppedGameFolderPlaysAndAnythingElseIsRefusedWithAReason) {
    int argc = 1;
    char name[] = "test_dialogs";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ChooserFixture f;
    ASSERT_TRUE(frame::recordRecentGame({"/games/old", "Old game", "2026-12-01 08:00"}));
    ASSERT_TRUE(frame::recordRecentGame({"/games/new", "星之庭", "2026-12-20 20:00"}));

    QStringList rows;
    QString refusal;
    bool refusedStaysOpen = false;
    // chooseGame blocks, so the timer is set before it and fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* list = dialog->findChild<QTreeWidget*>()) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        }
        // A folder without game.ini: refused, the chooser stays and says why.
        drop(dialog, f.root / "not-a-game");
        refusedStaysOpen = dialog->isVisible();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("no game.ini")))
                refusal = label->text();
        }
        // This drop names the file, yet the folder around it is the expected answer. It ends the
        // dialog, so it comes last.
        drop(dialog, f.root / "game" / "game.ini");
    });
    std::vector<frame::Act> acts;
    const std::optional<std::string> chosen = dialogs::chooseGame(acts, false);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("星之庭|/games/new"), QStringLiteral("Old game|/games/old")}));
    EXPECT_TRUE(refusedStaysOpen);
    EXPECT_EQ(refusal.toStdString(), (f.root / "not-a-game").string() + " is not a game: no game.ini there.");
    EXPECT_EQ(chosen, (f.root / "game").string());
    EXPECT_FALSE(frame::runFailed());
}
