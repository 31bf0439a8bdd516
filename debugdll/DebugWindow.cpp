/*
 * Shows the engine's reports in Qt widgets and sends the user's requests back. A timer calls
 * drain(), which takes the queued batch, applies it to m_state and uses the returned Changes to
 * refresh just the widgets concerned. Edits and jumps go the other way, through function pointers
 * in VnDebugEngine, with names, values and labels converted from UTF-8 to the state's code page.
 * An edit is not written to m_state here; the state changes when a later report is applied. The
 * widgets are touched directly, so all of this must run on the application's thread.
 */
#include "DebugWindow.h"

#include "TextCodec.h"

#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace debugger {

namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Doubles the backslash too, so a line break (shown as \n) stays distinct from a backslash
// followed by n in the text. tablesText() relies on this to keep tabs and line breaks out of its
// fields.
std::string escaped(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// Keeps the low 16 bits and pads to four digits: 26 gives "001a", 0xFFFF gives "ffff".
std::string hexCode(uint32_t code) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%04x", code & 0xFFFF);
    return hex;
}

// One line of a tag's text for the log: line breaks shown as the trace shows them.
QString oneLine(const std::string& utf8) { return text(escaped(utf8)); }

// These two arrays fix the row order of the scene tree after the background row. Their lengths
// must match DebugState::BustupSlots and GlassLayers, because showScene() and tablesText() compute
// row numbers from those constants.
const char* const kBustupNames[] = {"立绘 0", "立绘 1", "立绘 2", "立绘 3", "立绘 4"};
const char* const kGlassNames[] = {"玻璃层 1", "玻璃层 2", "玻璃层 3"};

} // namespace

// The tag log over DebugState::tags(), rows appended and dropped as the state changes.
class TagModel : public QAbstractTableModel {
public:
    explicit TagModel(const DebugState& state) : m_state(state) {}
    // Reports m_rows, the count already announced to the view, not the state's current size;
    // update() brings the two together. A valid parent has no children, as the table is flat.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows);
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        // Expects a valid index: the row is used directly as a position in the state's log,
        // without a range check.
        const TagRow& row = m_state.tags()[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return QString::number(row.number);
        case 1: return text(hexCode(row.code));
        // Code 0xFFFF marks a row of plain text, which gets a fixed label instead of a tag name.
        case 2: return row.code == 0xFFFF ? QString::fromUtf8("（文本）") : text(tagName(row.text));
        // The cell shows the text escaped on one line, while the tooltip gives it raw with its
        // real line breaks. tablesText() also depends on the raw form.
        case 3: return role == Qt::ToolTipRole ? text(row.text) : oneLine(row.text);
        default: return text(row.title);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"#", "代码", "标签", "内容", "脚本"};
        return QString::fromUtf8(names[section]);
    }
    // The state dropped `dropped` rows at the front and added `added` at the end.
    void update(size_t dropped, size_t added) {
        if (dropped > 0) {
            // A batch can drop more rows than the view ever knew, when some were added and dropped
            // within it. With 100 known rows and 150 dropped, only 100 are removed here.
            const size_t gone = std::min(dropped, m_rows);
            if (gone > 0) {
                beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
                m_rows -= gone;
                endRemoveRows();
            }
        }
        // The insertion is worked out from the state's size after the removal: 100 known rows, 10
        // dropped and a new size of 95 leave 90, so rows 90 to 94 are inserted.
        const size_t now = m_state.tags().size();
        if (now > m_rows) {
            beginInsertRows({}, static_cast<int>(m_rows), static_cast<int>(now) - 1);
            m_rows = now;
            endInsertRows();
        }
        (void)added;
    }

private:
    const DebugState& m_state;
    size_t m_rows = 0;
};

// Queue and engine are kept by reference and pointer, so both must outlive the window. Without an
// engine the code page falls back to 936, and edits and jumps do nothing.
DebugWindow::DebugWindow(ReportQueue& queue, const VnDebugEngine* engine)
    : m_queue(queue), m_engine(engine), m_state(engine ? engine->codePage : 936) {
    setWindowTitle(QString::fromUtf8("调试器"));
    setObjectName("debugWindow");
    setAcceptDrops(true);
    resize(900, 560);

    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(QString::fromUtf8("脚本：（尚未载入）"), this);
    m_title->setObjectName("title");
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    // The pages have no parent yet; addTab() below hands them to the tab widget, which then owns
    // them.
    auto* tagsPage = new QWidget;
    auto* varsPage = new QWidget;
    auto* scenePage = new QWidget;
    auto* jumpPage = new QWidget;
    buildTagsPage(tagsPage);
    buildVariablesPage(varsPage);
    buildScenePage(scenePage);
    buildJumpPage(jumpPage);
    tabs->addTab(tagsPage, QString::fromUtf8("标签记录"));
    tabs->addTab(varsPage, QString::fromUtf8("变量"));
    tabs->addTab(scenePage, QString::fromUtf8("场景"));
    tabs->addTab(jumpPage, QString::fromUtf8("跳转"));
    layout->addWidget(tabs, 1);

    m_status = new QLabel(this);
    m_status->setObjectName("status");
    layout->addWidget(m_status);

    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { drain(); });
    m_timer->start();
    // Shows what was queued before the window existed without waiting for the first tick. It has
    // to come last, since drain() uses the widgets built above.
    drain();
}

