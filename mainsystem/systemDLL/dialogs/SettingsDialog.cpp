/*
 * Builds the settings dialog and moves values between its controls and the player settings, the
 * game object and the sound subsystem. runSettingsDialog pauses the presentation, runs the dialog
 * and compares two picture settings before and after. Inside the dialog a tab change first stores
 * the page being left, then deletes it and builds the next one from the settings as they stand.
 * Controls are found again by their numeric id, so code that reads a page must run while that page
 * exists. Signal handlers are connected after the initial values are set, because Qt emits the
 * same signals for changes made by code.
 */
#include "dialogs/SettingsDialog.h"

#include "automation/OpenDialog.h"
#include "automation/PlayerWait.h"
#include "base/Report.h"
#include "dialogs/EngineDialog.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "frame/SystemReport.h"
#include "platform/AudioDevice.h"
#include "platform/CodePage.h"
#include "platform/Window.h"
#include "resource/ResourceStream.h"
#include "sound/SoundSettings.h"
#include "sound/SoundState.h"
#include "text/TextState.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace dialogs {

namespace {

// Pixels at 96 DPI.
constexpr int kClientWidth = 440, kClientHeight = 462;
constexpr int kTabsX = 8, kTabsY = 8, kTabsWidth = 424, kTabsHeight = 24;
// The page must fit inside the frame drawn round it: the frame spans y 31 to 417 and the page 44
// to 410, which leaves the close button free at 426.
constexpr int kPageX = 16, kPageY = 44, kPageWidth = 408, kPageHeight = 366;
constexpr int kCloseX = 332, kCloseY = 426, kCloseWidth = 100, kCloseHeight = 26;
constexpr int kLine = 22;
constexpr int kTop = 26; // the first line inside a group box, below its title
// Fifteen boxes are five rows of three, with ids 1051 to 1065. The last row ends at 188 + 26 + 4 *
// 28 + 22 = 348, inside the group box that ends at 362.
constexpr int kMaxVoiceBoxes = 15;
constexpr int kFirstVoiceBox = 1051;
constexpr uint32_t kLinkColour = 0x00FF0000; // 0x00BBGGRR: blue

// Must keep the order and length of SettingsPages, because a tab's index selects the page there.
const char* const kTabTitles[] = {"基本设定", "文本设定", "音频设定", "版本信息", "快捷键一览"};

struct ShortcutKey {
    const char* action;
    const char* key;
};
// Display text for makeKeysPage only; changing an entry here changes no key binding.
const ShortcutKey kShortcutKeys[] = {
    {"播放文本", "Enter"},         {"自动播放文本", "Ctrl+A"},       {"跳过文本", "Ctrl+N or Shift按着不放"},
    {"消去文本", "Space"},         {"打开设定画面", "Ctrl+T"},       {"打开读取画面", "Ctrl+L"},
    {"打开存储画面", "Ctrl+S"},    {"显示回想", "Ctrl+M"},           {"回到选项处", "Ctrl+B"},
    {"切换显示模式", "Ctrl+F"},
};
const char* const kShortcutNotes[] = {
    "※跳过文本时，与Shift相比Ctrl+N要更快。",
    "※Shift连按5回出现的固定键盘提示，单击「关掉快捷键」将不在显示。",
    "※自动文本播放可通过单击鼠标右键解除。",
};

QString utf8(const char* s) { return QString::fromUtf8(s); }
// For bytes that come from the game, which need converting from the engine's encoding first; utf8
// above is for this source's own literals.
QString engineText(std::string_view bytes) { return QString::fromStdString(platform::toUtf8(bytes)); }
// Red sits in the low byte, so 0x00FF0000 gives red 0, green 0, blue 255. bgrOf is the inverse and
// leaves the top byte 0.
QColor colourOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
uint32_t bgrOf(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// A check box's state into a value: a value the box already shows stays as it was read.
void take(SettingValue<uint32_t>& value, bool checked) {
    // Only the truth of the two is compared: a stored 2 with the box checked stays 2, and becomes
    // 0 once the box is unchecked.
    if ((value != 0) != checked)
        value = checked ? 1u : 0u;
}

// The link of page 114: its text right-aligned in blue on the button face, underlined,
// with the hand cursor; a click opens the address.
class LinkButton : public QAbstractButton {
public:
    explicit LinkButton(const QString& text) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Without focus the link takes no part in the Tab order, so it answers to the mouse alone.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setFont(font());
        p.setPen(colourOf(kLinkColour));
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// The system colour chooser as the automation reaches it: 706 to 708 take the red, green
// and blue values, 1 is OK and 2 Cancel.
class ColourChooser : public frame::OpenDialog {
public:
    explicit ColourChooser(QColorDialog& dialog) : m_dialog(dialog) {}
    // Unregisters here as well, so that the registration cannot outlive the object when
    // chooseColour is left early, for instance by an exception.
    ~ColourChooser() override { frame::unregisterOpenDialog(this); }

    int32_t dialogId() const override { return ColourChooserId; }
    bool hasControl(int32_t id) const override {
        // The range test relies on the red, green and blue ids being consecutive.
        return id == IdOk || id == IdCancel || (id >= ColourRedId && id <= ColourBlueId);
    }
    // Returns false with the reason in error when the request does not fit, and then leaves the
    // chooser untouched. Buttons refuse a value, while the colour controls require one.
    bool actOnControl(int32_t id, std::optional<int64_t> value, std::string& error) override {
        if (id == IdOk || id == IdCancel) {
            if (value) {
                error = "the button " + std::to_string(id) + " takes no VALUE";
                return false;
            }
            // Ended at once: the chooser is gone before the automation's next act arrives.
            if (id == IdOk)
                m_dialog.accept();
            else
                m_dialog.reject();
            return true;
        }
        if (id < ColourRedId || id > ColourBlueId) {
            error = "the dialog " + std::to_string(ColourChooserId) + " has no control " + std::to_string(id);
            return false;
        }
        // Checked on the 64-bit value before it is narrowed to int below, so a huge number cannot
        // wrap into the valid range.
        if (!value || *value < 0 || *value > 255) {
            error = "the control " + std::to_string(id) + " takes a VALUE from 0 to 255";
            return false;
        }
        // Starts from the colour as it is now and replaces one component, so successive calls add
        // up: blue (0, 0, 255) with 706 set to 255 becomes (255, 0, 255).
        QColor c = m_dialog.currentColor();
        const int v = static_cast<int>(*value);
        if (id == ColourRedId)
            c.setRed(v);
        else if (id == ColourGreenId)
            c.setGreen(v);
        else
            c.setBlue(v);
        m_dialog.setCurrentColor(c);
        return true;
    }
    bool typeText(std::string_view, std::string& error) override {
        error = "the colour chooser takes its values through the controls 706 to 708";
        return false;
    }
    // Keys other than Return and Escape are ignored without an error.
    void pressKey(uint32_t virtualKey) override {
        if (virtualKey == platform::vk::Return)
            m_dialog.accept();
        else if (virtualKey == platform::vk::Escape)
            m_dialog.reject();
    }

private:
    // Not owned. The dialog must outlive this object, which chooseColour ensures by declaring the
    // chooser first.
    QColorDialog& m_dialog;
};

class SettingsDialog : public EngineDialog {
public:
    SettingsDialog(OCGame& game, QWidget* owner) : EngineDialog(SettingsDialogId, "设定", owner), m_game(game) {
        setClientSize(kClientWidth, kClientHeight);
        m_voices = sound::voiceClasses(game);
        m_termList = text::textState(game).termList;
        m_debugger = callHook(game.hooks.dialogs.debuggerLoaded, false);

        m_tabs = new QTabBar;
        m_tabs->setDrawBase(false);
        m_tabs->setExpanding(false);
        for (const char* title : kTabTitles)
            m_tabs->addTab(utf8(title));
        addControl(SettingsTabsId, m_tabs, kTabsX, kTabsY, kTabsWidth, kTabsHeight);
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        // Starts one pixel above the tab bar's lower edge (8 + 24 - 1 = 31) so that the two join;
        // lower() then puts the frame behind the other controls.
        frame->setGeometry(scaled(kTabsX, kTabsY + kTabsHeight - 1, kTabsWidth, kCloseY - 8 - kTabsY - kTabsHeight));
        frame->lower();

        auto* close = new QPushButton(utf8("关闭(&C)"));
        // Enter presses this button. The other push buttons turn autoDefault off so that they do
        // not take Enter over when they have the focus.
        close->setDefault(true);
        addControl(IdCancel, close, kCloseX, kCloseY, kCloseWidth, kCloseHeight);
        QObject::connect(close, &QPushButton::clicked, this, [this] { done(IdCancel); });

        // Opened by hand and before the connection below: adding the first tab has already made it
        // current, so no change signal will come for it, and a signal caught earlier would have
        // built the page twice.
        openPage(0);
        QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { switchTo(index); });
    }

    // Every way out stores the page on screen first: the close button, Enter, Escape, the
    // window's close, and the font chooser's cancel.
    void done(int code) override {
        // The flag is set before storing, so a repeated or nested call to done ends the dialog
        // without saving the page a second time.
        if (!m_closing) {
            m_closing = true;
            storePage();
        }
        EngineDialog::done(code);
    }

private:
    // ---------------------------------------------------------------- making controls

    QCheckBox* check(int32_t id, const char* text, int x, int y, int width = 380, int height = 20) {
        auto* box = new QCheckBox(utf8(text));
        addControl(id, box, m_page, x, y, width, height);
        return box;
    }
    QLabel* label(int32_t id, const QString& text, int x, int y, int width, int height = 20) {
        auto* l = new QLabel(text);
        // Id 0 marks a text that no code looks up. Many labels share it, so they are parented and
        // placed directly instead of being entered under an id.
        if (id != 0)
            addControl(id, l, m_page, x, y, width, height);
        else {
            l->setParent(m_page);
            l->setGeometry(scaled(x, y, width, height));
        }
        return l;
    }
    QGroupBox* group(int32_t id, const char* title, int x, int y, int width, int height) {
        auto* g = new QGroupBox(utf8(title));
        // As with label, id 0 is for a box that is never looked up. The controls drawn inside a
        // group are children of the page, not of the box, so their coordinates are the page's.
        if (id != 0)
            addControl(id, g, m_page, x, y, width, height);
        else {
            g->setParent(m_page);
            g->setGeometry(scaled(x, y, width, height));
        }
        return g;
    }
    // Callers must connect onMove after this returns. The setValue below would otherwise report
    // the clamped position and overwrite the stored value: a TimeOut of 300 shows at 200 but stays
    // 300. Ticks stand 10 apart for ranges up to 100 or 200 and 1 apart for the range up to 20.
    QSlider* slider(int32_t id, int minimum, int maximum, int position, int x, int y, int width) {
        auto* s = new QSlider(Qt::Horizontal);
        s->setRange(minimum, maximum);
        s->setSingleStep(1);
        s->setPageStep(10);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(maximum > 50 ? 10 : 1);
        // A value out of range shows at the nearest end; what is stored stays as read until
        // the slider moves.
        s->setValue(std::clamp(position, minimum, maximum));
        addControl(id, s, m_page, x, y, width, 24);
        return s;
    }
    template <class Widget>
    Widget* widget(int32_t id) const {
        // Null when there is no such control or it is of another type.
        return qobject_cast<Widget*>(control(id));
    }
    // A missing control reads as unchecked. Reading a page's boxes after the page has gone would
    // therefore look like the player clearing them all.
    bool checked(int32_t id) const {
        auto* box = widget<QAbstractButton>(id);
        return box && box->isChecked();
    }
    // toggled also fires when code calls setChecked. Connect after the initial state is set, and
    // block signals wherever a handler changes another box.
    void onToggle(int32_t id, std::function<void(bool)> act) {
        if (auto* box = widget<QAbstractButton>(id))
            QObject::connect(box, &QAbstractButton::toggled, this, std::move(act));
    }
    void onMove(QSlider* s, std::function<void(int)> act) {
        QObject::connect(s, &QSlider::valueChanged, this, std::move(act));
    }

    // ---------------------------------------------------------------- pages

    void switchTo(int index) {
        // Storing comes first because storePage reads m_tab and the old page's controls, and
        // openPage replaces both.
        storePage();
        openPage(index);
    }

    void openPage(int index) {
        // Deleting the page deletes its controls, which lets two pages use the same id. The tab
        // bar belongs to the dialog and not to the page, so it survives this call made from its
        // own signal.
        delete m_page;
        m_tab = index;
        m_page = new QWidget(this);
        m_page->setGeometry(scaled(kPageX, kPageY, kPageWidth, kPageHeight));
        switch (SettingsPages[index]) {
        case 108: makeBasicPage(); break;
        case 109: makeTextPage(); break;
        case 110: makeSoundPage(); break;
        case 114: makeVersionPage(); break;
        default: makeKeysPage(); break;
        }
        // Qt does not show a child that is added to an already visible parent, so every page after
        // the first depends on this call.
        m_page->show();
    }

    void makeBasicPage() {
        PlayerSettings& s = playerSettings();
        group(0, "基本设定", 0, 0, kPageWidth, 266);
        struct Box {
            int32_t id;
            const char* text;
            bool on;
            int height;
        };
        // Each row holds the box's state at opening. 1081 is inverted: it is checked when shading
        // is 0.
        const Box boxes[] = {
            {1011, "启动时切换到全屏显示", s.FullScreen != 0, 20},
            {1012, "略过画面效果", s.SkipEffect != 0, 20},
            {1013, "经过选项后仍保持快进", s.SkipHold != 0, 20},
            {1014, "于未读文本处仍做快进", s.SkipMessage != 0, 20},
            {1092, "快进时，不做描绘", s.SkipMode != 0, 20},
            {1087, "存储点的评论作出修正", s.EditComment != 0, 20},
            {1081, "猎奇CG柔化处理（加重处理量）\n※快进时无效", s.shading == 0, 36},
            {1084, "猎奇CG亮度降低", s.ExtraCG != 0, 20},
        };
        // Rows advance by their own height plus 2. Seven rows of 22 and the two-line one of 38
        // lead from 26 to 218, so the debugger's two boxes take 218 and 240 and end at 260, inside
        // the group's 266.
        int y = kTop;
        for (const Box& b : boxes) {
            check(b.id, b.text, 12, y, 380, b.height)->setChecked(b.on);
            y += b.height + 2;
        }
        // Inverted: the box is checked when the prompt for missing files is off.
        QCheckBox* prompt = check(1019, "跳过文件开启错误", 12, y);
        prompt->setChecked(!resource::missingFilePrompt());
        QCheckBox* debug = check(1093, "纠错模式", 12, y + kLine);
        debug->setChecked(s.debugMode != 0);
        // Without the debugger both boxes still exist but stay hidden, and storeBasicPage then
        // leaves their values alone.
        prompt->setVisible(m_debugger);
        debug->setVisible(m_debugger);
        // These two act at once, unlike the rest of the page, which waits for storeBasicPage.
        onToggle(1019, [](bool on) { resource::setMissingFilePrompt(!on); });
        onToggle(1093, [](bool on) { take(playerSettings().debugMode, on); });
        // Never shown; they keep their values.
        check(1010, "使用MMX", 12, 0)->setChecked(s.MMXUsed != 0);
        check(1083, "于每章结束时停止快进", 12, 0)->setChecked(s.SkipStop != 0);
        widget<QWidget>(1010)->hide();
        widget<QWidget>(1083)->hide();

        group(0, "Movie的设定", 0, 274, kPageWidth, 88);
        auto* play = new QRadioButton(utf8("播放"));
        auto* dontPlay = new QRadioButton(utf8("不播放"));
        addControl(1017, play, m_page, 12, 274 + kTop, 120, 20);
        addControl(1018, dontPlay, m_page, 140, 274 + kTop, 120, 20);
        // The two radio buttons exclude each other because they share the page as parent. A
        // MovieMode other than 1 or 2 leaves both unchecked, and storing then keeps the number.
        play->setChecked(s.MovieMode == 1);
        dontPlay->setChecked(s.MovieMode == 2);
        check(1082, "为保持快进而中断Movie", 12, 274 + kTop + kLine + 2)->setChecked(s.MovieSkip != 0);
    }

    // Reads the controls, so it must run while page 108 exists. The hidden boxes 1010 and 1083 are
    // left out on purpose: MMXUsed and SkipStop are not written here.
    void storeBasicPage() {
        PlayerSettings& s = playerSettings();
        take(s.FullScreen, checked(1011));
        take(s.SkipEffect, checked(1012));
        take(s.SkipHold, checked(1013));
        take(s.SkipMessage, checked(1014));
        take(s.SkipMode, checked(1092));
        take(s.EditComment, checked(1087));
        // The inverted counterpart of take, with the same rule that an unchanged choice keeps its
        // number. A stored 2 rewritten as 1 would make runSettingsDialog report changed pictures
        // although the player changed nothing.
        if ((s.shading == 0) != checked(1081))
            s.shading = checked(1081) ? 0u : 1u;
        take(s.ExtraCG, checked(1084));
        take(s.MovieSkip, checked(1082));
        if (checked(1017))
            s.MovieMode = 1;
        else if (checked(1018))
            s.MovieMode = 2;
        if (m_debugger) {
            resource::setMissingFilePrompt(!checked(1019));
            take(s.debugMode, checked(1093));
        }
    }

    void makeTextPage() {
        PlayerSettings& s = playerSettings();
        const bool voices = !m_voices.empty();
        group(0, "文本设定", 0, 0, kPageWidth, kPageHeight - 4);
        check(1020, "文字做消除锯齿处理", 12, kTop)->setChecked(s.Antialiasing != 0);
        // Placed where 1020 is, but disabled and hidden. No handler is connected to it, so
        // BackgroundTrans keeps its value.
        QCheckBox* trans = check(1021, "使透过背景", 12, kTop);
        trans->setChecked(s.BackgroundTrans != 0);
        trans->setEnabled(false);
        trans->hide();
        check(1089, "文本框利用效果显示", 12, kTop + kLine)->setChecked(s.MessageEffect != 0);
        check(1096, "在回想模式中使用滚动轴", 12, kTop + 2 * kLine)->setChecked(s.LogWheel != 0);
        check(1091, "自动播放文本", 12, kTop + 3 * kLine)->setChecked(m_game.autoAdvance != 0);
        check(1022, "在无语音的情况下自动播放文字", 12, kTop + 4 * kLine)->setChecked(s.AutoHitret != 0);
        check(1023, "在语音停止时播放文本", 12, kTop + 5 * kLine)->setChecked(s.VoiceSync != 0);
        check(1024, "在播放语音前加入等待", 12, kTop + 6 * kLine)->setChecked(s.HitretWait != 0);
        // Both options concern voices and are hidden when the game has no voice classes; their
        // rows stay empty and the lines below do not move up.
        widget<QWidget>(1023)->setVisible(voices);
        widget<QWidget>(1024)->setVisible(voices);

        // Works out to 26 + 154 + 10 = 190, with the delay row at 224 and the terminology row at
        // 264.
        const int speedY = kTop + 7 * kLine + 10;
        label(0, utf8("文本："), 12, speedY, 136);
        label(0, utf8("快"), 150, speedY, 20);
        // By the labels at its ends, 0 is the fast end and 20 the slow one. The delay slider below
        // runs the same way, from 0 to 200.
        QSlider* speed = slider(1025, 0, 20, s.MessageSpeed, 172, speedY - 2, 190);
        label(0, utf8("慢"), 366, speedY, 24);
        const int autoY = speedY + 34;
        label(1027, utf8("文字自动播放速度："), 12, autoY, 136);
        label(1028, utf8("快"), 150, autoY, 20);
        QSlider* delay = slider(1026, 0, 200, s.TimeOut, 172, autoY - 2, 190);
        label(1029, utf8("慢"), 366, autoY, 24);
        enableDelay(s.AutoHitret != 0);

        const int termY = autoY + 40;
        QCheckBox* terms = check(1090, "专有名词说明有效化", 12, termY);
        auto* colour = new QPushButton(utf8("色彩变更..."));
        colour->setAutoDefault(false);
        addControl(1094, colour, m_page, 30, termY + kLine + 2, 120, 24);
        // A game without a term list cannot use the explanations, so the setting is cleared as
        // soon as the page is built and is saved with the page.
        if (!m_termList)
            s.terminologyExplanation = 0;
        terms->setChecked(s.terminologyExplanation != 0);
        terms->setVisible(m_termList);
        colour->setVisible(m_termList);
        colour->setEnabled(s.terminologyExplanation != 0);

        // Connected only now, after all boxes have their state. Earlier, showing 1091 as checked
        // would have run autoAdvanceChanged and switched AutoHitret on merely by opening the page.
        onToggle(1020, [](bool on) { take(playerSettings().Antialiasing, on); });
        onToggle(1089, [](bool on) { take(playerSettings().MessageEffect, on); });
        onToggle(1096, [](bool on) { take(playerSettings().LogWheel, on); });
        onToggle(1024, [](bool on) { take(playerSettings().HitretWait, on); });
        onToggle(1022, [this](bool on) { autoHitretChanged(on); });
        onToggle(1023, [this](bool on) { voiceSyncChanged(on); });
        onToggle(1091, [this](bool on) { autoAdvanceChanged(on); });
        onToggle(1090, [this](bool on) {
            take(playerSettings().terminologyExplanation, on);
            if (QWidget* c = control(1094))
                c->setEnabled(on);
        });
        QObject::connect(colour, &QPushButton::clicked, this, [this] { chooseColourLater(); });
        onMove(speed, [](int v) { playerSettings().MessageSpeed = static_cast<uint16_t>(v); });
        onMove(delay, [](int v) { playerSettings().TimeOut = static_cast<uint16_t>(v); });
    }

    // The slider 1026 and its three labels 1027 to 1029 are greyed together, which relies on their
    // ids being consecutive.
    void enableDelay(bool on) {
        for (int32_t id = 1026; id <= 1029; ++id)
            if (QWidget* w = control(id))
                w->setEnabled(on);
    }
    // Sets the auto-advance box without running its own coupling.
    void showAutoAdvance(bool on) {
        // The value is written here because the blocked signal no longer does it. Without the
        // block, switching on voice sync would reach autoAdvanceChanged, which would also switch
        // on AutoHitret.
        m_game.autoAdvance = on ? 1 : 0;
        if (auto* box = widget<QAbstractButton>(1091)) {
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    }
    // Auto-advance follows its two triggers, AutoHitret and VoiceSync: switching either on starts
    // it, and it stops when the last one goes off. With both on, clearing 1022 leaves it running,
    // and clearing 1023 afterwards stops it.
    void autoHitretChanged(bool on) {
        PlayerSettings& s = playerSettings();
        take(s.AutoHitret, on);
        enableDelay(on);
        if (on && m_game.autoAdvance == 0)
            showAutoAdvance(true);
        else if (!on && m_game.autoAdvance != 0 && s.VoiceSync == 0)
            showAutoAdvance(false);
    }
    // The mirror of autoHitretChanged, with AutoHitret as the other trigger; the delay slider is
    // not involved.
    void voiceSyncChanged(bool on) {
        PlayerSettings& s = playerSettings();
        take(s.VoiceSync, on);
        if (on && m_game.autoAdvance == 0)
            showAutoAdvance(true);
        else if (!on && m_game.autoAdvance != 0 && s.AutoHitret == 0)
            showAutoAdvance(false);
    }
    // Switching on makes sure AutoHitret is set, even when VoiceSync already is. Switching off
    // leaves both triggers as they are.
    void autoAdvanceChanged(bool on) {
        m_game.autoAdvance = on ? 1 : 0;
        PlayerSettings& s = playerSettings();
        if (on && s.AutoHitret == 0) {
            s.AutoHitret = 1;
            if (auto* box = widget<QAbstractButton>(1022)) {
                const QSignalBlocker quiet(box);
                box->setChecked(true);
            }
            // Needed because the blocked signal keeps autoHitretChanged, which normally enables
            // the slider, from running.
            enableDelay(true);
        }
    }

    // The chooser runs from the event loop, not inside the click, so that whoever clicked
    // (the automation too) goes on; the automation waits until it is on screen.
    void chooseColourLater() {
        // The hold is taken before the click returns, so the automation finds no gap between click
        // and chooser. It is shared with the queued call; if the dialog is destroyed first, Qt
        // discards that call and the hold goes with it.
        auto hold = std::make_shared<std::optional<PlayerWaitHold>>();
        hold->emplace(m_game.playerWaits);
        QMetaObject::invokeMethod(this, [this, hold] { chooseColour(hold); }, Qt::QueuedConnection);
    }

    void chooseColour(const std::shared_ptr<std::optional<PlayerWaitHold>>& hold) {
        PlayerSettings& s = playerSettings();
        // Qt keeps its custom colours per application, not per chooser, so the game's are loaded
        // before each run. Four bytes hold one colour as red, green, blue and 0; entry 5 starts at
        // byte 20.
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = m_game.customColours.data() + i * 4;
            QColorDialog::setCustomColor(i, QColor(c[0], c[1], c[2]));
        }
        QColorDialog chooser(colourOf(s.terminologyColour), this);
        chooser.setOption(QColorDialog::DontUseNativeDialog);
        chooser.setWindowTitle(utf8("颜色"));
        ColourChooser reach(chooser);
        bool shown = false;
        // A zero timer fires only once exec runs its event loop, when the chooser is up. The
        // chooser is registered before the hold is released, so automation that was waiting finds
        // it at once.
        QTimer::singleShot(0, &chooser, [&] {
            shown = true;
            frame::registerOpenDialog(&reach);
            if (report::active())
                report::emit("dialog", {std::to_string(ColourChooserId), platform::fromUtf8("颜色")});
            hold->reset();
        });
        const int answer = chooser.exec();
        // Covers a chooser that ended before the timer fired; after a normal run the hold is
        // already empty and this does nothing. In the first case shown is still false, so no end
        // is reported for a dialog that was never announced.
        hold->reset();
        frame::unregisterOpenDialog(&reach);
        const int32_t code = answer == QDialog::Accepted ? IdOk : IdCancel;
        if (shown && report::active())
            report::emit("dialog-end", {std::to_string(ColourChooserId), std::to_string(code)});
        // Copied back after Cancel too: the custom colours are kept whatever happens to the chosen
        // colour.
        for (int i = 0; i < 16; ++i) {
            const QColor c = QColorDialog::customColor(i);
            uint8_t* to = m_game.customColours.data() + i * 4;
            to[0] = static_cast<uint8_t>(c.red());
            to[1] = static_cast<uint8_t>(c.green());
            to[2] = static_cast<uint8_t>(c.blue());
            to[3] = 0;
        }
        // selectedColor is valid only after the chooser was accepted. The new colour reaches the
        // settings store when page 109 is left.
        if (code == IdOk)
            s.terminologyColour = bgrOf(chooser.selectedColor());
    }

    void makeSoundPage() {
        const sound::PlayerSound p = sound::playerSound(m_game);
        const bool voices = !m_voices.empty();
        // The sound state records what is off, so this box and the next two are shown, and later
        // applied, inverted.
        check(1040, "播放BGM", 12, 4, 120)->setChecked(!p.musicOff);
        check(1041, "播放音效", 140, 4, 120)->setChecked(!p.effectsOff);
        check(1042, "播放语音", 268, 4, 120)->setChecked(!p.voicesOff);
        widget<QWidget>(1042)->setVisible(voices);

        group(0, "音量调整", 0, 30, kPageWidth, 118);
        struct Row {
            int32_t slider;
            const char* name;
            int32_t value;
            int32_t nameId, minId, maxId;
        };
        // Only the voice row has ids for its labels. Its four widgets are hidden together when the
        // game has no voices. The rows lie at y 58, 88 and 118.
        const Row rows[] = {
            {1043, "BGM", p.musicVolume, 0, 0, 0},
            {1049, "SE", p.effectVolume, 0, 0, 0},
            {1044, "语音", p.voiceVolume, 1046, 1047, 1048},
        };
        int y = 30 + kTop + 2;
        for (const Row& r : rows) {
            QLabel* name = label(r.nameId, utf8(r.name), 12, y + 2, 56);
            QLabel* min = label(r.minId, QStringLiteral("Min"), 70, y + 2, 32);
            QSlider* s = slider(r.slider, 0, 100, r.value, 104, y, 250);
            QLabel* max = label(r.maxId, QStringLiteral("Max"), 360, y + 2, 40);
            if (r.slider == 1044)
                for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(min), static_cast<QWidget*>(s),
                                   static_cast<QWidget*>(max)})
                    w->setVisible(voices);
            y += 30;
        }
        auto* test = new QPushButton(utf8("语音测试"));
        test->setAutoDefault(false);
        addControl(1045, test, m_page, 12, 156, 100, 24);
        test->setVisible(voices);

        QGroupBox* characters = group(1050, "角色语音开关", 0, 188, kPageWidth, 174);
        characters->setVisible(voices);
        const int boxes = std::min(static_cast<int>(m_voices.size()), kMaxVoiceBoxes);
        for (int i = 0; i < boxes; ++i) {
            auto* box = new QCheckBox(engineText(m_voices[static_cast<size_t>(i)].name.view()));
            // Filled row by row, three to a row: i = 4 has id 1055 and lies in column 1, row 1, at
            // x 144 and y 242.
            addControl(kFirstVoiceBox + i, box, m_page, 12 + (i % 3) * 132, 188 + kTop + (i / 3) * 28, 126, 22);
            box->setChecked(m_voices[static_cast<size_t>(i)].enabled);
            onToggle(kFirstVoiceBox + i, [this, i](bool on) { sound::setVoiceClassEnabled(m_game, i, on); });
        }

        onToggle(1040, [this](bool on) { sound::setMusicOff(m_game, !on); });
        onToggle(1041, [this](bool on) { sound::setEffectsOff(m_game, !on); });
        onToggle(1042, [this](bool on) { sound::setVoicesOff(m_game, !on); });
        QObject::connect(test, &QPushButton::clicked, this, [this] { sound::playTestVoice(m_game); });
        onMove(widget<QSlider>(1043), [this](int v) { sound::setMusicVolume(m_game, v); });
        onMove(widget<QSlider>(1049), [this](int v) { sound::setEffectVolume(m_game, v); });
        onMove(widget<QSlider>(1044), [this](int v) { sound::setVoiceVolume(m_game, v); });
    }

