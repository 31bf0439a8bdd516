/*
 * Runs a modal loop that pages through the backlog in a box of its own, borrowing the game's
 * selection object for input. openRecollection() first creates a Session, which saves the game's
 * state, then turns the results of selectionWait() into changes of m_pages followed by show(), or
 * into opening and closing the term box. m_pages holds adjoining stretches of the backlog, oldest
 * at the front, and show() writes them from the front until the box is full, so changing the front
 * page is what scrolls.
 */
#include "text/RecollectionViewer.h"

#include "frame/OCGame.h"
#include "text/CharSet.h"
#include "text/MessageBox.h"
#include "text/MessageHost.h"

#include <array>
#include <string_view>
#include <utility>

namespace text {

namespace {

constexpr int32_t ViewerFrameOpacity = 75;
constexpr int SixPages = 6;

struct ButtonPlace {
    std::string_view file;
    int32_t x;
    int32_t y;
    int32_t value;
};

constexpr std::array<ButtonPlace, 5> ViewerButtons{{
    {"data\\1REW.png", 652, 274, ViewerOlder},
    {"data\\1FF.png", 652, 399, ViewerNewer},
    {"data\\2REW.png", 717, 212, ViewerSixOlder},
    {"data\\2FF.png", 717, 462, ViewerSixNewer},
    {"data\\RETURN.png", 717, 337, ViewerReturn},
}};

// Calling an empty std::function throws std::bad_function_call, so the test is what makes a seam
// optional.
template <typename F> void callSeam(const F& seam) {
    if (seam)
        seam();
}

} // namespace

// At 800 by 600 the text runs from x 37 to 633 (800 - 167), which leaves the buttons, starting at
// x 652, clear of it. The box follows the screen size but the button places are fixed, so a change
// to either has to be checked against the other.
BoxLayout viewerBoxLayout(int32_t screenWidth, int32_t screenHeight) {
    BoxLayout b;
    b.width = screenWidth;
    b.height = screenHeight;
    b.marginLeft = 37;
    b.marginTop = 45;
    b.marginRight = 167;
    b.marginBottom = 61;
    b.transparency = ViewerFrameOpacity; // a blank frame of the box's size: black, 8-bit
    return b;
}

// What the viewer changes in the game while it runs, put back however it ends: the
// game's buttons, highlight and wheel results (the selection wait works on the game's
// selection object, which is the viewer's while it runs), the menu mask, the paused
// presentation. The way back of a viewer the player leaves is finish(); a load or a quit
// unwinding through the viewer only gets the game back into a state the load rebuilds.
class RecollectionViewer::Session {
public:
    explicit Session(RecollectionViewer& viewer) : m_viewer(viewer), m_game(viewer.m_game) {
        SelectionObject& s = m_game.selection;
        m_buttons = std::move(s.buttons);
        // A moved-from vector has no guaranteed contents, so it is emptied explicitly before the
        // viewer fills it.
        s.buttons.clear();
        m_highlighted = std::exchange(s.highlighted, -1);
        m_chosen = std::exchange(s.chosen, nullptr);
        m_toward = s.wheelResultToward;
        m_away = s.wheelResultAway;
        m_hidMessageWindow = std::exchange(s.hidMessageWindow, false);
        m_waiting = m_game.waiting;
        // fetch_or gives the mask from before, and only the viewer's own bits of it are kept. With
        // 0x21 set earlier the mask becomes 0x4A3 and m_mask 0x20; giveBack() then computes 0x01 |
        // 0x20 = 0x21. Other bits changed in the meantime survive.
        m_mask = m_game.menuMask.fetch_or(ViewerMenuMask) & ViewerMenuMask;

        callSeam(viewer.m_seams.hideMessageWindow);
        callHook(m_game.hooks.graphics.pausePresentation);
    }
    // Does the work only when finish() did not complete, which includes an exception thrown by its
    // fadeIn. Exceptions are swallowed because one leaving a destructor during unwinding ends the
    // program, and giveBack() stands outside the try so that it runs regardless.
    ~Session() {
        if (m_finished)
            return;
        // Unwinding: no transition and no wait, only what must not stay behind.
        try {
            m_viewer.releaseSelection();
            for (auto& b : m_viewer.m_buttons)
                b->detach();
            m_viewer.m_box.reset();
            if (m_viewer.m_termOpen)
                callSeam(m_viewer.m_seams.hideTermBox);
        } catch (...) {
        }
        giveBack();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Everything of the viewer is taken down with the reveal deferred, so that fadeIn uncovers the
    // finished scene in one go. The selection is released first, while the buttons and links it
    // points at still exist.
    void finish() {
        RecollectionViewer& v = m_viewer;
        v.releaseSelection();
        if (v.m_termOpen)
            callSeam(v.m_seams.hideTermBox);
        v.m_box->hide(Reveal::Later);
        for (auto& b : v.m_buttons)
            b->detach();
        v.m_host.removeLayer(ViewerFrameLayer);
        v.m_host.removeLayer(ViewerTextLayer);
        callSeam(v.m_seams.fadeIn);
        v.m_box.reset();
        v.m_host.present();
        // Set before giveBack(), since a second call from the destructor would hand back the
        // already moved-from button list.
        m_finished = true;
        giveBack();
        callSeam(v.m_seams.showMessageWindow);
    }

private:
    void giveBack() {
        callHook(m_game.hooks.graphics.resumePresentation);
        // Bits the script had set before stay set.
        m_game.menuMask = (m_game.menuMask & ~ViewerMenuMask) | m_mask;
        SelectionObject& s = m_game.selection;
        s.buttons = std::move(m_buttons);
        s.highlighted = m_highlighted;
        s.chosen = m_chosen;
        s.wheelResultToward = m_toward;
        s.wheelResultAway = m_away;
        s.hidMessageWindow = m_hidMessageWindow;
        m_game.waiting = m_waiting;
    }

    RecollectionViewer& m_viewer;
    OCGame& m_game;
    std::vector<SelectionButton*> m_buttons;
    int32_t m_highlighted = -1;
    SelectionButton* m_chosen = nullptr;
    int32_t m_toward = -1;
    int32_t m_away = -1;
    bool m_hidMessageWindow = false;
    uint32_t m_waiting = 0;
    uint32_t m_mask = 0;
    bool m_finished = false;
};

// All but the look are kept by reference, so the game, host, backlog, makers and seams must
// outlive the viewer.
RecollectionViewer::RecollectionViewer(OCGame& game, MessageHost& host, const Backlog& backlog,
                                       const ChoiceItemMakers& makers,
                                       const RecollectionSeams& seams, const ViewerText& look)
    : m_game(game), m_host(host), m_backlog(backlog), m_makers(makers), m_seams(seams),
      m_look(look) {}

// Defined here because destroying the unique_ptr needs the complete MessageBox, which the header
// only declares.
RecollectionViewer::~RecollectionViewer() = default;

void RecollectionViewer::openRecollection() {
    Session session(*this);

    m_box = std::make_unique<MessageBox>(m_host, ViewerFrameLayer, ViewerTextLayer);
    m_box->build(viewerBoxLayout(m_host.screenWidth(), m_host.screenHeight()));
    TextArea& area = m_box->text();
    area.font().configure(m_look.fontName, m_look.fontSize);
    area.setNoStart(backlogNoStart());
    area.setNoEnd(builtInNoEnd());
    makeButtons();
    setWheel(ViewerNewer, ViewerOlder);
    for (auto& b : m_buttons)
        b->show();
    m_box->show(Reveal::Later);
    offerButtons();
    // Fades in the frame and buttons without text; the first page is drawn afterwards by show().
    callSeam(m_seams.fadeIn);

    const size_t end = m_backlog.size();
    const size_t start = m_backlog.pageStart(end);
    ScanString newest = m_backlog.pageText(start, end);
    // With an empty backlog m_pages stays empty, and pushOlder() and dropFront() then both refuse.
    if (!newest.empty())
        m_pages.push_back({std::move(newest), start});
    show();

    for (;;) {
        const int32_t result = m_game.selectionWait(false, false, false, "backlog");
        const ChoiceItem* picked = dynamic_cast<const ChoiceItem*>(m_game.selection.chosen);
        m_game.selection.chosen = nullptr;
        // Escape leaves even while the term box is open; finish() hides that box.
        if (result == ViewerReturn || result == selection::Escape)
            break;
        switch (result) {
        case ViewerOlder:
            if (pushOlder())
                show();
            continue;
        case ViewerNewer:
            if (dropFront())
                show();
            continue;
        case ViewerSixOlder:
            // The condition does the work: with three older pages left, the fourth pushOlder()
            // fails and the loop ends three pages back.
            for (int i = 0; i < SixPages && pushOlder(); ++i) {
            }
            show();
            continue;
        case ViewerSixNewer:
            for (int i = 0; i < SixPages && dropFront(); ++i) {
            }
            show();
            continue;
        default:
            break;
        }
        // While a term is open, a result of 0 or more that gets this far closes it, including the
        // 0 that openTerm() gives the wheel. Other negative results simply wait again.
        if (picked && picked->targetKind == TextFileLink && !m_termOpen) {
            openTerm(*picked);
        } else if (result >= 0 && m_termOpen) {
            closeTerm();
        }
    }
    session.finish();
}

void RecollectionViewer::makeButtons() {
    m_buttons.clear();
    if (!m_makers.picture)
        return;
    for (const ButtonPlace& place : ViewerButtons) {
        std::unique_ptr<ChoiceItem> item = m_makers.picture(0, place.file, place.x, place.y, false);
        if (!item)
            continue;
        // Its index is its value, so that the wheel results name it.
        item->attach(&m_game.selection, place.value, place.value);
        m_buttons.push_back(std::move(item));
    }
}

// The highlighted index refers to s.buttons, so the button is unhighlighted before the list is
// emptied.
void RecollectionViewer::releaseSelection() {
    SelectionObject& s = m_game.selection;
    if (s.highlighted >= 0 && s.highlighted < static_cast<int32_t>(s.buttons.size()))
        s.buttons[static_cast<size_t>(s.highlighted)]->unhighlight();
    s.highlighted = -1;
    s.buttons.clear();
    s.chosen = nullptr;
}

void RecollectionViewer::offerButtons() {
    releaseSelection();
    SelectionObject& s = m_game.selection;
    for (auto& b : m_buttons)
        s.buttons.push_back(b.get());
    for (ChoiceItem* link : m_links)
        s.buttons.push_back(link);
}

void RecollectionViewer::show() {
    // The links of the text shown so far go with the page: nothing may point at them.
    releaseSelection();
    m_links.clear();
    TextArea& area = m_box->text();
    area.clearPage();
    // Pages that no longer fit stay in m_pages, ready to reappear once dropFront() removes the
    // ones above them.
    for (const Page& page : m_pages) {
        if (area.addText(page.text.view(), Waiting::No) == AddResult::Full)
            break;
    }
    m_host.presentDirect();
    if (m_seams.linkItems)
        m_links = m_seams.linkItems(area);
    if (m_termOpen) {
        for (ChoiceItem* link : m_links)
            link->disable();
    }
    offerButtons();
}

// The older page ends where the front page starts: if that is entry 40, the new one covers
// pageStart(40) up to 40. An empty text means there is nothing older, and m_pages is left alone.
bool RecollectionViewer::pushOlder() {
    if (m_pages.empty())
        return false;
    const size_t end = m_pages.front().start;
    const size_t start = m_backlog.pageStart(end);
    ScanString text = m_backlog.pageText(start, end);
    if (text.empty())
        return false;
    m_pages.push_front({std::move(text), start});
    return true;
}

// The last page is kept, because pushOlder() needs a front page to continue from.
bool RecollectionViewer::dropFront() {
    if (m_pages.size() < 2)
        return false;
    m_pages.pop_front();
    return true;
}

void RecollectionViewer::setEnabled(bool enabled) {
    SelectionObject& s = m_game.selection;
    if (s.highlighted >= 0 && s.highlighted < static_cast<int32_t>(s.buttons.size()))
        s.buttons[static_cast<size_t>(s.highlighted)]->unhighlight();
    s.highlighted = -1;
    for (auto& b : m_buttons)
        enabled ? b->enable() : b->disable();
    for (ChoiceItem* link : m_links)
        enabled ? link->enable() : link->disable();
}

void RecollectionViewer::setWheel(int32_t toward, int32_t away) {
    m_game.selection.wheelResultToward = toward;
    m_game.selection.wheelResultAway = away;
}

// The link belongs to the page on show, so nothing here may call show() while it is in use.
void RecollectionViewer::openTerm(const ChoiceItem& link) {
    const std::optional<ScanString> text = m_seams.termText ? m_seams.termText(link.href) : std::nullopt;
    if (!text) {
        offerButtons(); // nothing to explain: the viewer waits on as it was
        return;
    }
    if (m_seams.showTermText)
        m_seams.showTermText(*text);
    setEnabled(false);
    setWheel(0, 0);
    m_termOpen = true;
    m_host.present();
}

// Undoes openTerm(): the buttons and links work again and the wheel goes back to turning pages.
void RecollectionViewer::closeTerm() {
    callSeam(m_seams.hideTermBox);
    setEnabled(true);
    setWheel(ViewerNewer, ViewerOlder);
    m_termOpen = false;
    m_host.present();
}

} // namespace text