// Defined here because the unique_ptr needs the complete TagModel to delete it, and the header
// only declares that class.
DebugWindow::~DebugWindow() = default;

void DebugWindow::buildTagsPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // The model refers to m_state, which is declared earlier in the class and so is destroyed
    // after it. The view does not take ownership of the model; m_tagModel does.
    m_tagModel = std::make_unique<TagModel>(m_state);
    m_tags = new QTableView(page);
    m_tags->setObjectName("tags");
    m_tags->setModel(m_tagModel.get());
    m_tags->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tags->verticalHeader()->hide();
    m_tags->verticalHeader()->setDefaultSectionSize(m_tags->fontMetrics().height() + 4);
    // The text column takes the spare width instead of the last one, so the script column keeps
    // its set size.
    m_tags->horizontalHeader()->setStretchLastSection(false);
    m_tags->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_tags->setColumnWidth(0, 60);
    m_tags->setColumnWidth(1, 60);
    m_tags->setColumnWidth(2, 90);
    m_tags->setColumnWidth(4, 180);
    m_tags->setWordWrap(false);
    layout->addWidget(m_tags);
}

void DebugWindow::buildVariablesPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    m_filter = new QLineEdit(page);
    m_filter->setObjectName("filter");
    m_filter->setPlaceholderText(QString::fromUtf8("筛选：变量名或值中包含的文字"));
    m_filter->setClearButtonEnabled(true);
    QObject::connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    layout->addWidget(m_filter);
    m_variables = new QTableWidget(0, 3, page);
    m_variables->setObjectName("variables");
    m_variables->setHorizontalHeaderLabels(
        {QString::fromUtf8("变量"), QString::fromUtf8("值（双击修改）"), QString::fromUtf8("范围")});
    m_variables->verticalHeader()->hide();
    m_variables->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_variables->setColumnWidth(0, 200);
    m_variables->setColumnWidth(2, 70);
    // cellChanged fires for changes made by code as well as by the user; variableEdited() tells
    // them apart by m_filling.
    QObject::connect(m_variables, &QTableWidget::cellChanged, this,
                     [this](int row, int column) { variableEdited(row, column); });
    layout->addWidget(m_variables);
}

void DebugWindow::buildScenePage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    m_scene = new QTreeWidget(page);
    m_scene->setObjectName("scene");
    m_scene->setColumnCount(2);
    m_scene->setHeaderLabels({QString::fromUtf8("图层"), QString::fromUtf8("图片")});
    m_scene->setRootIsDecorated(false);
    m_scene->setColumnWidth(0, 140);
    // Constructing an item with the tree as parent appends it, so the order here sets the row
    // numbers: background 0, bustups 1 to 5, glass layers 6 to 8.
    new QTreeWidgetItem(m_scene, {QString::fromUtf8("背景"), QString()});
    for (const char* name : kBustupNames)
        new QTreeWidgetItem(m_scene, {QString::fromUtf8(name), QString()});
    for (const char* name : kGlassNames)
        new QTreeWidgetItem(m_scene, {QString::fromUtf8(name), QString()});
    layout->addWidget(m_scene);
}

void DebugWindow::buildJumpPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QString::fromUtf8("脚本文件："), page));
    m_jumpFile = new QLineEdit(page);
    m_jumpFile->setObjectName("jumpFile");
    fileRow->addWidget(m_jumpFile, 1);
    auto* choose = new QPushButton(QString::fromUtf8("选择…"), page);
    QObject::connect(choose, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString::fromUtf8("选择脚本文件"), m_jumpFile->text(),
                                                          QString::fromUtf8("脚本 (*.txt);;所有文件 (*)"));
        // A cancelled dialog returns an empty string, and the path already in the field is kept.
        // Choosing a file only fills the field; the jump waits for its button.
        if (!file.isEmpty())
            m_jumpFile->setText(file);
    });
    fileRow->addWidget(choose);
    layout->addLayout(fileRow);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(new QLabel(QString::fromUtf8("标记（可空）："), page));
    m_jumpLabel = new QLineEdit(page);
    m_jumpLabel->setObjectName("jumpLabel");
    m_jumpLabel->setPlaceholderText(QString::fromUtf8("MARKER 的 name，空则从文件开头"));
    labelRow->addWidget(m_jumpLabel, 1);
    auto* go = new QPushButton(QString::fromUtf8("跳转"), page);
    go->setObjectName("jump");
    QObject::connect(go, &QPushButton::clicked, this, [this] { jump(); });
    labelRow->addWidget(go);
    layout->addLayout(labelRow);
    auto* hint = new QLabel(QString::fromUtf8("也可以把脚本文件拖到此窗口或游戏窗口上：场景清空，从该文件重新执行。"), page);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch(1);
}

