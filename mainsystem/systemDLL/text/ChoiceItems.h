#pragma once
// The classes of choice items: picture buttons and their kin (CHOICE types 0, 2, 3, 9, 10,
// 17), text buttons (type 1 and a CHOICE with text and a position), the text choices of
// the choice menu and the term links of message text.
//
// Picture buttons show one strip picture (frames side by side) on one Screen layer, the
// layer id of attach, without a colour key. Their pictures come from the picture folder
// (MessageHost::loadScenePicture); names are separated by ';'. Several names are joined
// into a 24-bit strip of (frames x width of the first) x its height, black, with an 8-bit
// mask when any of them has one; a name that loads nothing leaves its frame black, and
// when the first one loads nothing the strip and the hit rectangle are empty (no layer,
// nothing to hit).
//
// Reactions present what they change, except the term links (they only mark their span
// dirty) and show (the menu reveals the items itself). Frames of the animated buttons are
// guarded by the Screen's lock: their ticker runs on the presentation thread.
#include "graphics/MaskedPicture.h"
#include "text/ChoiceItem.h"
#include "text/TextArea.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace text {

class MessageBox;

// The names of a `file` attribute, split on ';'.
std::vector<ScanString> pictureNames(std::string_view file);

// Joins the named pictures side by side into strip: frame j is picture j, drawn at
// (j x width of the first, 0) through its mask. Answers false, leaving the strip empty,
// when the first picture loads nothing.
bool joinStrip(const ChoiceEnvironment& env, const std::vector<ScanString>& names,
               graphics::MaskedPicture& strip);

// What picture buttons share: the strip, its layer and its frames.
class StripButton : public ChoiceItem {
public:
    ~StripButton() override;
    const graphics::MaskedPicture& strip() const { return m_strip; }
    int32_t frames() const { return m_frames; }
    int32_t frame() const { return m_frame; }

    void moveBy(int32_t dx, int32_t dy) override;
    // Adds the layer (hidden, at the hit rectangle's corner) and gives it the look of the
    // item's state (attachLook).
    void attach(SelectionObject* selection, int32_t value, int32_t position,
                int32_t layerId = -1) override;
    void detach() override;
    // Visible, the resting look (unhighlight's, unpresented), the layer shown.
    void show() override;
    void hide() override;

protected:
    // x, y: the hit rectangle's corner. A single picture is the strip as it stands, with
    // singleFrames frames; several names are joined, one frame each, at most maxNames.
    StripButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y,
                int32_t singleFrames, size_t maxNames);
    // For classes that build their strip themselves.
    StripButton(ChoiceEnvironment& env, int32_t x, int32_t y);

    // The strip is set: the hit rectangle follows it (empty for an empty strip).
    void stripBuilt(int32_t frames);
    bool hasLayer() const { return m_layerAdded; }
    // Shows the frame (a frame the strip does not have shows its last one).
    void showFrame(int32_t frame, bool present);
    // The press every picture button shares: the layer moved by (2, 2) showing
    // pressedFrame (none: -1 keeps the frame), presented, the pause, back, showing
    // afterFrame, presented.
    void pressLook(int32_t pressedFrame, int32_t afterFrame);
    virtual void attachLook() {}
    virtual void restingLook() {}

    graphics::MaskedPicture m_strip;
    int32_t m_frames = 1;
    int32_t m_frame = 0;
    bool m_layerAdded = false;
};

// CHOICE type 0: one strip of three frames, or up to four names (one frame each). Frame 0
// at rest, 1 highlighted, 2 pressed; disabled, frame 3 when the strip has four frames.
class PictureButton : public StripButton {
public:
    PictureButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y);
    int32_t kindCode() const override { return 0; }
    void highlight() override;
    void unhighlight() override;
    void press() override;

protected:
    void attachLook() override;
    void restingLook() override;
};

// CHOICE type 10: a picture button whose press also puts the cursor marks (layers 268 and
// 269) beside it: 268 ending at x = 274, 269 at x = 532, both centred on it vertically.
class CursorButton : public PictureButton {
public:
    CursorButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y);
    int32_t kindCode() const override { return 10; }
    void press() override;
};

// CHOICE type 2: with several names, the first one as a 100 x 75 thumbnail on a strip of
// (names, at most 2) + 1 frames of 100 x 75, fully opaque; highlighted, frame 1 shows the
// thumbnail inside a 3-pixel border of 0xFF7800. A single name is a one-frame strip that
// highlighting leaves as it is.
class ThumbnailButton : public StripButton {
public:
    ThumbnailButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y);
    int32_t kindCode() const override { return 0; }
    void highlight() override;
    void unhighlight() override;
    void press() override;

    static constexpr int32_t Width = 100;
    static constexpr int32_t Height = 75;
    static constexpr uint32_t BorderColour = 0xFF7800;

