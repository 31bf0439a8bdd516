/*
 * Keeps one message box as two Screen layers over pictures it owns, and converts it to and from
 * its saved-game record. The constructor adds no layers: build does, and restore goes through
 * build, so both end with a hidden box that show must reveal. Showing and hiding change both
 * layers and the term links together. The free functions write and read the records field by
 * field, so the order of their statements is the file format and each pair must change together.
 */
#include "text/MessageBox.h"

#include "frame/Settings.h"
#include "resource/ResourceStream.h"
#include "text/MessageHost.h"

#include <algorithm>
#include <climits>

namespace text {

namespace {
// Adds in 64 bits, where two 32-bit values cannot wrap, and then limits the result: 2147483647 +
// 10 gives 2147483647 instead of a negative number.
int32_t clampedSum(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}
} // namespace

MessageBox::MessageBox(MessageHost& host, int32_t frameLayerId, int32_t textLayerId)
    : m_host(host), m_frameLayer(frameLayerId), m_textLayer(textLayerId), m_text(host) {}

// The body runs before the members are destroyed, so both pictures still exist while their layers
// are taken off the Screen.
MessageBox::~MessageBox() {
    // The layers must not outlive the pictures they show.
    m_host.removeLayer(m_frameLayer);
    m_host.removeLayer(m_textLayer);
}

void MessageBox::build(const BoxLayout& layout) {
    m_layout = layout;
    // Both layers go before their pictures are released or created anew, since the Screen must not
    // show a picture that is being replaced.
    m_host.removeLayer(m_frameLayer);
    m_host.removeLayer(m_textLayer);
    m_visible = false;

    m_frame.release();
    // An empty name, a failed load and a picture that loaded empty all lead to the blank frame;
    // the release drops whatever the attempt left behind.
    if (layout.frameName.empty() || !m_host.loadPicture(m_frame, layout.frameName) ||
        m_frame.empty()) {
        m_frame.release();
        // The box's size is used when both numbers are 0. With frameleft 200 and frametop 0 the
        // blank frame is 200 x 0.
        const bool boxSized = layout.frameLeft == 0 && layout.frameTop == 0;
        m_frame.create(boxSized ? layout.width : layout.frameLeft,
                       boxSized ? layout.height : layout.frameTop, 8);
    }
    m_host.addLayer(m_frameLayer, m_frame, graphics::ColourKey::none(), 1, false);
    m_host.moveLayer(m_frameLayer, layout.left, layout.top);
    // Opacity is set by layer id, so this has to follow addLayer.
    applyOpacity();

    // Saved games are outside input: geometry is summed without overflow.
    const int32_t left = clampedSum(layout.left, layout.marginLeft);
    const int32_t top = clampedSum(layout.top, layout.marginTop);
    // The margins are negated in 64 bits because the smallest int32_t has no positive counterpart.
    // A width of 160 with margins 4 and 8 leaves 148 for the text.
    m_text.create(clampedSum(layout.width, -int64_t(layout.marginLeft) - layout.marginRight),
                  clampedSum(layout.height, -int64_t(layout.marginTop) - layout.marginBottom),
                  left, top);
    // The colour key lets the frame show through wherever no text has been drawn.
    m_host.addLayer(m_textLayer, m_text.picture(), graphics::ColourKey::topLeft(), 1, false);
    m_host.moveLayer(m_textLayer, left, top);
}

// With BackgroundTrans off the frame is fully opaque, but the layout keeps its own percentage, so
// switching the setting back on needs nothing more than another call.
void MessageBox::applyOpacity() {
    m_host.setLayerOpacity(m_frameLayer, playerSettings().BackgroundTrans ? m_layout.transparency
                                                                          : 100);
}

namespace {
// Reveal::Later matches neither branch: the layers stay marked and the caller brings them to the
// screen.
void reveal(MessageHost& host, Reveal how) {
    if (how == Reveal::Wipe)
        host.messageWipe(16);
    else if (how == Reveal::Present)
        host.present();
}
} // namespace

// Both layers are marked without presenting, so frame and text appear in one step through the
// reveal at the end. Calling it on a visible box is allowed; MessageWindow::revealShown relies on
// that.
void MessageBox::show(Reveal how) {
    m_host.showLayer(m_frameLayer, false);
    m_host.showLayer(m_textLayer, false);
    m_visible = true;
    m_text.setLinksShown(true);
    m_text.setLinksEnabled(true);
    reveal(m_host, how);
}

// The page text is left alone, so a later show brings the same page back; clearing it is up to the
// caller.
void MessageBox::hide(Reveal how) {
    m_host.hideLayer(m_frameLayer, false);
    m_host.hideLayer(m_textLayer, false);
    m_visible = false;
    m_text.setLinksShown(false);
    m_text.setLinksEnabled(false);
    reveal(m_host, how);
}

namespace {

// The casts keep the bit pattern: -1 is stored as FFFFFFFF and reads back as -1.
void writeI32(resource::ResourceStream& s, int32_t v) { s.writeU32(static_cast<uint32_t>(v)); }
int32_t readI32(resource::ResourceStream& s) { return static_cast<int32_t>(s.readU32()); }

void writeRect(resource::ResourceStream& s, int32_t l, int32_t t, int32_t r, int32_t b) {
    writeI32(s, l);
    writeI32(s, t);
    writeI32(s, r);
    writeI32(s, b);
}

} // namespace

void writeMessageBoxRecord(resource::ResourceStream& stream, const MessageBoxRecord& r,
                           uint32_t version) {
    stream.writeCountedString(r.pageText.view());
    writeRect(stream, r.areaLeft, r.areaTop, r.areaRight, r.areaBottom);
    // Three layouts exist: from version 10 three link and page flags, for 1 to 9 a counted list of
    // texts, and for 0 nothing between the area and the frame name.
    if (version >= 10) {
        stream.writeU32(r.linksShown);
        stream.writeU32(r.linksEnabled);
        stream.writeU32(r.newPagePending);
    } else if (version >= 1) {
        stream.writeU32(static_cast<uint32_t>(r.oldTexts.size()));
        for (const ScanString& text : r.oldTexts)
            stream.writeCountedString(text.view());
    }
    stream.writeCountedString(r.frameName.view());
    writeRect(stream, r.left, r.top, r.right, r.bottom);
    writeRect(stream, r.marginLeft, r.marginTop, r.marginRight, r.marginBottom);
    // Here top comes before left, the reverse of the rectangles above; the reader follows the same
    // order.
    writeI32(stream, r.frameTop);
    writeI32(stream, r.frameLeft);
    writeI32(stream, r.textLayer);
    writeI32(stream, r.frameLayer);
}

MessageBoxRecord readMessageBoxRecord(resource::ResourceStream& stream, uint32_t version) {
    MessageBoxRecord r;
    r.pageText = stream.readCountedString();
    r.areaLeft = readI32(stream);
    r.areaTop = readI32(stream);
    r.areaRight = readI32(stream);
    r.areaBottom = readI32(stream);
    if (version >= 10) {
        r.linksShown = stream.readU32();
        r.linksEnabled = stream.readU32();
        r.newPagePending = stream.readU32();
    } else if (version >= 1) {
        const uint32_t count = stream.readU32();
        // A stream that already ran short at the count does not enter the loop.
        for (uint32_t i = 0; i < count && !stream.shortRead(); ++i) {
            ScanString text = stream.readCountedString();
            if (stream.shortRead())
                break; // not a text of the file
            r.oldTexts.push_back(std::move(text));
        }
    }
    r.frameName = stream.readCountedString();
    r.left = readI32(stream);
    r.top = readI32(stream);
    r.right = readI32(stream);
    r.bottom = readI32(stream);
    r.marginLeft = readI32(stream);
    r.marginTop = readI32(stream);
    r.marginRight = readI32(stream);
    r.marginBottom = readI32(stream);
    r.frameTop = readI32(stream);
    r.frameLeft = readI32(stream);
    r.textLayer = readI32(stream);
    r.frameLayer = readI32(stream);
    return r;
}

void writeMessageWindowRecord(resource::ResourceStream& stream, const MessageWindowRecord& r,
                              uint32_t version) {
    // The boxes carry no count in the file, so MessageBoxCount is part of the format; the history
    // does have one.
    stream.writeU32(r.current);
    for (const MessageBoxRecord& box : r.boxes)
        writeMessageBoxRecord(stream, box, version);
    stream.writeU32(static_cast<uint32_t>(r.history.size()));
    for (const ScanString& text : r.history)
        stream.writeCountedString(text.view());
}

MessageWindowRecord readMessageWindowRecord(resource::ResourceStream& stream, uint32_t version) {
    MessageWindowRecord r;
    r.current = stream.readU32();
    for (MessageBoxRecord& box : r.boxes)
        box = readMessageBoxRecord(stream, version);
    const uint32_t count = stream.readU32();
    for (uint32_t i = 0; i < count && !stream.shortRead(); ++i) {
        ScanString text = stream.readCountedString();
        if (stream.shortRead())
            break; // not a text of the file
        r.history.push_back(std::move(text));
    }
    return r;
}

// Takes a snapshot without changing the box. The record holds edges where the layout holds sizes:
// left 330 and width 160 become right 490. oldTexts stays empty, so writing for versions 1 to 9
// stores a count of 0.
MessageBoxRecord MessageBox::record() const {
    MessageBoxRecord r;
    r.pageText = m_text.pageText();
    const platform::Rect area = m_text.screenRect();
    r.areaLeft = area.left;
    r.areaTop = area.top;
    r.areaRight = area.right;
    r.areaBottom = area.bottom;
    r.linksShown = m_text.linksShown() ? 1 : 0;
    r.linksEnabled = m_text.linksEnabled() ? 1 : 0;
    r.newPagePending = m_text.newPagePending() ? 1 : 0;
    r.frameName = m_layout.frameName;
    r.left = m_layout.left;
    r.top = m_layout.top;
    r.right = clampedSum(m_layout.left, m_layout.width);
    r.bottom = clampedSum(m_layout.top, m_layout.height);
    r.marginLeft = m_layout.marginLeft;
    r.marginTop = m_layout.marginTop;
    r.marginRight = m_layout.marginRight;
    r.marginBottom = m_layout.marginBottom;
    r.frameTop = m_layout.frameTop;
    r.frameLeft = m_layout.frameLeft;
    r.textLayer = m_textLayer;
    r.frameLayer = m_frameLayer;
    return r;
}

void MessageBox::restore(const MessageBoxRecord& r) {
    // The area on the screen follows from the box and its margins; links are not restored.
    BoxLayout layout = m_layout; // the transparency is the layout file's
    layout.frameName = r.frameName;
    layout.left = r.left;
    layout.top = r.top;
    // Turns the edges back into sizes, the inverse of record(): 490 - 330 gives 160.
    layout.width = clampedSum(r.right, -int64_t(layout.left));
    layout.height = clampedSum(r.bottom, -int64_t(layout.top));
    layout.marginLeft = r.marginLeft;
    layout.marginTop = r.marginTop;
    layout.marginRight = r.marginRight;
    layout.marginBottom = r.marginBottom;
    layout.frameTop = r.frameTop;
    layout.frameLeft = r.frameLeft;

    // build starts a new page, so the saved text and the pending flag must be set after it.
    build(layout);
    m_text.resetPen();
    m_text.setNoStart(builtInNoStart());
    m_text.setNoEnd(builtInNoEnd());
    // This stores the text; MessageWindow::redrawCurrentPage later draws it for the current box.
    m_text.setPageText(r.pageText.view());
    m_text.setNewPagePending(r.newPagePending != 0);
}

} // namespace text
