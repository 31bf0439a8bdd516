#include "text/MessageBox.h"

#include "frame/Settings.h"
#include "resource/ResourceStream.h"
#include "text/MessageHost.h"

#include <algorithm>
#include <climits>

namespace text {

namespace {
int32_t clampedSum(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}
} // namespace

MessageBox::MessageBox(MessageHost& host, int32_t frameLayerId, int32_t textLayerId)
    : m_host(host), m_frameLayer(frameLayerId), m_textLayer(textLayerId), m_text(host) {}

MessageBox::~MessageBox() {
    // The layers must not outlive the pictures they show.
    m_host.removeLayer(m_frameLayer);
    m_host.removeLayer(m_textLayer);
}

void MessageBox::build(const BoxLayout& layout) {
    m_layout = layout;
    m_host.removeLayer(m_frameLayer);
    m_host.removeLayer(m_textLayer);
    m_visible = false;

    m_frame.release();
    if (layout.frameName.empty() || !m_host.loadPicture(m_frame, layout.frameName) ||
        m_frame.empty()) {
        m_frame.release();
        const bool boxSized = layout.frameLeft == 0 && layout.frameTop == 0;
        m_frame.create(boxSized ? layout.width : layout.frameLeft,
                       boxSized ? layout.height : layout.frameTop, 8);
    }
    m_host.addLayer(m_frameLayer, m_frame, graphics::ColourKey::none(), 1, false);
    m_host.moveLayer(m_frameLayer, layout.left, layout.top);
    applyOpacity();

    // Saved games are outside input: geometry is summed without overflow.
    const int32_t left = clampedSum(layout.left, layout.marginLeft);
    const int32_t top = clampedSum(layout.top, layout.marginTop);
    m_text.create(clampedSum(layout.width, -int64_t(layout.marginLeft) - layout.marginRight),
                  clampedSum(layout.height, -int64_t(layout.marginTop) - layout.marginBottom),
                  left, top);
    m_host.addLayer(m_textLayer, m_text.picture(), graphics::ColourKey::topLeft(), 1, false);
    m_host.moveLayer(m_textLayer, left, top);
}

void MessageBox::applyOpacity() {
    m_host.setLayerOpacity(m_frameLayer, playerSettings().BackgroundTrans ? m_layout.transparency
                                                                          : 100);
}

namespace {
void reveal(MessageHost& host, Reveal how) {
    if (how == Reveal::Wipe)
        host.messageWipe(16);
    else if (how == Reveal::Present)
        host.present();
}
} // namespace

void MessageBox::show(Reveal how) {
    m_host.showLayer(m_frameLayer, false);
    m_host.showLayer(m_textLayer, false);
    m_visible = true;
    m_text.setLinksShown(true);
    m_text.setLinksEnabled(true);
    reveal(m_host, how);
}

void MessageBox::hide(Reveal how) {
    m_host.hideLayer(m_frameLayer, false);
    m_host.hideLayer(m_textLayer, false);
    m_visible = false;
    m_text.setLinksShown(false);
    m_text.setLinksEnabled(false);
    reveal(m_host, how);
}

namespace {

void writeI32(resource::ResourceStream& s, int32_t v) { s.writeU32(static_cast<uint32_t>(v)); }
int32_t readI32(resource::ResourceStream& s) { return static_cast<int32_t>(s.readU32()); }

void writeRect(resource::ResourceStream& s, int32_t l, int32_t t, int32_t r, int32_t b) {
    writeI32(s, l);
    writeI32(s, t);
    writeI32(s, r);
    writeI32(s, b);
}

} // namespace

void MessageBox::write(resource::ResourceStream& stream, uint32_t version) const {
    stream.writeCountedString(m_text.pageText().view());
    const platform::Rect area = m_text.screenRect();
    writeRect(stream, area.left, area.top, area.right, area.bottom);
    if (version >= 10) {
        stream.writeU32(m_text.linksShown() ? 1 : 0);
        stream.writeU32(m_text.linksEnabled() ? 1 : 0);
        stream.writeU32(m_text.newPagePending() ? 1 : 0);
    } else if (version >= 1) {
        stream.writeU32(0);
    }
    stream.writeCountedString(m_layout.frameName.view());
    writeRect(stream, m_layout.left, m_layout.top, clampedSum(m_layout.left, m_layout.width),
              clampedSum(m_layout.top, m_layout.height));
    writeRect(stream, m_layout.marginLeft, m_layout.marginTop, m_layout.marginRight,
              m_layout.marginBottom);
    writeI32(stream, m_layout.frameTop);
    writeI32(stream, m_layout.frameLeft);
    writeI32(stream, m_textLayer);
    writeI32(stream, m_frameLayer);
}

void MessageBox::restore(resource::ResourceStream& stream, uint32_t version) {
    const ScanString pageText = stream.readCountedString();
    for (int i = 0; i < 4; ++i)
        readI32(stream); // the area on the screen follows from the box and its margins
    bool newPagePending = false;
    if (version >= 10) {
        stream.readU32(); // links shown and enabled: a restored page has no links
        stream.readU32();
        newPagePending = stream.readU32() != 0;
    } else if (version >= 1) {
        const uint32_t count = stream.readU32();
        // Read and not used; a count past the stream's end stops at it.
        for (uint32_t i = 0; i < count && stream.position() < stream.size(); ++i)
            stream.readCountedString();
    }
    BoxLayout layout = m_layout; // the transparency is the layout file's
    layout.frameName = stream.readCountedString();
    layout.left = readI32(stream);
    layout.top = readI32(stream);
    layout.width = clampedSum(readI32(stream), -int64_t(layout.left));
    layout.height = clampedSum(readI32(stream), -int64_t(layout.top));
    layout.marginLeft = readI32(stream);
    layout.marginTop = readI32(stream);
    layout.marginRight = readI32(stream);
    layout.marginBottom = readI32(stream);
    layout.frameTop = readI32(stream);
    layout.frameLeft = readI32(stream);
    readI32(stream); // the layer ids: a box's are fixed by its number
    readI32(stream);

    build(layout);
    m_text.resetPen();
    m_text.setNoStart(builtInNoStart());
    m_text.setNoEnd(builtInNoEnd());
    m_text.setPageText(pageText.view());
    m_text.setNewPagePending(newPagePending);
}

} // namespace text