    // Builds one entry for each voice class, in order. Classes past the fifteenth have no box and
    // pass on the value read when the dialog was made; with no classes at all nothing is sent.
    void storeSoundPage() {
        std::vector<bool> switches;
        for (size_t i = 0; i < m_voices.size(); ++i) {
            auto* box = i < kMaxVoiceBoxes ? widget<QAbstractButton>(kFirstVoiceBox + static_cast<int32_t>(i)) : nullptr;
            switches.push_back(box ? box->isChecked() : m_voices[i].enabled);
        }
        if (!switches.empty())
            sound::setVoiceSwitches(m_game, switches);
    }

    void makeVersionPage() {
        group(0, "系统情报", 0, 0, kPageWidth, kPageHeight - 4);
        auto* report = new QPlainTextEdit;
        report->setReadOnly(true);
        report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        frame::SystemFacts facts = frame::gatherSystemFacts();
        // Either the sound state or its audio device may be absent; soundOutput then stays as
        // gatherSystemFacts left it.
        if (sound::SoundState* state = sound::soundState(m_game); state && state->device.audio())
            facts.soundOutput = state->device.audio()->outputName();
        // The edit keeps lines apart by line feeds.
        QString text = QString::fromUtf8(frame::systemReportText(facts).c_str());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        report->setPlainText(text);
        addControl(1070, report, m_page, 12, kTop, kPageWidth - 24, 226);

        label(0, QStringLiteral("SystemVersion"), 12, 262, 110);
        label(1088, QString::fromStdString(frame::engineFileVersion()), 130, 262, 260);
        label(0, QStringLiteral("ScriptVersion"), 12, 286, 110);
        // The auto-play box of page 109 has this id too. They do not clash, because one page is
        // deleted before the other is built.
        label(1091, engineText(m_game.version.view()), 130, 286, 260);

        auto* link = new LinkButton(utf8(MakerAddress));
        QFont underlined = engineFont("ＭＳ Ｐゴシック", 12);
        underlined.setUnderline(true);
        link->setFont(underlined);
        addControl(1072, link, m_page, 12, 320, kPageWidth - 24, 22);
        QObject::connect(link, &QAbstractButton::clicked, this, [this, link] {
            // The visible text is itself the address, converted back to the engine's encoding for
            // the hook. With the hook unfilled a click does nothing.
            const ScanString address(platform::fromUtf8(link->text().toStdString()));
            callHook(m_game.hooks.dialogs.openWebAddress, address);
        });
    }