void DebugWindow::drain() {
    const std::deque<Report> reports = m_queue.take();
    if (reports.empty())
        return;
    // The state is updated first, and the refreshes below read their contents from it; Changes
    // only says what to refresh.
    const DebugState::Changes changes = m_state.apply(reports);
    if (changes.tagsAdded || changes.tagsDropped) {
        QScrollBar* bar = m_tags->verticalScrollBar();
        // Must be read before the update, as new rows raise the maximum. The log follows new tags
        // only if the user was within two steps of the end: with a maximum of 100, a value of 98
        // follows and 97 stays put.
        const bool atEnd = bar->value() >= bar->maximum() - 2;
        m_tagModel->update(changes.tagsDropped, changes.tagsAdded);
        if (atEnd)
            m_tags->scrollToBottom();
    }
    showVariables(changes);
    if (changes.scene)
        showScene();
    if (changes.title || changes.ended) {
        const QString where = m_state.title().empty() ? QString::fromUtf8("（尚未载入）") : text(m_state.title());
        m_title->setText(QString::fromUtf8("脚本：") + where +
                         (m_state.gameEnded() ? QString::fromUtf8("　（脚本已结束）") : QString()));
        setWindowTitle(QString::fromUtf8("调试器 — ") + where);
    }
    // Uses the number of the last row, not the row count, because rows dropped at the front make
    // the count smaller.
    m_status->setText(QString::fromUtf8("已执行标签 %1 · 变量 %2")
                          .arg(m_state.tags().empty() ? 0 : m_state.tags().back().number)
                          .arg(m_state.variables().size()));
}

void DebugWindow::showVariables(const DebugState::Changes& changes) {
    if (!changes.variablesRebuilt && changes.variables.empty())
        return;
    // Setting items and texts below emits cellChanged; without this flag each refresh would be
    // sent back to the engine as an edit.
    m_filling = true;
    const auto& vars = m_state.variables();
    // Table row i always stands for vars[i], so sorting the table would break the updates by
    // index. Only the value cell stays editable; setItem() deletes the item it replaces.
    auto fill = [this, &vars](size_t i) {
        const VariableRow& v = vars[i];
        const int row = static_cast<int>(i);
        auto* name = new QTableWidgetItem(text(v.name));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        auto* scope = new QTableWidgetItem(QString::fromUtf8(v.global ? "全局" : "工作"));
        scope->setFlags(scope->flags() & ~Qt::ItemIsEditable);
        m_variables->setItem(row, 0, name);
        m_variables->setItem(row, 1, new QTableWidgetItem(text(v.value)));
        m_variables->setItem(row, 2, scope);
    };
    // A rebuild may shrink the table and rewrites every row. Otherwise the table only grows, and
    // just the reported indices are touched.
    if (changes.variablesRebuilt) {
        m_variables->setRowCount(static_cast<int>(vars.size()));
        for (size_t i = 0; i < vars.size(); ++i)
            fill(i);
    } else {
        if (m_variables->rowCount() < static_cast<int>(vars.size()))
            m_variables->setRowCount(static_cast<int>(vars.size()));
        for (size_t i : changes.variables) {
            // A row that has its items gets only a new value text; a row just added has none yet
            // and is filled whole.
            if (QTableWidgetItem* value = m_variables->item(static_cast<int>(i), 1))
                value->setText(text(vars[i].value));
            else
                fill(i);
        }
    }
    m_filling = false;
    // Run after every change, since a new value can start or stop matching the filter.
    applyFilter();
}

void DebugWindow::showScene() {
    m_scene->topLevelItem(0)->setText(1, text(m_state.background()));
    for (size_t i = 0; i < DebugState::BustupSlots; ++i)
        m_scene->topLevelItem(static_cast<int>(1 + i))->setText(1, text(m_state.bustups()[i]));
    // Glass rows follow the background and all bustups: with five bustup slots, layer index 0 is
    // row 1 + 5 + 0 = 6.
    for (size_t i = 0; i < DebugState::GlassLayers; ++i)
        m_scene->topLevelItem(static_cast<int>(1 + DebugState::BustupSlots + i))->setText(1, text(m_state.glass()[i]));
}