protected:
    void restingLook() override;

private:
    graphics::Picture m_thumbnail; // empty with a single name
};

// CHOICE type 3: two names as two frames (open, closed), or one picture. It shows the
// closed frame when its choice is disabled and is never picked: attach disables it.
class StatePicture : public StripButton {
public:
    StatePicture(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y);
    int32_t kindCode() const override { return 3; }

protected:
    void attachLook() override;
};

// CHOICE type 9: any number n of names (at least four to animate), or one picture. Frames
// 0 .. n-3 cycle on the ticker, n-2 is the pressed look, n-1 the highlighted one. With
// fewer than four frames it stays at frame 0.
class AnimatedButton : public StripButton {
public:
    AnimatedButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y);
    int32_t kindCode() const override { return 9; }

    void attach(SelectionObject* selection, int32_t value, int32_t position,
                int32_t layerId = -1) override;
    void detach() override;
    // Starts at a random frame 0 <= r < n - 3.
    void show() override;
    void hide() override;
    void enable() override;
    void disable() override;
    void highlight() override;
    void unhighlight() override;
    void press() override;

    bool animates() const { return m_frames >= 4; }
    bool hovered() const { return m_hovered; }
    // One step of the animation: f -> f + 1 while f < n - 3, else 0, for a button that is
    // attached, visible, enabled, not discarded and not hovered. Answers whether the frame
    // changed. Takes the Screen's lock (the ticker already holds it).
    bool advance();

private:
    int32_t m_remembered = 0;
    bool m_hovered = false;
};

// The ticker of the animated buttons (Screen ticker slot 2, presentation thread): on every
// third tick (tick counted from 1 since the ticker was set) every AnimatedButton of the
// list advances one frame. Answers whether any frame changed. The list must not change
// while the ticker is set (clearTicker returns only when it no longer runs).
bool advanceAnimatedButtons(std::vector<ChoiceItem*>& items, int32_t tick);

// CHOICE type 17: a switch. One strip of six frames, or up to six names. Off: 0 at rest,
// 1 highlighted; on: 3 and 4; 2 is the pressed look. Always enabled; the state starts as
// given (the `disable` condition's result) and flips at each press.
class ToggleButton : public StripButton {
public:
    ToggleButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y, bool on);
    int32_t kindCode() const override { return 17; }
    bool on() const { return m_on; }
    void highlight() override;
    void unhighlight() override;
    // Flips the state, then presses like a picture button, ending on the new state's
    // highlighted frame.
    void press() override;

protected:
    void attachLook() override;
    void restingLook() override;

private:
    bool m_on;
};

// A text at (x, y) on one layer with the top-left colour key, in a 24-pixel font: the
// button is the text's extent plus 26 pixels wide and 14 high. White, pure red (255)
// highlighted.
class TextButton : public ChoiceItem {
public:
    TextButton(ChoiceEnvironment& env, std::string_view text, int32_t x, int32_t y);
    ~TextButton() override;
    int32_t kindCode() const override { return 1; }
    ScanString label() const override { return m_text; }

    void attach(SelectionObject* selection, int32_t value, int32_t position,
                int32_t layerId = -1) override;
    void detach() override;
    void show() override;
    void hide() override;
    void highlight() override;
    void unhighlight() override;

    void setHighlightColour(uint32_t colour) { m_highlightColour = colour; }
    void setNormalColour(uint32_t colour) { m_normalColour = colour; }
    uint32_t highlightColour() const { return m_highlightColour; }
    uint32_t normalColour() const { return m_normalColour; }
    const ScanString& text() const { return m_text; }
    TextArea& area() { return m_area; }

    // The text (counted), the highlight and normal colours (4 bytes each), then the base.
    void write(resource::ResourceStream& stream) const override;
    void read(resource::ResourceStream& stream) override;

    static constexpr int32_t FontSize = 24;
    static constexpr int32_t ExtraWidth = 26;
    static constexpr int32_t ExtraHeight = 14;

private:
    void draw(uint32_t colour, bool present);

    ScanString m_text;
    uint32_t m_highlightColour = 0x0000FF;
    uint32_t m_normalColour = White;
    TextArea m_area;
    bool m_layerAdded = false;
};

