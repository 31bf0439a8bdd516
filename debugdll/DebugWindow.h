#pragma once
// The debugger's window: the script position, the executed tags as a log (number, code,
// tag, text, script), the variables in a table that can be filtered and edited (an edit
// asks the engine to set the variable), the current scene, and a jump to a script file and
// label (chosen, typed or dropped onto the window). Reports are taken from the queue by a
// timer on the window thread.
#include "DebugState.h"
#include "ReportQueue.h"
#include "vn/Debugger.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace debugger {

class TagModel;

class DebugWindow : public QWidget {
public:
    DebugWindow(ReportQueue& queue, const VnDebugEngine* engine);
    ~DebugWindow() override;

    // Takes what the queue holds into the tables now (the timer does it every 50 ms).
    void drain();
    // The tables as the window shows them, one line each, fields separated by tabs:
    // "title", "tag NUMBER CODE NAME TEXT SCRIPT", "var NAME VALUE global|work",
    // "bg", "bustup SLOT", "glass N". Texts escaped as the engine's trace escapes them.
    std::string tablesText() const;
    const DebugState& state() const { return m_state; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildTagsPage(QWidget* page);
    void buildVariablesPage(QWidget* page);
    void buildScenePage(QWidget* page);
    void buildJumpPage(QWidget* page);
    void showVariables(const DebugState::Changes& changes);
    void showScene();
    void applyFilter();
    void variableEdited(int row, int column);
    void jump();

    ReportQueue& m_queue;
    const VnDebugEngine* m_engine;
    DebugState m_state;
    bool m_filling = false; // the table is being filled, not edited

    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<TagModel> m_tagModel;
    QTableView* m_tags = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_variables = nullptr;
    QTreeWidget* m_scene = nullptr;
    QLineEdit* m_jumpFile = nullptr;
    QLineEdit* m_jumpLabel = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace debugger
