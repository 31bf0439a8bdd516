// The save/load screen: driven by autoplay acts from the script thread of a headless game in
// this process with a job of fake slots, laid out and drawn on the window thread, and its
// rows read from a save folder made here.
#include "../../e2e/E2eSupport.h"

#include "automation/OpenDialog.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "dialogs/EngineDialog.h"
#include "dialogs/SaveLoadScreen.h"
#include "frame/OCGame.h"
#include "graphics/Picture.h"
#include "platform/CodePage.h"
#include "resource/image/PictureLoader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using e2e::Scratch;

namespace {

// ---------------------------------------------------------------- the screen in a game

// The screen the stand-in script opens, and what its fake slots hold.
struct ScreenSetup {
    bool saveMode = true;
    std::string comment;        // UTF-8
    std::string defaultComment; // UTF-8
    // With -1 no save made by hand is known, and the screen then opens on slot 0.
    int32_t lastHandSaved = -1;
    bool editComment = false;
    // The slots that count as saved when the screen opens. A run works on its own copy, so a save
    // during play leaves this set as it was.
    std::set<int32_t> existing;
    bool failingSave = false;
    // Slots count from 0, so the default of -1 matches no row and none of them throws.
    int32_t failingRow = -1;

    // The methods from here on each return a changed copy, so a case can start from a temporary
    // and chain them: ScreenSetup{}.callerComment("c").holding({2}) is a save screen with comment
    // "c" where slot 2 is taken.
    ScreenSetup loading() const { return with([](ScreenSetup& s) { s.saveMode = false; }); }
    ScreenSetup callerComment(std::string c) const { return with([&](ScreenSetup& s) { s.comment = c; }); }
    ScreenSetup pageText(std::string c) const { return with([&](ScreenSetup& s) { s.defaultComment = c; }); }
    ScreenSetup lastSaved(int32_t slot) const { return with([&](ScreenSetup& s) { s.lastHandSaved = slot; }); }
    ScreenSetup editing() const { return with([](ScreenSetup& s) { s.editComment = true; }); }
    ScreenSetup holding(std::set<int32_t> slots) const { return with([&](ScreenSetup& s) { s.existing = slots; }); }
    ScreenSetup failing() const { return with([](ScreenSetup& s) { s.failingSave = true; }); }
    ScreenSetup unreadable(int32_t slot) const { return with([&](ScreenSetup& s) { s.failingRow = slot; }); }

private:
    // Changes a copy and leaves *this alone, which lets the methods above be const and work on
    // temporaries.
    template <class F>
    ScreenSetup with(F change) const {
        ScreenSetup s = *this;
        change(s);
        return s;
    }
};
// The hook that prepares the game takes just the game, so the setup reaches it through this
// global. The job's callbacks read it again while the screen runs: set it before play() and reset
// it only after play() has returned.
ScreenSetup g_setup;

// Every row filled reports "row SLOT", every save "save SLOT COMMENT", and the script's step
// reports "screen RESULT" (or "screen threw MESSAGE").
void attachScreenGame(OCGame& game) {
    // Held by shared pointer so that copies of the step function share one count. The first call
    // opens the screen and later calls do nothing, so the screen runs once per game.
    auto steps = std::make_shared<int>(0);
    game.hooks.runtime.step = [&game, steps] {
        if ((*steps)++ != 0)
            return false;
        // The row and save callbacks share this set. A save into slot 2 inserts 2, so when the
        // screen fills that row again it finds an existing save with the comment "saved".
        auto existing = std::make_shared<std::set<int32_t>>(g_setup.existing);
        dialogs::SaveLoadScreenJob job;
        job.saveMode = g_setup.saveMode;
        job.comment = platform::fromUtf8(g_setup.comment);
        job.lastHandSavedSlot = g_setup.lastHandSaved;
        job.editComment = g_setup.editComment;
        // Reports the slot before it may throw, so an unreadable row still leaves its "row" line.
        // That is why the case with slot 3 unreadable expects all five row lines ahead of the
        // dialog.
        job.row = [existing](int32_t slot) {
            report::emit("row", {std::to_string(slot)});
            if (slot == g_setup.failingRow)
                throw OCErrorException(6, "unreadable row");
            dialogs::SlotRow row;
            row.date = dialogs::EmptySlotDate;
            if (existing->count(slot)) {
                row.exists = true;
                row.date = "2026/12/21 09:00:00";
                row.comment = "saved";
            }
            return row;
        };
        // Supplies the text that is saved when the caller's comment is empty.
        job.defaultComment = [] { return ScanString(platform::fromUtf8(g_setup.defaultComment)); };
        job.save = [existing](int32_t slot, const ScanString& comment) {
            // Throws before the insert and the report, so a failed save leaves no "save" line and
            // the slot stays as it was.
            if (g_setup.failingSave)
                throw OCErrorException(5, "disk full");
            existing->insert(slot);
            report::emit("save", {std::to_string(slot), comment.str()});
        };
        // What a callback throws comes back out of runSaveLoadScreen here, on the script's side.
        // Turning it into a trace line lets the step end normally, so the run still finishes with
        // status 0 and the trace shows that the error arrived.
        try {
            report::emit("screen", {std::to_string(dialogs::runSaveLoadScreen(game, job))});
        } catch (const OCErrorException& e) {
            report::emit("screen", {"threw", e.message().str()});
        }
        return false;
    };
}

// Runs one headless game with the screen attached. g_setup must be filled in beforehand. Just the
// launch is checked here; the run's status is left to the caller, since some tests expect their
// acts to end the run with an error.
e2e::InProcessRun play(const Scratch& s, const std::string& acts) {
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tscreen\ntitle\t=\t存档\nstart\t=\tstart.txt\n");
    e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachScreenGame);
    EXPECT_EQ(run.launchResult, 0);
    return run;
}

