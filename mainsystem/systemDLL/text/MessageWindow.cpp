/*
 * Drives the ten message boxes, the term box and the system line as one message window. Script
 * text enters through arrive, is recorded for the backlog, and goes to the current box, which is
 * revealed first if hidden. Waits inside a text area come back through a handler that notes the
 * wait's kind, and the wait cursor is chosen from it. Settings must be configured before the
 * layouts are set, because the text areas take their fonts and line-breaking sets from them at
 * that point. Saving and restoring pass through the boxes' own records.
 */
#include "text/MessageWindow.h"

#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "text/MessageHost.h"

#include <algorithm>

namespace text {

namespace {

// The system text line: a small box in the middle of the screen.
BoxLayout systemLineLayout() {
    // The sizes are written as right minus left and bottom minus top: 160 x 60, which the margins
    // reduce to a text area of 148 x 48.
    BoxLayout b;
    b.left = 330;
    b.top = 270;
    b.width = 490 - 330;
    b.height = 330 - 270;
    b.marginLeft = 4;
    b.marginTop = 4;
    b.marginRight = 8;
    b.marginBottom = 8;
    return b;
}

constexpr int32_t SkipShadeOpacity = 75;
constexpr int32_t SkipPictureLeft = 47;
constexpr int32_t SkipPictureTop = 264;

} // namespace

// Splits "picture#frames": "wait.png#4" gives the picture "wait.png" with 4 frames. Without a '#'
// the whole value is the picture and the frame count keeps its default; "#0" is raised to 1.
CursorValue parseCursor(std::string_view value) {
    CursorValue parsed;
    const size_t hash = value.find('#');
    parsed.picture = value.substr(0, hash);
    if (hash != std::string_view::npos)
        parsed.frames = std::max(1, textrules::numberFromText(value.substr(hash + 1)));
    return parsed;
}

// The boxes exist from here on but have no layers until setLayouts builds them.
MessageWindow::MessageWindow(MessageHost& host) : m_host(host) {
    for (int k = 0; k < MessageBoxCount; ++k)
        m_boxes[k] = std::make_unique<MessageBox>(host, frameLayerOf(k), textLayerOf(k));
    m_term = std::make_unique<MessageBox>(host, TermFrameLayer, TermTextLayer);
    m_systemLine = std::make_unique<MessageBox>(host, SystemLineFrameLayer, SystemLineTextLayer);
}

// Removes the layers whose pictures belong to this class, while those pictures still exist. The
// boxes remove their own layers in their destructors.
MessageWindow::~MessageWindow() {
    if (m_cursorShownOn >= 0)
        m_host.removeLayer(m_cursorShownOn);
    m_host.removeLayer(SkipShadeLayer);
    m_host.removeLayer(SkipPictureLayer);
}

void MessageWindow::configure(const MessageSettings& settings) {
    // Text areas do not see new settings until configureArea runs again: through reset for the ten
    // boxes, through setLayouts for the term box and system line too.
    m_settings = settings;
    const std::string_view names[2] = {settings.blink1.view(), settings.blink2.view()};
    for (size_t i = 0; i < 2; ++i) {
        const CursorValue parsed = parseCursor(names[i]);
        Cursor& cursor = m_cursors[i];
        cursor.picture.release();
        cursor.frames = parsed.frames;
        // A failed load leaves the picture empty, which showWaitCursor takes as "no such cursor".
        if (!parsed.picture.empty() && !m_host.loadPicture(cursor.picture, parsed.picture))
            cursor.picture.release();
    }
}

void MessageWindow::configureArea(TextArea& area) {
    area.font().configure(m_settings.fontName, m_settings.fontSize);
    area.setNoStart(CharSet(m_settings.noStart));
    area.setNoEnd(CharSet(m_settings.noEnd));
    area.setWaitForPlayer([this](WaitKind kind, int32_t limitMs) {
        // Noted before the wait begins, so that a cursor put up during it matches its kind.
        m_cursorKind = kind;
        return m_host.clickWait(limitMs);
    });
}

// The term box and the system line are built here and not in reset, which returns only the ten
// message boxes to their layouts.
void MessageWindow::setLayouts(const TextBoxLayouts& boxes, const BoxLayout& termBox) {
    m_layouts = boxes;
    m_termLayout = termBox;
    m_term->build(m_termLayout);
    configureArea(m_term->text());
    m_systemLine->build(systemLineLayout());
    configureArea(m_systemLine->text());
    reset();
}

void MessageWindow::reset() {
    for (int k = 0; k < MessageBoxCount; ++k) {
        box(k).build(m_layouts[k]);
        configureArea(box(k).text());
    }
    m_current = 0;
}

// An invalid number or the current box changes nothing, so selecting the same box again keeps its
// page. Otherwise the ten boxes are hidden and emptied, the new one included, and it stays hidden
// until text arrives.
void MessageWindow::selectBox(int k) {
    if (k < 0 || k >= MessageBoxCount || k == m_current)
        return;
    bool anyVisible = false;
    for (int i = 0; i < MessageBoxCount; ++i) {
        // Asked before hide, which clears the flag. One wipe then covers all the boxes, and there
        // is none if nothing was on screen.
        anyVisible = anyVisible || box(i).visible();
        box(i).hide(Reveal::Later);
        box(i).text().clearPage();
    }
    if (anyVisible)
        m_host.messageWipe(16);
    m_current = k;
}

void MessageWindow::arrive(std::string_view entry, std::string_view following) {
    // Recorded before the skip check, so text passed over without drawing still reaches the
    // backlog.
    m_host.recordText(ScanString(entry));
    if (m_host.skippingWithoutDrawing())
        return;
    MessageBox& b = currentBox();
    // A finished page stays up until the next text comes, and is cleared here.
    if (b.text().newPagePending())
        b.text().clearPage();
    if (!b.visible()) {
        m_host.showFacesOf(m_current);
        b.show(Reveal::Wipe);
    }
    b.text().addText(entry, Waiting::ForPlayer, following);
}

// Hides each visible box except the given one, with a single wipe or present for all of them. An
// index outside the range, such as -1, spares none. With Reveal::Later the result tells the caller
// whether there is anything to reveal.
bool MessageWindow::hideVisibleBoxes(int except, Reveal reveal) {
    bool any = false;
    for (int k = 0; k < MessageBoxCount; ++k) {
        if (k == except || !box(k).visible())
            continue;
        box(k).hide(Reveal::Later);
        any = true;
    }
    if (any && reveal == Reveal::Wipe)
        m_host.messageWipe(16);
    else if (any && reveal == Reveal::Present)
        m_host.present();
    return any;
}

void MessageWindow::clearAll() {
    for (int k = 0; k < MessageBoxCount; ++k) {
        box(k).hide(Reveal::Later);
        box(k).text().clearPage();
    }
}

void MessageWindow::showBox(int k, Reveal reveal) {
    if (k >= 0 && k < MessageBoxCount)
        box(k).show(reveal);
}

void MessageWindow::revealShown() {
    bool any = false;
    for (int k = 0; k < MessageBoxCount; ++k) {
        if (!box(k).visible())
            continue;
        // The box is already flagged visible; showing it again marks its layers, and the wipe
        // below reveals them together.
        box(k).show(Reveal::Later);
        any = true;
    }
    if (any)
        m_host.messageWipe(16);
}

// Hides or shows the cursor's layer without removing it. m_cursorShownOn keeps its id, so
// showCurrent can bring back what hideCurrent took away.
void MessageWindow::setWaitCursorLayerShown(bool shown) {
    if (m_cursorShownOn < 0)
        return;
    if (shown)
        m_host.showLayer(m_cursorShownOn, false);
    else
        m_host.hideLayer(m_cursorShownOn, false);
}

void MessageWindow::hideCurrent() {
    setWaitCursorLayerShown(false);
    m_host.hideFacesOf(m_current);
    currentBox().hide(Reveal::Wipe);
}

void MessageWindow::showCurrent() {
    setWaitCursorLayerShown(true);
    m_host.showFacesOf(m_current);
    currentBox().show(Reveal::Wipe);
}

void MessageWindow::showWaitCursor() {
    // Removes an earlier cursor first, since m_cursorShownOn can remember just one layer.
    hideWaitCursor();
    // The cursor of the wait's kind, else the other one.
    const size_t wanted = m_cursorKind == WaitKind::Key ? 0 : 1;
    // A key wait prefers the first picture (blink1), other waits the second (blink2). If neither
    // loaded, no cursor is shown and m_cursorShownOn stays -1.
    Cursor* cursor = &m_cursors[wanted];
    if (cursor->picture.empty())
        cursor = &m_cursors[1 - wanted];
    if (cursor->picture.empty())
        return;
    const TextArea& area = currentBox().text();
    const int32_t layer = cursorLayer();
    m_host.addLayer(layer, cursor->picture, graphics::ColourKey::none(), cursor->frames, false);
    // The pen is relative to the text area: an area at 334 with the pen at 20 puts the cursor at
    // 354.
    m_host.moveLayer(layer, area.screenLeft() + area.penX(), area.screenTop() + area.penY());
    m_host.showLayer(layer, false);
    m_cursorShownOn = layer;
}

void MessageWindow::hideWaitCursor() {
    if (m_cursorShownOn < 0)
        return;
    m_host.hideLayer(m_cursorShownOn, false);
    m_host.removeLayer(m_cursorShownOn);
    m_cursorShownOn = -1;
}

// Needs showWaitCursor to have run, as without a cursor layer nothing is installed.
void MessageWindow::installCursorTicker() {
    if (m_cursorShownOn < 0)
        return;
    // Runs on the presentation thread: it keeps its own count and touches the Screen only.
    MessageHost* host = &m_host;
    const int32_t layer = m_cursorShownOn;
    // A blinkTime of 5 changes the frame on every sixth tick; 0 or a negative value changes it on
    // every tick.
    const int32_t period = std::max(0, m_settings.blinkTime) + 1;
    // std::function may copy the routine, and through the shared pointer the copies use one count.
    auto ticks = std::make_shared<int32_t>(0);
    m_host.setTicker(CursorTickerSlot, [host, layer, period, ticks] {
        if (++*ticks < period)
            return false;
        *ticks = 0;
        host->nextLayerFrame(layer, false);
        return true;
    });
}

void MessageWindow::removeCursorTicker() { m_host.clearTicker(CursorTickerSlot); }

void MessageWindow::presentBoxFrame() {
    MessageBox& b = currentBox();
    if (b.visible())
        m_host.showLayer(b.frameLayerId(), false);
    m_host.present();
}

// Unlike arrive, this records nothing for the backlog and does not wait for the player. The box is
// only marked, so the caller must reveal it.
void MessageWindow::showTermText(std::string_view text) {
    TextArea& area = m_term->text();
    area.clearPage();
    area.addText(text, Waiting::No);
    m_term->show(Reveal::Later);
}

void MessageWindow::hideTermBox() { m_term->hide(Reveal::Later); }

void MessageWindow::setLinksEnabled(bool enabled) { currentBox().text().setLinksEnabled(enabled); }

void MessageWindow::loadSkipIndicator() {
    // The layers go before the picture they show is released.
    m_host.removeLayer(SkipShadeLayer);
    m_host.removeLayer(SkipPictureLayer);
    m_skipShown = false;
    m_skipPicture.release();
    if (!m_host.loadPicture(m_skipPicture, "data\\skip.png"))
        m_skipPicture.release();
}

bool MessageWindow::showSkipIndicator() {
    if (!m_skipPicture.empty()) {
        // The shade is created on first use and kept for later calls.
        if (m_skipShade.empty())
            m_skipShade.create(m_host.screenWidth(), m_host.screenHeight(), 8);
        m_host.addLayer(SkipShadeLayer, m_skipShade, graphics::ColourKey::none(), 1, true);
        m_host.setLayerOpacity(SkipShadeLayer, SkipShadeOpacity);
        m_host.addLayer(SkipPictureLayer, m_skipPicture, graphics::ColourKey::none(), 1, true);
        m_host.moveLayer(SkipPictureLayer, SkipPictureLeft, SkipPictureTop);
    } else {
        TextArea& area = m_systemLine->text();
        area.clearPage();
        // Written while skipping, when every page wait passes at once.
        area.addText(platform::fromUtf8(" スキップ中"), Waiting::Never);
        m_systemLine->show(Reveal::Later);
    }
    m_skipShown = true;
    m_host.present();
    return true;
}

// Clears whichever form was shown, the picture with its shade or the text line, and presents once.
// If the indicator is not up, nothing is redrawn.
void MessageWindow::hideSkipIndicator() {
    if (!m_skipShown)
        return;
    m_skipShown = false;
    m_host.hideLayer(SkipShadeLayer, false);
    m_host.hideLayer(SkipPictureLayer, false);
    if (m_systemLine->visible())
        m_systemLine->hide(Reveal::Later);
    m_host.present();
}

// The backlog lives with the caller, so it is handed in by value and moved into the record.
MessageWindowRecord MessageWindow::record(std::vector<ScanString> history) const {
    MessageWindowRecord r;
    r.current = static_cast<uint32_t>(m_current);
    for (size_t i = 0; i < m_boxes.size(); ++i)
        r.boxes[i] = m_boxes[i]->record();
    r.history = std::move(history);
    return r;
}

void MessageWindow::restore(const MessageWindowRecord& r) {
    // The cursor belongs to the page that is about to be replaced.
    hideWaitCursor();
    // The stored number is unsigned, so one comparison catches every value out of range; such a
    // record selects box 0.
    m_current = r.current < MessageBoxCount ? static_cast<int>(r.current) : 0;
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->restore(r.boxes[i]);
}

// Draws the restored page of the current box again, without waiting. One trailing wait tag is cut,
// in either case of letters: "Hello<k>" becomes "Hello". An empty page leaves the box hidden.
void MessageWindow::redrawCurrentPage() {
    TextArea& area = currentBox().text();
    std::string_view page = area.pageText().view();
    // A page saved in its key wait or page-end wait ends with that tag: the entry runs again
    // after the load, draws its cursor after the text and puts the tag back.
    for (std::string_view wait : {std::string_view("<K>"), std::string_view("<P>")})
        if (page.size() >= wait.size() && textrules::equalsNoCase(page.substr(page.size() - wait.size()), wait)) {
            page.remove_suffix(wait.size());
            break;
        }
    // The view points into the area's own text, which is emptied next, so it is copied first.
    // addText then builds the page up again from the top.
    const ScanString text(page);
    area.setPageText({});
    area.resetPen();
    area.addText(text.view(), Waiting::No);
    if (!text.empty())
        currentBox().show(Reveal::Later);
}

void MessageWindow::write(resource::ResourceStream& stream, uint32_t version,
                          const std::vector<ScanString>& history) const {
    writeMessageWindowRecord(stream, record(history), version);
}

// The whole record is read before any box changes. The history is returned because the caller
// keeps the backlog.
std::vector<ScanString> MessageWindow::read(resource::ResourceStream& stream, uint32_t version) {
    MessageWindowRecord r = readMessageWindowRecord(stream, version);
    restore(r);
    return std::move(r.history);
}

} // namespace text
