#pragma once
// One message box: a frame picture and a text area over it, both Screen layers (the frame
// at 59 + 10k, the text at 61 + 10k for box k, so face k's layer lies between them).
#include "graphics/MaskedPicture.h"
#include "text/LayoutFiles.h"
#include "text/TextArea.h"

#include <array>
#include <cstdint>
#include <vector>

namespace resource {
class ResourceStream;
}

namespace text {

class MessageHost;

// The box record of a saved game, as its fields stand in the file.
struct MessageBoxRecord {
    ScanString pageText;
    int32_t areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0; // the text on screen
    // From version 10: the term links' state and whether a new page is pending.
    uint32_t linksShown = 0;
    uint32_t linksEnabled = 0;
    uint32_t newPagePending = 0;
    // Versions 1 to 9: a list of texts, read and not used.
    std::vector<ScanString> oldTexts;
    ScanString frameName;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    int32_t frameTop = 0;
    int32_t frameLeft = 0;
    int32_t textLayer = 0;
    int32_t frameLayer = 0;
    friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
};

// The message window record of a saved game: the current box, the ten boxes, the text
// history (the backlog), oldest first.
struct MessageWindowRecord {
    uint32_t current = 0;
    std::array<MessageBoxRecord, MessageBoxCount> boxes;
    std::vector<ScanString> history;
    friend bool operator==(const MessageWindowRecord&, const MessageWindowRecord&) = default;
};

// The records field by field for file version v. Reading never allocates past the
// stream's end: a count that does not fit stops where the stream does.
void writeMessageBoxRecord(resource::ResourceStream& stream, const MessageBoxRecord& record,
                           uint32_t version);
MessageBoxRecord readMessageBoxRecord(resource::ResourceStream& stream, uint32_t version);
void writeMessageWindowRecord(resource::ResourceStream& stream, const MessageWindowRecord& record,
                              uint32_t version);
MessageWindowRecord readMessageWindowRecord(resource::ResourceStream& stream, uint32_t version);

// How a change of the boxes on screen is shown.
enum class Reveal {
    Wipe,    // the message wipe
    Present, // at once
    Later,   // only marked dirty: the caller reveals it (a transition, a wipe of its own)
};

inline constexpr int32_t frameLayerOf(int box) { return 59 + 10 * box; }
inline constexpr int32_t textLayerOf(int box) { return 61 + 10 * box; }

class MessageBox {
public:
    MessageBox(MessageHost& host, int32_t frameLayerId, int32_t textLayerId);
    ~MessageBox();
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    // The frame picture (the named one, else a black 8-bit picture of frameleft x frametop,
    // or of the box when both are 0), the text area, and both layers, hidden. The text
    // area's page is new.
    void build(const BoxLayout& layout);
    const BoxLayout& layout() const { return m_layout; }
    int32_t frameLayerId() const { return m_frameLayer; }
    int32_t textLayerId() const { return m_textLayer; }
    // The frame's opacity again (after the BackgroundTrans setting changed).
    void applyOpacity();

    void show(Reveal reveal);
    void hide(Reveal reveal);
    bool visible() const { return m_visible; }

    TextArea& text() { return m_text; }
    const TextArea& text() const { return m_text; }
    graphics::MaskedPicture& frame() { return m_frame; }

    // The box record of a saved game (file version v): the text area's state, the frame
    // picture's name, the box and its margins, the blank frame's size, the layer ids.
    MessageBoxRecord record() const;
    // Rebuilds the box from a record: hidden, a fresh picture with the page text as read,
    // the pen at the top, white text, the built-in line-breaking sets. The layer ids stay
    // the box's own, whatever the record says; a restored page has no term links.
    void restore(const MessageBoxRecord& record);

private:
    MessageHost& m_host;
    int32_t m_frameLayer;
    int32_t m_textLayer;
    BoxLayout m_layout;
    graphics::MaskedPicture m_frame;
    TextArea m_text;
    bool m_visible = false;
};

} // namespace text