// A choice of the choice menu: a small message box laid out by its CHOICE.INI section
// (frame layer = the layer of attach, text layer one above), the text bold and centred in
// the box; highlighted, the cursor marks (layers 268, 269) stand left and right of it.
class TextChoice : public ChoiceItem {
public:
    TextChoice(ChoiceEnvironment& env, const ChoiceButtonLayout& layout, int32_t position,
               std::string_view text);
    ~TextChoice() override;
    int32_t kindCode() const override { return 2; }
    ScanString label() const override { return m_text; }

    // Builds the box and draws the text in the enabled or disabled look; empty sounds
    // take the section's onSE and pushSE.
    void attach(SelectionObject* selection, int32_t value, int32_t position,
                int32_t layerId = -1) override;
    // Also lets go of the box.
    void detach() override;
    void show() override;
    void hide() override;
    void highlight() override;
    void unhighlight() override;
    void press() override;

    void setHighlightColour(uint32_t colour) { m_highlightColour = colour; }
    void setNormalColour(uint32_t colour) { m_normalColour = colour; }
    void setDisabledColour(uint32_t colour) { m_disabledColour = colour; }

    int32_t position() const { return m_position; }
    const ChoiceButtonLayout& layout() const { return m_layout; }
    // The box, while attached (else null).
    MessageBox* box() { return m_box.get(); }
    // The width of the text as last drawn.
    int32_t textWidth() const { return m_textWidth; }

    static constexpr uint32_t HighlightColour = 0xFFFF00;
    static constexpr uint32_t NormalColour = 0x7F7F7F;
    static constexpr uint32_t DisabledColour = 0x909090;

private:
    void draw(uint32_t colour);
    void useFrame(graphics::Picture* frame);
    void highlightLook();
    void unhighlightLook();
    graphics::Picture* normalFrame();
    void loadFrame(graphics::MaskedPicture& picture, const ScanString& name);

    ChoiceButtonLayout m_layout;
    int32_t m_position;
    ScanString m_text;
    uint32_t m_highlightColour = HighlightColour;
    uint32_t m_normalColour = NormalColour;
    uint32_t m_disabledColour = DisabledColour;
    int32_t m_textWidth = 0;
    // The frames the box changes to; declared before the box, which shows them.
    graphics::MaskedPicture m_onFrame;
    graphics::MaskedPicture m_pushFrame;
    graphics::MaskedPicture m_disableFrame;
    graphics::Picture* m_shownFrame = nullptr;
    std::unique_ptr<MessageBox> m_box;
};

// A term link: the words between T and /T in a text picture. It has no layer: it draws
// into the text picture it lies on. The span (picture coordinates) is kept as a 24-bit
// copy with pure white turned into the terminology colour; shown and unhighlighted the
// copy is drawn over the span, highlighted the terminology colour in the span becomes pure
// red. Each only marks the span dirty.
class TermLink : public ChoiceItem {
public:
    // The span is clipped to the picture; (screenLeft, screenTop) is where the picture's
    // corner is on the screen. The picture must outlive the link.
    TermLink(ChoiceEnvironment& env, graphics::MaskedPicture& textPicture, int32_t screenLeft,
             int32_t screenTop, std::string_view href, const platform::Rect& span);
    int32_t kindCode() const override { return 8; }

    // Only joins the selection object: the link has no layer.
    void attach(SelectionObject* selection, int32_t value, int32_t position,
                int32_t layerId = -1) override;
    void show() override;
    void highlight() override;
    void unhighlight() override;

    const platform::Rect& span() const { return m_span; }
    uint32_t highlightColour() const { return m_highlightColour; }
    uint32_t termColour() const { return m_termColour; }

    // The highlight colour (4 bytes), the span (4 x 4 bytes), then the base. Reading takes
    // the copy of the span again from the text picture.
    void write(resource::ResourceStream& stream) const override;
    void read(resource::ResourceStream& stream) override;

private:
    void takeCopy();
    void drawCopy();
    void markDirty();

    graphics::MaskedPicture& m_picture;
    int32_t m_screenLeft;
    int32_t m_screenTop;
    platform::Rect m_span;
    uint32_t m_termColour;
    uint32_t m_highlightColour = 0x0000FF;
    graphics::Picture m_copy;
};

// The makers of the game's items, sharing env (which must outlive the items). A picture
// choice of type 1 is a text button showing its `file` text.
ChoiceItemMakers choiceItemMakers(ChoiceEnvironment& env);

} // namespace text