// The trace lines of the screen, its acts, boxes and comment dialog; waits are left out.
std::vector<std::string> screenLines(const std::vector<std::string>& trace) {
    static const char* const kinds[] = {"row", "dialog", "dialog-end", "box", "save", "screen", "input"};
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        // The kind is the text before the first tab. A line without a tab counts as a kind in
        // full, because substr up to npos takes everything.
        const std::string kind = line.substr(0, line.find('\t'));
        if (std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds))
            out.push_back(line);
    }
    return out;
}

// The lines for one filling of the screen, which shows five slots: rowLines(12) gives "row 12" to
// "row 16", with a tab before each number.
std::vector<std::string> rowLines(int32_t first, int count = 5) {
    std::vector<std::string> out;
    for (int32_t slot = first; slot < first + count; ++slot)
        out.push_back("row\t" + std::to_string(slot));
    return out;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Ends with the tab that precedes the answer, so a case appends "no" or "yes" to get the complete
// line.
const std::string kOverwrite = "box\t已经在所选位置存在了SAVE，是否覆盖掉？\t";

} // namespace

// Compares the filtered trace as a whole and in order, so an unexpected question, a second save or
// a row filled once too often fails a case just as a missing line does.
TEST(SaveLoadScreen, SaveModeAsksWhatItMustAndSavesIntoTheRowChosen) {
    struct Case {
        const char* name;
        ScreenSetup setup;
        const char* acts;
        std::vector<std::string> afterOpening; // the lines after the first five rows and "dialog"
    };
    // Controls 300 to 304 are the five rows. These cases open on slot 0, so control 302 means slot
    // 2. An "answer" act stands before the click that raises the question and leaves no "input"
    // line. After a save the row is filled again before the dialog ends, and the screen's result
    // is -1 whether or not something was saved.
    const std::vector<Case> cases = {
        {"an empty row saves at once with the caller's comment",
         ScreenSetup{}.callerComment("来自调用者").pageText("page"),
         "control 302\n",
         {"input\tcontrol 302", "save\t2\t来自调用者", "row\t2", "dialog-end\t112\t-1", "screen\t-1"}},
        {"without a comment of the caller the page text is saved",
         ScreenSetup{}.pageText("这一页的文字"),
         "control 304\n",
         {"input\tcontrol 304", "save\t4\t这一页的文字", "row\t4", "dialog-end\t112\t-1", "screen\t-1"}},
        {"overwriting asks; No keeps the screen and the slot, Yes saves",
         ScreenSetup{}.callerComment("c").holding({2}),
         "answer no\ncontrol 302\nanswer yes\ncontrol 302\n",
         {"input\tcontrol 302", kOverwrite + "no", "input\tcontrol 302", kOverwrite + "yes",
          "save\t2\tc", "row\t2", "dialog-end\t112\t-1", "screen\t-1"}},
        {"the comment dialog shows the comment and its OK saves the edited text",
         ScreenSetup{}.pageText("旧").editing(),
         "control 300\ncontrol 1002\ntype 新的注释\ncontrol 1\n",
         {"input\tcontrol 300", "dialog\t107\t输入", "input\tcontrol 1002", "input\ttype 新的注释",
          "input\tcontrol 1", "dialog-end\t107\t1", "save\t0\t新的注释", "row\t0", "dialog-end\t112\t-1", "screen\t-1"}},
        {"Cancel of the comment dialog saves nothing and keeps the screen",
         ScreenSetup{}.callerComment("c").editing(),
         "control 301\ncontrol 2\ncontrol 1\n",
         {"input\tcontrol 301", "dialog\t107\t输入", "input\tcontrol 2", "dialog-end\t107\t2", "input\tcontrol 1",
          "dialog-end\t112\t-1", "screen\t-1"}},
        {"the close button saves nothing", {}, "control 1\n",
         {"input\tcontrol 1", "dialog-end\t112\t-1", "screen\t-1"}},
        {"Escape saves nothing", {}, "key Escape\n", {"input\tkey Escape", "dialog-end\t112\t-1", "screen\t-1"}},
        {"a failing save ends the screen and reaches the caller",
         ScreenSetup{}.callerComment("c").failing(),
         "control 303\n",
         {"input\tcontrol 303", "dialog-end\t112\t-1", "screen\tthrew\tdisk full"}},
        {"a row that cannot be read ends the screen and reaches the caller", ScreenSetup{}.unreadable(3), "",
         {"dialog-end\t112\t-1", "screen\tthrew\tunreadable row"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        g_setup = c.setup;
        const e2e::InProcessRun r = play(s, c.acts);
        // Back to the defaults once the game is over, so that no setting leaks into a later test.
        g_setup = {};
        EXPECT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(screenLines(r.trace), concat({rowLines(0), {"dialog\t112\tSave"}, c.afterOpening}))
            << e2e::join(r.trace);
    }
}

// In load mode the result is the slot itself: control 303 answers 3 where save mode would answer
// -1. The second run keeps the same setup, in which slot 2 is empty, and expects the act to be
// refused because the row is disabled.
TEST(SaveLoadScreen, LoadModeAnswersAnExistingSlotAndEmptyRowsCannotBePicked) {
    Scratch s;
    g_setup = ScreenSetup{}.loading().holding({3});
    const e2e::InProcessRun picked = play(s, "control 303\n");
    EXPECT_EQ(picked.status, 0) << picked.message;
    EXPECT_EQ(screenLines(picked.trace),
              concat({rowLines(0), {"dialog\t112\tLoad", "input\tcontrol 303", "dialog-end\t112\t3", "screen\t3"}}))
        << e2e::join(picked.trace);

    Scratch s2;
    const e2e::InProcessRun empty = play(s2, "control 302\n");
    g_setup = {};
    // A refused act ends the run, and the message names the act's line, the control and the
    // dialog.
    EXPECT_NE(empty.status, 0);
    EXPECT_EQ(empty.message, "autoplay line 1: \"control 302\": the control 302 of the dialog 112 is disabled");
}

TEST(SaveLoadScreen, FirstRowsFollowTheLastHandSaveAndTheScrollBarRefillsThem) {
    struct Case {
        int32_t lastHandSaved;
        const char* acts;
        std::vector<std::string> rows; // every row filled, in order
        int status;
    };
    // There are 60 slots, 0 to 59, so the first row can be 55 at most: a last save in slot 59
    // opens on 55 to 59. A number that is no slot, such as -1 or 99, opens on 0 and is not brought
    // down to 55. Control 299 is the scroll bar; its value is the new first slot, and each move
    // fills all five rows again.
    const Case cases[] = {
        {12, "control 1\n", rowLines(12), 0},
        {59, "control 1\n", rowLines(55), 0},
        {55, "control 1\n", rowLines(55), 0},
        {-1, "control 1\n", rowLines(0), 0},
        {99, "control 1\n", rowLines(0), 0},
        {12, "control 299 20\ncontrol 299 55\ncontrol 299 0\ncontrol 1\n",
         concat({rowLines(12), rowLines(20), rowLines(55), rowLines(0)}), 0},
        // The range ends where the last five slots show.
        {0, "control 299 56\n", rowLines(0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lastHandSaved) + " " + c.acts);
        Scratch s;
        g_setup = ScreenSetup{}.lastSaved(c.lastHandSaved);
        const e2e::InProcessRun r = play(s, c.acts);
        g_setup = {};
        // Compares just success against failure, so the exact value of a failing status does not
        // matter.
        EXPECT_EQ(r.status != 0, c.status != 0) << r.message;
        std::vector<std::string> rows;
        for (const std::string& line : screenLines(r.trace))
            if (line.starts_with("row\t"))
                rows.push_back(line);
        EXPECT_EQ(rows, c.rows) << e2e::join(r.trace);
    }
}

// ---------------------------------------------------------------- rows from the save folder

namespace {

void writeBytes(const std::filesystem::path& p, std::string_view bytes) {
    // The temporary stream is closed at the end of this statement. The file is therefore complete
    // before setModified stamps it, and no later write moves the time again.
    std::ofstream(p, std::ios::binary) << bytes;
}

// An 80 x 60 (or smaller) picture whose pixel (x, y) is blue x, green y, red 200.
std::string thumbnailPng(int32_t width, int32_t height) {
    graphics::Picture picture;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a string.
    EXPECT_TRUE(picture.create(width, height, 24));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
    const std::vector<uint8_t> png = resource::image::encodePng(picture);
    return std::string(png.begin(), png.end());
}

void setModified(const std::filesystem::path& p, time_t when) {
    // The first entry is the access time and the second the modification time; both get the same
    // whole second.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Local time for the test: UTC, restored afterwards.
class UtcZone {
public:
    UtcZone() {
        // The value is copied, since the pointer from getenv may not survive the setenv below.
        if (const char* tz = std::getenv("TZ"))
            m_previous = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new TZ before local times are worked out.
        tzset();
    }
    ~UtcZone() {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from set to an empty text; the destructor
    // then removes the variable instead of setting it.
    std::optional<std::string> m_previous;
};

} // namespace

TEST(SaveLoadScreen, RowsAreReadFromTheSaveFolder) {
    // Set before the comment with 字 is converted below: that character takes two bytes in code
    // page 936, and the cutting case depends on it.
    platform::setAnsiCodePage(936);
    UtcZone utc;
    Scratch s;
    const std::filesystem::path folder = s.path() / "SAVE";
    std::filesystem::create_directories(folder);
    const std::string png = thumbnailPng(80, 60);
    // The limit lies between these two: 36 bytes are shown whole, while 37 (32 of b and 5 more)
    // are cut to the first 32 followed by "...".
    const std::string comment36(36, 'a');
    const std::string comment37 = std::string(32, 'b') + "cdefg";
    // A double-byte character on bytes 31 and 32 is not cut in half.
    const std::string wide = std::string(31, 'w') + platform::fromUtf8("字") + "tail";

    writeBytes(folder / "save03", png);
    writeBytes(folder / "comm03.txt", comment36);
    writeBytes(folder / "save03.dat", "state three");
    writeBytes(folder / "save04", png);
    writeBytes(folder / "comm04.txt", comment37);
    // Copied from Windows: other letter cases; the save file missing.
    writeBytes(folder / "SAVE05", thumbnailPng(40, 30));
    writeBytes(folder / "Comm05.TXT", wide);
    // No thumbnail: an empty slot, whatever else is there.
    writeBytes(folder / "comm06.txt", "orphan");
    // Would turn up in dateLineCalls if the state of a slot without a thumbnail were read.
    writeBytes(folder / "save06.dat", "state six");
    // 2024-02-29 13:05:09 UTC.
    for (const char* name : {"save03", "save04", "SAVE05"})
        setModified(folder / name, 1709211909);

    // Keeps the content passed at each call, so the test can tell which state files were opened as
    // well as what was made of them.
    std::vector<std::string> dateLineCalls;
    auto dateLine = [&](std::span<const uint8_t> bytes) {
        dateLineCalls.emplace_back(bytes.begin(), bytes.end());
        return ScanString("date of " + dateLineCalls.back());
    };

    struct Case {
        int32_t slot;
        bool exists;
        std::string date;
        std::string comment;
        std::string dateLine;
        int32_t pictureWidth; // of the picture written, 0 for none
    };
    // Slots 4 and 5 have no .dat file, so their date line stays empty. The dates can come only
    // from the thumbnails, as those are the files given this time. Slot 6, with a comment and
    // state but no thumbnail, must look just like slot 7, which has no file at all.
    const Case cases[] = {
        {3, true, "2024/02/29 13:05:09", comment36, "date of state three", 80},
        {4, true, "2024/02/29 13:05:09", std::string(32, 'b') + "...", "", 80},
        {5, true, "2024/02/29 13:05:09", std::string(31, 'w') + "...", "", 40},
        {6, false, "----/--/-- --:--:--", "", "", 0},
        {7, false, "----/--/-- --:--:--", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const dialogs::SlotRow row = dialogs::readSlotRow(folder.string(), c.slot, dateLine);
        EXPECT_EQ(row.exists, c.exists);
        EXPECT_EQ(row.date.str(), c.date);
        EXPECT_EQ(row.comment.str(), c.comment);
        EXPECT_EQ(row.dateLine.str(), c.dateLine);
        if (c.pictureWidth == 0) {
            EXPECT_TRUE(row.thumbnail.empty());
            continue;
        }
        // The buffer has one size, 80 * 60 * 3 = 14400 bytes, even for the 40 x 30 picture. Fatal
        // on failure, because the reads below index into it.
        ASSERT_EQ(row.thumbnail.size(), 80u * 60u * 3u);
        // Rows run from the top without padding, three bytes a pixel in the order blue, green,
        // red. Pixel (17, 29) starts at (29 * 80 + 17) * 3 = 7011.
        auto at = [&](int x, int y) {
            const uint8_t* p = &row.thumbnail[(static_cast<size_t>(y) * 80 + x) * 3];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 200}));
        EXPECT_EQ(at(17, 29), (std::vector<int>{17, 29, 200}));
        const int last = c.pictureWidth - 1;
        EXPECT_EQ(at(last, 5), (std::vector<int>{last, 5, 200}));
        // Past a smaller picture the row is black.
        EXPECT_EQ(at(79, 59), c.pictureWidth == 80 ? (std::vector<int>{79, 59, 200}) : (std::vector<int>{0, 0, 0}));
    }
    // Only the save file that is there was read.
    EXPECT_EQ(dateLineCalls, (std::vector<std::string>{"state three"}));
}

// ---------------------------------------------------------------- the screen drawn

namespace {

// Takes a colour with red in the lowest byte: 0x999814 becomes red 0x14, green 0x98, blue 0x99.
// qRgb makes it opaque, as the pixels of the grabbed pictures are.
QRgb rgbOf(uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

struct Shown {
    QSize size;
    std::vector<QString> labels; // of the rows 300 to 304
    std::vector<bool> enabled;
    QImage picture;
};

// Copies what is to be checked out of the dialog, so the expectations can run after it has closed.
// A row that is not found gives an empty label and counts as disabled, which fails the comparison
// instead of crashing.
Shown look(QDialog& dialog) {
    Shown s;
    s.size = dialog.size();
    auto* engine = dynamic_cast<dialogs::EngineDialog*>(&dialog);
    for (int32_t id = 300; id <= 304; ++id) {
        QWidget* w = engine ? engine->control(id) : nullptr;
        s.labels.push_back(w ? w->accessibleName() : QString());
        s.enabled.push_back(w && w->isEnabled());
    }
    s.picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return s;
}

} // namespace

// Opened from the window thread with rows read from a save folder: laid out at its 96 DPI
// size times the screen's scale, drawn in its colours, the wheel and the scroll bar moving
// the rows. The pictures go to /tmp/saveload-save.png and /tmp/saveload-load.png.
TEST(SaveLoadScreen, OnTheWindowThreadLaidOutDrawnAndScrolled) {
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "test_dialogs";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::setAnsiCodePage(936);
    Scratch s;
    const std::filesystem::path folder = s.path() / "SAVE";
    std::filesystem::create_directories(folder);
    for (int slot : {13, 15}) {
        char n[16];
        std::snprintf(n, sizeof n, "save%02d", slot);
        writeBytes(folder / n, thumbnailPng(80, 60));
        std::snprintf(n, sizeof n, "comm%02d.txt", slot);
        writeBytes(folder / n, platform::fromUtf8("第" + std::to_string(slot) + "个存档的注释，比三十六个字节还要长的一段文字"));
        std::snprintf(n, sizeof n, "save%02d.dat", slot);
        writeBytes(folder / n, "x");
    }
    OCGame game;
    // 1.0 at 96 DPI; at 120 DPI it is 1.25, and a width of 476 becomes 595.
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0;
    auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };

    for (const bool saveMode : {true, false}) {
        SCOPED_TRACE(saveMode ? "save" : "load");
        dialogs::SaveLoadScreenJob job;
        job.saveMode = saveMode;
        // The first slot shown, so the saves in slots 13 and 15 land in the second and fourth
        // rows.
        job.lastHandSavedSlot = 12;
        job.row = [&](int32_t slot) {
            return dialogs::readSlotRow(folder.string(), slot,
                                        [](std::span<const uint8_t>) { return ScanString(platform::fromUtf8("一月一日")); });
        };
        Shown opened, focused, pressed, wheeled, wheeledBack, scrolled;
        bool focusedRow = false;
        // Not empty until the callback reaches the scroll bar step, where it is cleared to take
        // the message of a refused act.
        std::string error = "no dialog";
        // runSaveLoadScreen blocks until the dialog is closed, so the work on it is queued
        // beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            frame::OpenDialog* open = frame::openDialog();
            if (!dialog || !open)
                return;
            opened = look(*dialog);
            opened.picture.save(saveMode ? "/tmp/saveload-save.png" : "/tmp/saveload-load.png");
            // The row states: the fourth row focused, then held down.
            auto* fourth = qobject_cast<QAbstractButton*>(static_cast<dialogs::EngineDialog*>(dialog)->control(303));
            dialog->activateWindow();
            // Activation comes through the event loop, and a row gets keyboard focus only in the
            // active window. The wait is bounded: 100 turns of up to 10 ms, about a second.
            for (int i = 0; i < 100 && QApplication::activeWindow() != dialog; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            fourth->setFocus(Qt::TabFocusReason);
            focusedRow = fourth->hasFocus();
            focused = look(*dialog);
            // Shows the row as held down without emitting a click, so no slot is chosen and the
            // screen stays open for the steps below.
            fourth->setDown(true);
            pressed = look(*dialog);
            pressed.picture.save(saveMode ? "/tmp/saveload-save-pressed.png" : "/tmp/saveload-load-pressed.png");
            fourth->setDown(false);
            // One notch toward the player over the dialog shows the next slot at the top; one
            // away over the scroll bar goes back by one row, not by the bar's own steps.
            auto turn = [](QWidget* over, int delta) {
                const QPointF at(5, 5);
                QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                // Delivered before sendEvent returns, so the next look() already sees the moved
                // rows. A delta of 120 is one notch.
                QApplication::sendEvent(over, &wheel);
            };
            turn(dialog, -120);
            wheeled = look(*dialog);
            turn(static_cast<dialogs::EngineDialog*>(dialog)->control(299), 120);
            wheeledBack = look(*dialog);
            error.clear();
            if (!open->actOnControl(299, 0, error))
                return;
            scrolled = look(*dialog);
            // Closes the screen; without it runSaveLoadScreen below would not return.
            open->actOnControl(1, std::nullopt, error);
        });
        // Nothing was chosen, so the answer is -1 in load mode too.
        EXPECT_EQ(dialogs::runSaveLoadScreen(game, job), -1);
        EXPECT_EQ(error, "");

        EXPECT_EQ(opened.size, QSize(px(476), px(444)));
        // Labels count from 1 while slots count from 0: slot 12 is "No.13".
        EXPECT_EQ(opened.labels, (std::vector<QString>{"No.13", "No.14", "No.15", "No.16", "No.17"}));
        // Slots 13 and 15 exist (rows 1 and 3); the empty ones take a save only.
        EXPECT_EQ(opened.enabled, (std::vector<bool>{saveMode, true, saveMode, true, saveMode}));
        EXPECT_EQ(wheeled.labels, (std::vector<QString>{"No.14", "No.15", "No.16", "No.17", "No.18"}));
        EXPECT_EQ(wheeledBack.labels, opened.labels);
        EXPECT_EQ(scrolled.labels, (std::vector<QString>{"No.01", "No.02", "No.03", "No.04", "No.05"}));

        const QImage& p = opened.picture;
        ASSERT_FALSE(p.isNull());
        // The background, the header bar left of the heading, the white inside of the
        // fourth row (slot 15, never the focused one) right of its text, and its
        // thumbnail's first pixel (blue 0, green 0, red 200) at the edge offset 3.
        EXPECT_EQ(p.pixel(px(10), px(200)), rgbOf(0x666600));
        EXPECT_EQ(p.pixel(px(100), px(24)), rgbOf(0x999814));
        // Rows start at 44 and follow every 66 units, so the fourth, index 3, begins at 242 before
        // scaling.
        const int rowTop = px(44 + 66 * 3);
        EXPECT_EQ(p.pixel(px(30 + 390), rowTop + px(60)), qRgb(255, 255, 255));
        EXPECT_EQ(p.pixel(px(30 + 3), rowTop + px(3)), qRgb(200, 0, 0));
        // Focused: the grey-text colour behind; pressed: the button shadow, the thumbnail one
        // pixel up and left (edge offset 2).
        ASSERT_TRUE(focusedRow);
        const QPalette palette = QApplication::palette();
        // Qt's counterpart of the grey-text colour is the window text of the disabled group; the
        // button shadow below is its Dark role.
        EXPECT_EQ(focused.picture.pixel(px(30 + 390), rowTop + px(60)),
                  palette.color(QPalette::Disabled, QPalette::WindowText).rgb());
        EXPECT_EQ(pressed.picture.pixel(px(30 + 390), rowTop + px(60)), palette.color(QPalette::Active, QPalette::Dark).rgb());
        EXPECT_EQ(pressed.picture.pixel(px(30 + 2), rowTop + px(2)), qRgb(200, 0, 0));
        // The thumbnail's last pixel while pressed. At 96 DPI, 81 - 2 = 79 and 61 - 2 = 59, which
        // is blue 79, green 59, red 200; together with the first pixel it shows that the picture
        // moved as a whole.
        EXPECT_EQ(pressed.picture.pixel(px(30 + 81), rowTop + px(61)), qRgb(200, 59, 79));
    }
}
