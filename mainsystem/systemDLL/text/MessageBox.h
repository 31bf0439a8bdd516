#pragma once
// One message box: a frame picture and a text area over it, both Screen layers (the frame
// at 59 + 10k, the text at 61 + 10k for box k, so face k's layer lies between them).
#include "graphics/MaskedPicture.h"
#include "text/LayoutFiles.h"
#include "text/TextArea.h"

#include <cstdint>

namespace resource {
class ResourceStream;
}

namespace text {

class MessageHost;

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
    void write(resource::ResourceStream& stream, uint32_t version) const;
    // Reads a box record and rebuilds the box from it: hidden, a fresh picture with the
    // page text as read, the pen at the top, white text, the built-in line-breaking sets.
    // The layer ids stay the box's own, whatever the record says.
    void restore(resource::ResourceStream& stream, uint32_t version);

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
