// The debugger window offscreen: reports taken from the queue fill the log and the tables,
// an edited value is the variable request in the game's code page (the table changes only
// when the engine answers), the filter hides what does not match, and the jump hands the
// engine the file's absolute path and the label.
#include "DebugWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using debugger::ReportKind;

namespace {

// The engine callbacks are plain function pointers and cannot capture the fixture, so they record
// into these globals, which SetUp empties before each test.
std::vector<std::pair<std::string, std::string>> g_requests;
std::vector<std::pair<std::string, std::string>> g_jumps;
// Only its address matters: it serves as the game handle, and both callbacks check that it comes
// back unchanged.
int g_game = 0;

void requestVariable(void* game, const char* name, const char* value) {
    EXPECT_EQ(game, &g_game);
    g_requests.emplace_back(name, value);
}
void requestJump(void* game, const char* path, const char* label) {
    EXPECT_EQ(game, &g_game);
    g_jumps.emplace_back(path, label);
}

class DebugWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are statics that outlast this function.
        static int argc = 1;
        static char name[] = "test_debugdll";
        static char* argv[] = {name, nullptr};
        // Widgets need a QApplication, and a process may hold only one at a time, so the whole
        // suite shares it.
        s_app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    static inline QApplication* s_app = nullptr;
    void SetUp() override {
        g_requests.clear();
        g_jumps.clear();
        engine.size = sizeof engine;
        engine.version = VN_DEBUG_ENGINE_VERSION;
        engine.game = &g_game;
        engine.codePage = 936;
        engine.requestVariable = &requestVariable;
        engine.requestJump = &requestJump;
    }
    QTableWidget* variables(debugger::DebugWindow& w) { return w.findChild<QTableWidget*>("variables"); }

    // Members rather than locals: the window under test is given the queue and the engine's
    // address and is destroyed first, when the test body ends.
    debugger::ReportQueue queue;
    VnDebugEngine engine{};
};

TEST_F(DebugWindowTest, AnEditIsTheVariableRequestAndTheTableWaitsForTheAnswer) {
    debugger::DebugWindow w(queue, &engine);
    queue.push({ReportKind::Reg, 0, "\xD0\xD5", "Ibiku", {}}); // 姓
    queue.push({ReportKind::Reg, 1, "cleared", "1", {}});
    w.drain();
    QTableWidget* table = variables(w);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "姓");
    EXPECT_EQ(table->item(1, 2)->text().toStdString(), "全局");
    EXPECT_TRUE(g_requests.empty()); // filling the table is no edit

    // Setting an item's text raises the table's change signals as a typed edit would, so no cell
    // editor has to be opened.
    table->item(0, 1)->setText(QString::fromUtf8("田中"));
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].first, "\xD0\xD5");
    EXPECT_EQ(g_requests[0].second, "\xCC\xEF\xD6\xD0"); // 田中 in code page 936
    // The names cannot be edited.
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);

    // The engine's answer is what the table shows.
    queue.push({ReportKind::Reg, 0, "\xD0\xD5", "\xCC\xEF\xD6\xD0", {}});
    // This drain rewrites the value cell from code; the request count staying at 1 shows that the
    // answer is not sent back as another edit.
    w.drain();
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), "田中");
    EXPECT_EQ(g_requests.size(), 1u);
}

TEST_F(DebugWindowTest, TheFilterHidesVariablesThatDoNotMatch) {
    debugger::DebugWindow w(queue, &engine);
    for (const char* name : {"hero", "heroine", "stars", "umbrella"})
        queue.push({ReportKind::Reg, 0, name, std::string(name) == "stars" ? "hero's" : "0", {}});
    w.drain();
    QTableWidget* table = variables(w);
    // hero and heroine match by name whatever the case, stars through its value hero's, and
    // umbrella with value 0 by neither, so only row 3 is hidden.
    w.findChild<QLineEdit*>("filter")->setText("HERO");
    std::vector<bool> hidden;
    for (int r = 0; r < table->rowCount(); ++r)
        hidden.push_back(table->isRowHidden(r));
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, false, true})); // "stars" matches by its value
    // A variable arriving while filtered is filtered too.
    queue.push({ReportKind::Reg, 0, "count", "1", {}});
    w.drain();
    EXPECT_TRUE(table->isRowHidden(4));
    w.findChild<QLineEdit*>("filter")->clear();
    EXPECT_FALSE(table->isRowHidden(3));
}

TEST_F(DebugWindowTest, ABurstOfTagsFillsTheLogAndTheTablesText) {
    debugger::DebugWindow w(queue, &engine);
    queue.push({ReportKind::Title, 0, "script\\start.txt", {}, {}});
    for (int i = 0; i < 10000; ++i)
        queue.push({ReportKind::Code, 0x4000, "<CALC work=\"n\" operator=\"n+1\">", {}, {}});
    queue.push({ReportKind::Code, 0, "\r\n--load--\r\n", {}, {}});
    queue.push({ReportKind::Bustup, 1, "girl", {}, {}});
    w.drain();
    // The 10000 CALC tags and the load marker make 10001 rows; the title and the bustup add none.
    EXPECT_EQ(w.findChild<QTableView*>("tags")->model()->rowCount(), 10001);
    const std::string tables = w.tablesText();
    EXPECT_NE(tables.find("title\tscript\\\\start.txt\n"), std::string::npos);
    // Fields are parted by tabs: running number, code as four hex digits, tag name, text and the
    // title in force, whose backslash is doubled.
    EXPECT_NE(tables.find("tag\t10000\t4000\tCALC\t<CALC work=\"n\" operator=\"n+1\">\tscript\\\\start.txt\n"),
              std::string::npos);
    // Text that is no tag leaves the name field empty, and its line breaks are written as escapes
    // so the record stays on one line.
    EXPECT_NE(tables.find("tag\t10001\t0000\t\t\\r\\n--load--\\r\\n\tscript\\\\start.txt\n"), std::string::npos);
    EXPECT_NE(tables.find("bustup\t1\tgirl\n"), std::string::npos);
    EXPECT_EQ(w.findChild<QTreeWidget*>("scene")->topLevelItem(2)->text(1).toStdString(), "girl");
}

TEST_F(DebugWindowTest, TheJumpHandsTheEngineTheAbsolutePathAndTheLabel) {
    debugger::DebugWindow w(queue, &engine);
    w.findChild<QLineEdit*>("jumpFile")->setText("script/second.txt");
    w.findChild<QLineEdit*>("jumpLabel")->setText(QString::fromUtf8(" 姓 "));
    w.findChild<QPushButton*>("jump")->click();
    ASSERT_EQ(g_jumps.size(), 1u);
    // The file was given as a relative name, so the expected path starts at the current directory;
    // the blanks around the label are gone from the expected bytes.
    EXPECT_EQ(g_jumps[0].first, QDir::currentPath().toStdString() + "/script/second.txt");
    EXPECT_EQ(g_jumps[0].second, "\xD0\xD5");
    // No file, no jump.
    w.findChild<QLineEdit*>("jumpFile")->clear();
    w.findChild<QPushButton*>("jump")->click();
    EXPECT_EQ(g_jumps.size(), 1u);
}

} // namespace