    void makeKeysPage() {
        group(0, "快捷键一览", 0, 0, kPageWidth, kPageHeight - 4);
        // Ten keys at 21 apart lead from 28 to 238; after the gap the notes stand at 246, 282 and
        // 318, the last ending at 352 inside the group's 362.
        int y = kTop + 2;
        for (const ShortcutKey& k : kShortcutKeys) {
            label(0, utf8(k.action), 20, y, 150);
            label(0, utf8(k.key), 180, y, 210);
            y += 21;
        }
        y += 8;
        for (const char* note : kShortcutNotes) {
            QLabel* l = label(0, utf8(note), 20, y, kPageWidth - 40, 34);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            y += 36;
        }
    }

    // What leaving the page on screen stores; 108, 109 and 110 write the settings store.
    void storePage() {
        if (!m_page)
            return;
        const int32_t page = SettingsPages[m_tab];
        if (page == 108)
            storeBasicPage();
        else if (page == 110)
            storeSoundPage();
        // Page 109 needs no store method, since its handlers have already written each change.
        // Pages 114 and 115 hold nothing to save.
        if (page == 108 || page == 109 || page == 110) {
            saveSettings(playerSettings(), m_game.name.view());
            if (report::active())
                report::emit("settings", {"saved", std::to_string(page)});
        }
        // Only hidden here: openPage deletes it on a tab change, and on closing it goes with the
        // dialog, its parent.
        m_page->hide();
    }