// Hides rows instead of removing them, so row numbers still match the state's variables. An empty
// filter shows everything; otherwise a match in name or value is enough, ignoring case.
void DebugWindow::applyFilter() {
    const QString filter = m_filter->text();
    for (int row = 0; row < m_variables->rowCount(); ++row) {
        const QTableWidgetItem* name = m_variables->item(row, 0);
        const QTableWidgetItem* value = m_variables->item(row, 1);
        const bool shown = filter.isEmpty() || (name && name->text().contains(filter, Qt::CaseInsensitive)) ||
                           (value && value->text().contains(filter, Qt::CaseInsensitive));
        m_variables->setRowHidden(row, !shown);
    }
}

void DebugWindow::variableEdited(int row, int column) {
    // requestVariable can be null even with an engine: attachDebugEngine() zeroes its copy and
    // fills only as many bytes as the engine's struct has.
    if (m_filling || column != 1 || !m_engine || !m_engine->requestVariable)
        return;
    const QTableWidgetItem* name = m_variables->item(row, 0);
    const QTableWidgetItem* value = m_variables->item(row, 1);
    if (!name || !value)
        return;
    const int codePage = m_state.codePage();
    // Both strings are locals, so the pointers passed to the engine hold only during the call.
    const std::string n = fromUtf8(name->text().toStdString(), codePage);
    const std::string v = fromUtf8(value->text().toStdString(), codePage);
    // The table shows the engine's answer (setDebugReg) once the script has stored it.
    m_engine->requestVariable(m_engine->game, n.c_str(), v.c_str());
}

void DebugWindow::jump() {
    const QString file = m_jumpFile->text().trimmed();
    if (file.isEmpty() || !m_engine || !m_engine->requestJump)
        return;
    const std::string label = fromUtf8(m_jumpLabel->text().trimmed().toStdString(), m_state.codePage());
    // A relative path is resolved against the process's working directory. The path goes out as
    // UTF-8, unlike the label, which is in the engine's code page; an empty label is passed as "".
    m_engine->requestJump(m_engine->game, QFileInfo(file).absoluteFilePath().toStdString().c_str(), label.c_str());
}

void DebugWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only if the drag was accepted on entry. Any URL passes here; dropEvent()
    // checks that it is a local file.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DebugWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    // Only the first file counts. jump() reads both fields, so a label already typed applies to
    // the dropped file too.
    m_jumpFile->setText(urls.front().toLocalFile());
    event->acceptProposedAction();
    jump();
}

// Variables and scene are read back from the widgets, so the result reflects the last drain();
// reports still queued are not included. Rows hidden by the filter are written as well.
std::string DebugWindow::tablesText() const {
    std::string out;
    auto line = [&out](std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& f : fields) {
            if (!first)
                out += '\t';
            out += escaped(f);
            first = false;
        }
        out += '\n';
    };
    line({"title", m_state.title()});
    const int rows = m_tagModel->rowCount({});
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> f;
        for (int c = 0; c < 5; ++c) {
            const QModelIndex at = m_tagModel->index(r, c);
            // The content column is taken raw through the tooltip role because line() escapes it;
            // the display text is already escaped, and its backslashes would be doubled.
            f.push_back((c == 3 ? m_tagModel->data(at, Qt::ToolTipRole) : m_tagModel->data(at, Qt::DisplayRole))
                            .toString()
                            .toStdString());
        }
        line({"tag", f[0], f[1], f[2], f[3], f[4]});
    }
    for (int r = 0; r < m_variables->rowCount(); ++r) {
        auto cell = [this, r](int c) {
            const QTableWidgetItem* item = m_variables->item(r, c);
            // A missing cell gives an empty field, so the line keeps its number of fields.
            return item ? item->text().toStdString() : std::string();
        };
        // Compares with the label showVariables() writes, so the two must change together;
        // anything else counts as "work".
        line({"var", cell(0), cell(1), cell(2) == "全局" ? "global" : "work"});
    }
    line({"bg", m_scene->topLevelItem(0)->text(1).toStdString()});
    for (size_t i = 0; i < DebugState::BustupSlots; ++i)
        line({"bustup", std::to_string(i), m_scene->topLevelItem(static_cast<int>(1 + i))->text(1).toStdString()});
    // Glass layers are numbered from 1 as in their labels, bustup slots from 0.
    for (size_t i = 0; i < DebugState::GlassLayers; ++i)
        line({"glass", std::to_string(i + 1),
              m_scene->topLevelItem(static_cast<int>(1 + DebugState::BustupSlots + i))->text(1).toStdString()});
    return out;
}

} // namespace debugger