    OCGame& m_game;
    std::vector<sound::VoiceClass> m_voices;
    bool m_termList = false;
    bool m_debugger = false;
    QTabBar* m_tabs = nullptr;
    // Becomes null by itself when the page is destroyed, which is what storePage tests.
    QPointer<QWidget> m_page;
    // Index of the page on screen, into SettingsPages; it still names the old page while a tab
    // change is being stored.
    int m_tab = 0;
    bool m_closing = false;
};

} // namespace

EngineDialog* makeSettingsDialog(OCGame& game, QWidget* owner) { return new SettingsDialog(game, owner); }

SettingsDialogResult runSettingsDialog(OCGame& game) {
    SettingsDialogResult result;
    // A reference, so after the dialog it reads the new values; the two numbers below are copies
    // from before.
    const PlayerSettings& s = playerSettings();
    const uint32_t shading = s.shading;
    const uint32_t extraCG = s.ExtraCG;
    callHook(game.hooks.graphics.pausePresentation);
    // Resumes in a destructor so that the presentation also continues when the dialog is left by
    // an exception.
    struct Resume {
        OCGame& game;
        ~Resume() { callHook(game.hooks.graphics.resumePresentation); }
    } resume{game};
    runEngineDialog(game, [&game](QWidget* owner) { return makeSettingsDialog(game, owner); },
                    [&result](EngineDialog&, int32_t) { result.opened = true; });
    // Compares only start and end, so a choice that was changed and then put back counts as
    // unchanged.
    result.picturesChanged = s.shading != shading || s.ExtraCG != extraCG;
    return result;
}

} // namespace dialogs
