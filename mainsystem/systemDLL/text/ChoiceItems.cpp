/*
 * Gives each kind of pickable item its looks and its reactions to highlight, unhighlight and
 * press. Strip buttons keep their looks side by side in one picture and switch the layer's frame,
 * text buttons and text choices redraw their text in another colour, and a term link has no layer
 * but recolours pixels of the message text. Items with layers take them in attach and give them up
 * in detach, so attach has to come before show. Animated buttons are also changed by a ticker,
 * which is why their state is guarded by the Screen's lock.
 */
#include "text/ChoiceItems.h"

#include "graphics/PixelOps.h"
#include "resource/ResourceStream.h"
#include "text/GlyphDraw.h"
#include "text/MessageBox.h"
#include "text/MessageHost.h"

#include <algorithm>
#include <memory>

namespace text {

namespace {

constexpr int32_t PressShift = 2;
constexpr int32_t PressPauseMs = 500;

void writeI32(resource::ResourceStream& stream, int32_t v) {
    stream.writeU32(static_cast<uint32_t>(v));
}
int32_t readI32(resource::ResourceStream& stream) {
    return static_cast<int32_t>(stream.readU32());
}

void writeRect(resource::ResourceStream& stream, const platform::Rect& r) {
    writeI32(stream, r.left);
    writeI32(stream, r.top);
    writeI32(stream, r.right);
    writeI32(stream, r.bottom);
}

platform::Rect readRect(resource::ResourceStream& stream) {
    platform::Rect r;
    r.left = readI32(stream);
    r.top = readI32(stream);
    r.right = readI32(stream);
    r.bottom = readI32(stream);
    return r;
}

// On failure the picture is left released, so callers may ignore the answer and test empty()
// later.
bool loadOne(const ChoiceEnvironment& env, graphics::MaskedPicture& picture, const ScanString& name) {
    const bool loaded = !name.empty() && (env.picturesFromGameFolder
                                              ? env.host.loadPicture(picture, name.view())
                                              : env.host.loadScenePicture(picture, name.view()));
    if (!loaded || picture.empty()) {
        picture.release();
        return false;
    }
    return true;
}

} // namespace

// Empty pieces keep their place, so that later names keep their frame numbers: "a;;b" gives three
// names, the second empty, and "a;" gives two.
std::vector<ScanString> pictureNames(std::string_view file) {
    std::vector<ScanString> names;
    if (file.empty())
        return names;
    size_t start = 0;
    for (;;) {
        const size_t end = file.find(';', start);
        names.emplace_back(file.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                            : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return names;
}

// The first picture sets the frame size and must load; a later one that fails leaves its frame
// without a picture. Three names with a first picture 100 wide give a strip of 300, the third
// drawn at x = 200. On failure the strip is left released.
bool joinStrip(const ChoiceEnvironment& env, const std::vector<ScanString>& names,
               graphics::MaskedPicture& strip) {
    strip.release();
    if (names.empty())
        return false;
    const size_t n = names.size();
    std::unique_ptr<graphics::MaskedPicture[]> pictures(new graphics::MaskedPicture[n]);
    std::vector<bool> loaded(n);
    bool anyMask = false;
    for (size_t j = 0; j < n; ++j) {
        loaded[j] = loadOne(env, pictures[j], names[j]);
        anyMask = anyMask || (loaded[j] && pictures[j].hasMask());
    }
    if (!loaded[0])
        return false;
    const int32_t w = pictures[0].width();
    const int32_t h = pictures[0].height();
    // Multiplied in 64 bits, so that a long list of names cannot overflow before the width is
    // compared with the limit.
    const int64_t width = int64_t(w) * int64_t(n);
    if (width > graphics::MaxPictureSide || !strip.create(static_cast<int32_t>(width), h, 24)) {
        strip.release();
        return false;
    }
    if (anyMask && !strip.mask().create(static_cast<int32_t>(width), h, 8)) {
        strip.release();
        return false;
    }
    for (size_t j = 0; j < n; ++j) {
        if (!loaded[j])
            continue;
        const graphics::MaskedPicture& p = pictures[j];
        const int32_t x = static_cast<int32_t>(j) * w;
        // A picture larger than the first keeps to its own frame.
        const int32_t pw = std::min(p.width(), w);
        const int32_t ph = std::min(p.height(), h);
        graphics::drawOver(p, strip, x, 0, 0, 0, pw, ph, graphics::ColourKey::none(), 100);
        if (!anyMask)
            continue;
        // drawOver keeps the combined coverage only for masked 24-bit pictures: an opaque
        // picture covers its frame, a masked palette picture brings its own mask.
        const graphics::Picture* mask = graphics::usableMask(p);
        if (!mask)
            strip.mask().fill({x, 0, x + pw, ph}, 255);
        else if (p.bits() != 24)
            graphics::blit(*mask, strip.mask(), x, 0, 0, 0, pw, ph, 255);
    }
    return true;
}

// ---- StripButton

StripButton::StripButton(ChoiceEnvironment& env, int32_t x, int32_t y) : ChoiceItem(env) {
    // The rectangle has no size until stripBuilt knows the frames.
    rect = {x, y, x, y};
}

StripButton::StripButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y,
                         int32_t singleFrames, size_t maxNames)
    : StripButton(env, x, y) {
    std::vector<ScanString> names = pictureNames(file);
    // A single name is taken as a finished strip of singleFrames frames; with several names each
    // picture becomes one frame, and names beyond maxNames are dropped.
    if (names.size() <= 1) {
        if (!names.empty())
            loadOne(env, m_strip, names[0]);
        stripBuilt(singleFrames);
        return;
    }
    if (names.size() > maxNames)
        names.resize(maxNames);
    joinStrip(env, names, m_strip);
    stripBuilt(static_cast<int32_t>(names.size()));
}

StripButton::~StripButton() {
    // The layer must not outlive the strip it shows.
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
}

// Sets the frame count and the hit rectangle, which covers one frame and not the strip: 300 pixels
// with 3 frames give a width of 100. Without a picture the rectangle has no area and the count is
// 1, which keeps the clamp in showFrame valid.
void StripButton::stripBuilt(int32_t frames) {
    m_frames = std::max(frames, 1);
    if (m_strip.empty()) {
        m_frames = 1;
        rect.right = rect.left;
        rect.bottom = rect.top;
        return;
    }
    rect.right = rect.left + m_strip.width() / m_frames;
    rect.bottom = rect.top + m_strip.height();
}

void StripButton::moveBy(int32_t dx, int32_t dy) {
    ChoiceItem::moveBy(dx, dy);
    if (m_layerAdded)
        m_env.host.moveLayer(m_layer, rect.left, rect.top);
}

void StripButton::attach(SelectionObject* selection, int32_t itemValue, int32_t position,
                         int32_t layerId) {
    // The old layer has to go while m_layer still holds its number; the base attach overwrites it.
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
    m_layerAdded = false;
    ChoiceItem::attach(selection, itemValue, position, layerId);
    m_frame = 0;
    if (!m_strip.empty()) {
        m_env.host.addLayer(m_layer, m_strip, graphics::ColourKey::none(), m_frames, false);
        m_env.host.moveLayer(m_layer, rect.left, rect.top);
        m_layerAdded = true;
    }
    // The subclass picks its first frame last, when the layer exists to receive it and m_frame has
    // been reset.
    attachLook();
}

void StripButton::detach() {
    // The base detach calls the virtual hide, which still needs the layer; only then is it
    // removed. Clearing m_layerAdded keeps the destructor from removing it a second time.
    ChoiceItem::detach();
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
    m_layerAdded = false;
}

void StripButton::show() {
    visible = true;
    // The frame is set before the layer appears, so that a highlight left from earlier is not
    // shown first.
    restingLook();
    if (m_layerAdded)
        m_env.host.showLayer(m_layer, false);
}

void StripButton::hide() {
    visible = false;
    if (m_layerAdded)
        m_env.host.hideLayer(m_layer, false);
}

// Frames outside the strip are clamped, so a button with one frame stays on frame 0 whatever look
// is asked for. The frame number is stored even without a layer, and it changes together with the
// layer's frame under the lock, because the ticker of animated buttons uses both.
void StripButton::showFrame(int32_t frame, bool present) {
    frame = std::clamp(frame, 0, m_frames - 1);
    {
        ScreenLock lock(m_env.host);
        m_frame = frame;
        if (m_layerAdded)
            m_env.host.setLayerFrame(m_layer, frame, false);
    }
    if (present && m_layerAdded)
        m_env.host.present();
}

// Shows a press by shifting the layer 2 pixels right and down, waiting, and putting it back. Only
// the layer moves; rect stays unchanged and supplies the way back. A negative frame number means
// that the current frame is kept. The script thread is held for the whole pause.
void StripButton::pressLook(int32_t pressedFrame, int32_t afterFrame) {
    if (!m_layerAdded)
        return; // nothing to see
    MessageHost& host = m_env.host;
    host.moveLayer(m_layer, rect.left + PressShift, rect.top + PressShift);
    if (pressedFrame >= 0)
        showFrame(pressedFrame, false);
    host.present();
    m_env.pause(PressPauseMs);
    host.moveLayer(m_layer, rect.left, rect.top);
    if (afterFrame >= 0)
        showFrame(afterFrame, false);
    host.present();
}

// ---- PictureButton, CursorButton

PictureButton::PictureButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y)
    : StripButton(env, file, x, y, 3, 4) {}

// A disabled button shows its fourth frame if it has one, else the normal frame. restingLook
// leaves a disabled button alone, so this choice survives show.
void PictureButton::attachLook() {
    if (!enabled)
        showFrame(m_frames >= 4 ? 3 : 0, false);
}

void PictureButton::restingLook() {
    if (enabled)
        showFrame(0, false);
}

void PictureButton::highlight() {
    if (enabled)
        showFrame(1, true);
}

void PictureButton::unhighlight() {
    if (enabled)
        showFrame(0, true);
}

void PictureButton::press() {
    // Ends on the highlight frame, not the normal one; unhighlight brings that back.
    if (enabled)
        pressLook(2, 1);
}

CursorButton::CursorButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y)
    : PictureButton(env, file, x, y) {}

void CursorButton::press() {
    if (!enabled)
        return;
    PictureButton::press();
    MessageHost& host = m_env.host;
    // Centres the marks on the button's height: top 100, height 40 and a mark 20 high give y =
    // 110. Across the screen their places are fixed, whatever the button's own x: the left mark
    // ends at 274 and the right one starts at 532.
    const int32_t y = rect.top + (rect.height() - m_env.cursorHeight) / 2;
    host.moveLayer(CursorLeftLayer, 274 - m_env.cursorWidth, y);
    host.moveLayer(CursorRightLayer, 532, y);
    host.showLayer(CursorLeftLayer, false);
    host.showLayer(CursorRightLayer, false);
    host.present();
}

// ---- ThumbnailButton

ThumbnailButton::ThumbnailButton(ChoiceEnvironment& env, std::string_view file, int32_t x,
                                 int32_t y)
    : StripButton(env, x, y) {
    const std::vector<ScanString> names = pictureNames(file);
    if (names.size() <= 1) {
        if (!names.empty())
            loadOne(env, m_strip, names[0]);
        stripBuilt(1);
        return;
    }
    // Two or more names give three frames, and only the first name is loaded. Frame 0 shows the
    // picture; highlight paints the other two from it.
    const int32_t frames = static_cast<int32_t>(std::min<size_t>(names.size(), 2)) + 1;
    graphics::MaskedPicture first;
    if (!loadOne(env, first, names[0]) || !m_strip.create(frames * Width, Height, 24) ||
        !m_strip.mask().create(frames * Width, Height, 8)) {
        m_strip.release();
        stripBuilt(1);
        return;
    }
    // The mask is opaque over the full strip, including the frames that highlight paints later.
    m_strip.mask().fill(255);
    graphics::drawOver(first, m_strip, 0, 0, 0, 0, std::min(first.width(), Width),
                       std::min(first.height(), Height), graphics::ColourKey::none(), 100);
    // A copy of the finished first frame serves as the source for highlight. If it cannot be made
    // it stays empty, and highlight does nothing.
    if (m_thumbnail.create(Width, Height, 24))
        graphics::blit(m_strip, m_thumbnail, 0, 0, 0, 0, Width, Height, 255);
    stripBuilt(frames);
}

void ThumbnailButton::restingLook() {
    if (enabled)
        showFrame(0, false);
}

void ThumbnailButton::highlight() {
    // The thumbnail is also empty for a button made from one name, whose strip need not have the
    // frames painted below.
    if (!enabled || m_thumbnail.empty())
        return;
    {
        ScreenLock lock(m_env.host);
        // Fills frames 1 and 2 with the border colour, then copies the thumbnail into frame 1
        // without its outer 3 pixels, which leaves a border 3 pixels wide. The lock is held
        // because the layer shows this same strip.
        m_strip.fill({Width, 0, 3 * Width, Height}, BorderColour);
        graphics::blit(m_thumbnail, m_strip, Width + 3, 3, 3, 3, Width - 6, Height - 6, 255);
    }
    showFrame(1, true);
}

void ThumbnailButton::unhighlight() {
    if (enabled)
        showFrame(0, true);
}

void ThumbnailButton::press() {
    // No frame change: the press is seen only as the shift.
    if (enabled)
        pressLook(-1, -1);
}

// ---- StatePicture

StatePicture::StatePicture(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y)
    : StripButton(env, file, x, y, 1, 2) {}

void StatePicture::attachLook() {
    // Reads enabled before disable() clears it, so the order matters: an enabled item shows frame
    // 0, a disabled one frame 1 if the strip has it.
    showFrame(enabled || m_frames < 2 ? 0 : 1, false);
    disable(); // a state, never a choice
}

// ---- AnimatedButton

AnimatedButton::AnimatedButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y)
    : StripButton(env, file, x, y, 1, SIZE_MAX) {}

// What the ticker reads changes under the Screen's lock.
void AnimatedButton::attach(SelectionObject* selection, int32_t itemValue, int32_t position,
                            int32_t layerId) {
    ScreenLock lock(m_env.host);
    StripButton::attach(selection, itemValue, position, layerId);
    m_hovered = false;
}

void AnimatedButton::detach() {
    ScreenLock lock(m_env.host);
    StripButton::detach();
}

void AnimatedButton::show() {
    // The lock covers the whole change, so the ticker cannot advance a half-reset button.
    // showFrame takes it again inside, so ScreenLock must allow nesting on one thread.
    ScreenLock lock(m_env.host);
    visible = true;
    m_hovered = false;
    // Starts at a random frame of the loop, so that buttons need not run in step. With 8 frames
    // the start is one of 0 to 4, never the pressed frame 6 or the hover frame 7.
    m_remembered = animates() ? m_env.randomBelow(m_frames - 3) : 0;
    showFrame(m_remembered, false);
    if (m_layerAdded)
        m_env.host.showLayer(m_layer, false);
}

void AnimatedButton::hide() {
    ScreenLock lock(m_env.host);
    StripButton::hide();
}

void AnimatedButton::enable() {
    ScreenLock lock(m_env.host);
    StripButton::enable();
}

void AnimatedButton::disable() {
    ScreenLock lock(m_env.host);
    StripButton::disable();
}

void AnimatedButton::highlight() {
    if (!enabled)
        return;
    {
        ScreenLock lock(m_env.host);
        // Remembered only on entering: a second highlight in a row would otherwise store the hover
        // frame as the one to return to.
        if (!m_hovered)
            m_remembered = m_frame;
        m_hovered = true;
        if (animates())
            showFrame(m_frames - 1, false);
    }
    if (m_layerAdded)
        m_env.host.present();
}

void AnimatedButton::unhighlight() {
    if (!enabled)
        return;
    {
        ScreenLock lock(m_env.host);
        // Without an earlier highlight there is no frame to go back to, and the running animation
        // is left alone.
        if (!m_hovered)
            return;
        m_hovered = false;
        showFrame(m_remembered, false);
    }
    if (m_layerAdded)
        m_env.host.present();
}

void AnimatedButton::press() {
    // No shift and no pause here. While the button is hovered the ticker skips it, so the pressed
    // frame stays until the next highlight or unhighlight.
    if (enabled && animates())
        showFrame(m_frames - 2, true);
}

// One step of the animation; answers whether the picture changed and presents nothing itself. The
// last two frames are kept out of the loop.
bool AnimatedButton::advance() {
    ScreenLock lock(m_env.host);
    if (!attached() || !visible || !enabled || discard || m_hovered || !animates() || !m_layerAdded)
        return false;
    // With 8 frames the loop runs from 0 to 5 and then starts again at 0.
    const int32_t next = m_frame < m_frames - 3 ? m_frame + 1 : 0;
    if (next == m_frame)
        return false;
    m_frame = next;
    m_env.host.setLayerFrame(m_layer, next, false);
    return true;
}

// Steps the buttons on every third tick (3, 6, 9 and so on) and answers whether one of them
// changed.
bool advanceAnimatedButtons(std::vector<ChoiceItem*>& items, int32_t tick) {
    if (tick <= 0 || tick % 3 != 0)
        return false;
    bool changed = false;
    // Items of other kinds, and null entries, fail the cast and are passed over. advance() stands
    // before the "or" so that it runs for each button even after an earlier one has reported a
    // change.
    for (ChoiceItem* item : items)
        if (auto* button = dynamic_cast<AnimatedButton*>(item))
            changed = button->advance() || changed;
    return changed;
}

// ---- ToggleButton

ToggleButton::ToggleButton(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y,
                           bool on)
    : StripButton(env, file, x, y, 6, 6), m_on(on) {}

// Frames 0 and 1 are the normal and highlighted looks of a switch that is off, frames 3 and 4
// those of one that is on.
void ToggleButton::attachLook() {
    enable(); // a switch can always be switched
    showFrame(m_on ? 3 : 0, false);
}

void ToggleButton::restingLook() {
    showFrame(m_on ? 3 : 0, false);
}

void ToggleButton::highlight() {
    if (enabled)
        showFrame(m_on ? 4 : 1, true);
}

void ToggleButton::unhighlight() {
    if (enabled)
        showFrame(m_on ? 3 : 0, true);
}

void ToggleButton::press() {
    if (!enabled)
        return;
    // The state flips before the look is played, so it also changes when there is no layer and
    // pressLook returns at once.
    m_on = !m_on;
    // Ending on frame 1 whatever the state would show a switch just turned on as off.
    pressLook(2, m_on ? 4 : 1);
}

// ---- TextButton

TextButton::TextButton(ChoiceEnvironment& env, std::string_view text, int32_t x, int32_t y)
    : ChoiceItem(env), m_text(text), m_area(env.host) {
    TextFont& font = m_area.font();
    font.configure(env.fontName.view(), FontSize);
    font.select();
    // Measured with the font of the area that will draw the text, since attach makes the area
    // exactly as large as this rectangle.
    const platform::Extent extent = measure(font.mainFont(), m_text.view());
    rect = {x, y, x + extent.cx + ExtraWidth, y + extent.cy + ExtraHeight};
}

TextButton::~TextButton() {
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
}

void TextButton::attach(SelectionObject* selection, int32_t itemValue, int32_t position,
                        int32_t layerId) {
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
    m_layerAdded = false;
    ChoiceItem::attach(selection, itemValue, position, layerId);
    // The area is made from the rectangle as it stands now, so moves made before attach count. The
    // text is drawn before the layer that shows it is added.
    m_area.create(rect.width(), rect.height(), rect.left, rect.top);
    draw(m_normalColour, false);
    m_env.host.addLayer(m_layer, m_area.picture(), graphics::ColourKey::topLeft(), 1, false);
    m_env.host.moveLayer(m_layer, rect.left, rect.top);
    m_layerAdded = true;
}

void TextButton::detach() {
    ChoiceItem::detach();
    if (m_layerAdded)
        m_env.host.removeLayer(m_layer);
    m_layerAdded = false;
}

void TextButton::show() {
    visible = true;
    if (!m_layerAdded)
        return;
    // Drops a highlight colour left from earlier. A disabled button keeps the drawing it has.
    if (enabled)
        draw(m_normalColour, false);
    m_env.host.showLayer(m_layer, false);
}

void TextButton::hide() {
    visible = false;
    if (m_layerAdded)
        m_env.host.hideLayer(m_layer, false);
}

void TextButton::highlight() {
    if (enabled && m_layerAdded)
        draw(m_highlightColour, true);
}

void TextButton::unhighlight() {
    if (enabled && m_layerAdded)
        draw(m_normalColour, true);
}

// The colour is part of the drawn pixels, so each change of look clears the area and draws the
// text again; the colour must be set before the text is added.
void TextButton::draw(uint32_t colour, bool present) {
    m_area.clearPage();
    m_area.font().setColour(colour);
    m_area.addText(m_text.view(), Waiting::No);
    if (present)
        m_env.host.present();
}

void TextButton::write(resource::ResourceStream& stream) const {
    stream.writeCountedString(m_text.view());
    stream.writeU32(m_highlightColour);
    stream.writeU32(m_normalColour);
    ChoiceItem::write(stream);
}

// Mirrors write: the own fields come first, then the base's, whose rectangle replaces the measured
// one. Nothing is redrawn here; the new text and colours appear at the next draw.
void TextButton::read(resource::ResourceStream& stream) {
    m_text = stream.readCountedString();
    m_highlightColour = stream.readU32();
    m_normalColour = stream.readU32();
    ChoiceItem::read(stream);
}

// ---- TextChoice

TextChoice::TextChoice(ChoiceEnvironment& env, const ChoiceButtonLayout& layout, int32_t position,
                       std::string_view text)
    : ChoiceItem(env), m_layout(layout), m_position(position), m_text(text) {
    // The hit area is the whole box of the layout, however short the text is.
    const BoxLayout& b = m_layout.box;
    rect = {b.left, b.top, b.left + b.width, b.top + b.height};
}

TextChoice::~TextChoice() {
    // The box goes before the member pictures are destroyed, since its frame layer may be showing
    // one of them.
    m_box.reset();
}

void TextChoice::loadFrame(graphics::MaskedPicture& picture, const ScanString& name) {
    m_env.loadLayoutPicture(picture, name.view());
}

graphics::Picture* TextChoice::normalFrame() {
    return m_box ? &m_box->frame() : nullptr;
}

void TextChoice::attach(SelectionObject* selection, int32_t itemValue, int32_t position,
                        int32_t layerId) {
    // The old box goes first, because the new one may be given the same layer numbers.
    m_box.reset();
    ChoiceItem::attach(selection, itemValue, position, layerId);
    // The layout's sounds only fill gaps: a sound the item already has is kept.
    if (hoverSound.empty())
        hoverSound = m_layout.onSE;
    if (clickSound.empty())
        clickSound = m_layout.pushSE;

    // The section's right and bottom margins count from the text's far side of the left
    // and top ones.
    BoxLayout layout = m_layout.box;
    // A left margin of 20 and a right margin of 10 hand 30 to the box. The change is made on a
    // copy, so another attach starts from the layout's own values.
    layout.marginRight = layout.marginLeft + layout.marginRight;
    layout.marginBottom = layout.marginTop + layout.marginBottom;
    // The box takes two neighbouring layers: an item of value 2 with the default number uses 504
    // and 505.
    m_box = std::make_unique<MessageBox>(m_env.host, m_layer, m_layer + 1);
    // The box's frame comes from the pictures the menu's choices share: the box is built
    // with its blank frame, which the named picture then replaces where it loads (the
    // frame layer shows whatever its picture holds).
    const ScanString frameName = layout.frameName;
    layout.frameName.clear();
    m_box->build(layout);
    graphics::MaskedPicture named;
    if (m_env.loadLayoutPicture(named, frameName.view()))
        graphics::copyMaskedPicture(named, m_box->frame());
    TextFont& font = m_box->text().font();
    font.configure(m_env.fontName.view(), m_env.fontSize);
    font.setBold(true);
    loadFrame(m_onFrame, m_layout.onFrameName);
    loadFrame(m_pushFrame, m_layout.pushFrameName);
    loadFrame(m_disableFrame, m_layout.disableFrameName);
    // The box's own frame is what its layer shows at this point; useFrame compares against this to
    // tell whether a change is needed.
    m_shownFrame = normalFrame();
    m_textWidth = 0;

    // When the host skips without drawing, the text is left out here; show draws it for an enabled
    // choice.
    if (enabled) {
        if (!m_env.host.skippingWithoutDrawing())
            draw(m_normalColour);
    } else {
        if (!m_env.host.skippingWithoutDrawing())
            draw(m_disabledColour);
        useFrame(m_disableFrame.empty() ? normalFrame() : &m_disableFrame);
    }
}

void TextChoice::detach() {
    // The base detach hides the item through the box, so the box may be dropped only afterwards.
    // The frame pointer is cleared because it may point into that box.
    ChoiceItem::detach();
    m_box.reset();
    m_shownFrame = nullptr;
}

void TextChoice::show() {
    visible = true;
    if (!m_box)
        return;
    // An enabled choice starts from its normal look; a disabled one keeps the colour and frame
    // that attach gave it.
    if (enabled)
        unhighlightLook();
    m_box->show(Reveal::Later);
}

void TextChoice::hide() {
    visible = false;
    if (m_box)
        m_box->hide(Reveal::Later);
}

void TextChoice::draw(uint32_t colour) {
    TextArea& area = m_box->text();
    area.clearPage();
    area.font().setColour(colour);
    area.addText(m_text.view(), Waiting::No);
    // The width is the right edge of the farthest character over all lines: lines of 120 and 90
    // pixels give 120. highlightLook uses it to place the cursor marks.
    int32_t width = 0;
    for (const PlacedChar& c : area.placed())
        width = std::max(width, c.x + c.width);
    m_textWidth = width;
    // The text layer sits at the box's text corner moved right by half the room the text
    // leaves: centred when the left margin is 0. Moving marks the redrawn text dirty where
    // it is shown (the area itself marks its unmoved place).
    const BoxLayout& b = m_layout.box;
    // With a box at 100, 400 wide, no left margin and a text of 120, the layer goes to x = 240.
    m_env.host.moveLayer(m_box->textLayerId(), b.left + b.marginLeft + (b.width - width) / 2,
                         b.top + b.marginTop);
}

// Puts another picture on the box's frame layer. The layer keeps only a view of it, so the picture
// has to live as long as it is shown. Position and opacity are set again after the layer has been
// added anew.
void TextChoice::useFrame(graphics::Picture* frame) {
    if (!m_box || !frame || frame == m_shownFrame)
        return;
    const BoxLayout& b = m_layout.box;
    const graphics::Picture* old = m_shownFrame;
    MessageHost& host = m_env.host;
    host.addLayer(m_box->frameLayerId(), *frame, graphics::ColourKey::none(), 1, m_box->visible());
    host.moveLayer(m_box->frameLayerId(), b.left, b.top);
    m_box->applyOpacity();
    // The larger of both sizes is marked, so that no rim of a bigger old frame stays on the
    // screen: 300 x 40 replaced by 280 x 50 marks 300 x 50.
    const int32_t w = std::max(old ? old->width() : 0, frame->width());
    const int32_t h = std::max(old ? old->height() : 0, frame->height());
    host.invalidate({b.left, b.top, b.left + w, b.top + h}, false);
    m_shownFrame = frame;
}

void TextChoice::highlightLook() {
    // Drawn first, because the marks below are placed by the text width that draw measures.
    draw(m_highlightColour);
    if (!m_onFrame.empty())
        useFrame(&m_onFrame);
    const BoxLayout& b = m_layout.box;
    // For a box at 100, 400 wide, and a text of 120, the text starts at 240, the left mark at 180
    // and the right mark at 380.
    const int32_t textLeft = b.left + (b.width - m_textWidth) / 2;
    MessageHost& host = m_env.host;
    host.moveLayer(CursorLeftLayer, textLeft - 60, b.top);
    host.moveLayer(CursorRightLayer, textLeft + m_textWidth + 20, b.top);
    host.showLayer(CursorLeftLayer, false);
    host.showLayer(CursorRightLayer, false);
}

void TextChoice::unhighlightLook() {
    draw(m_normalColour);
    // Back to the box's own frame, also when the section names none.
    useFrame(normalFrame());
    // The choices share these two marks, so the old choice has to be unhighlighted before the next
    // one is highlighted; the other way round would hide the new marks.
    m_env.host.hideLayer(CursorLeftLayer, false);
    m_env.host.hideLayer(CursorRightLayer, false);
}

void TextChoice::highlight() {
    if (!enabled || !m_box)
        return;
    highlightLook();
    m_env.host.present();
}

void TextChoice::unhighlight() {
    if (!enabled || !m_box)
        return;
    unhighlightLook();
    m_env.host.present();
}

void TextChoice::press() {
    // Without a pushed frame there is no look to show, and the pause is left out as well.
    if (!enabled || !m_box || m_pushFrame.empty())
        return;
    useFrame(&m_pushFrame);
    m_env.host.present();
    m_env.pause(PressPauseMs);
    highlightLook();
    m_env.host.present();
}

// ---- TermLink

TermLink::TermLink(ChoiceEnvironment& env, graphics::MaskedPicture& textPicture, int32_t screenLeft,
                   int32_t screenTop, std::string_view target, const platform::Rect& span)
    : ChoiceItem(env), m_picture(textPicture), m_screenLeft(screenLeft), m_screenTop(screenTop),
      m_span(span.intersected(textPicture.bounds())), m_termColour(env.termColour) {
    // The link keeps a reference to the text picture, which must outlive it. The span is in that
    // picture's coordinates and already clipped to it; rect is the same area on the screen: a span
    // starting at 40 in a picture at 100 gives 140.
    href = target;
    targetKind = TextFileLink;
    if (m_span.empty())
        m_span = {};
    rect = {m_span.left + screenLeft, m_span.top + screenTop, m_span.right + screenLeft,
            m_span.bottom + screenTop};
    takeCopy();
}

// Prepares the coloured version of the span in a copy, turning white text pixels into the term
// colour; the text picture itself is unchanged until show. The text must already be drawn when
// this runs. Other than 24-bit pictures leave the copy empty, and the link then draws nothing.
void TermLink::takeCopy() {
    m_copy.release();
    if (m_span.empty() || m_picture.bits() != 24)
        return;
    ScreenLock lock(m_env.host);
    if (!m_copy.create(m_span.width(), m_span.height(), 24))
        return;
    graphics::blit(m_picture, m_copy, 0, 0, m_span.left, m_span.top, m_span.width(),
                   m_span.height(), 255);
    m_copy.replaceColour(m_copy.bounds(), White, m_termColour);
}

void TermLink::markDirty() {
    if (!m_span.empty())
        m_env.host.invalidate({m_span.left + m_screenLeft, m_span.top + m_screenTop,
                               m_span.right + m_screenLeft, m_span.bottom + m_screenTop},
                              false);
}

// Writes the prepared pixels back over the span. This both colours the term at first and undoes a
// highlight.
void TermLink::drawCopy() {
    if (m_copy.empty())
        return;
    {
        ScreenLock lock(m_env.host);
        graphics::blit(m_copy, m_picture, m_span.left, m_span.top, 0, 0, m_copy.width(),
                       m_copy.height(), 255);
    }
    markDirty();
}

// A link has no layer, so the given layer number is ignored and m_layer keeps its -1.
void TermLink::attach(SelectionObject* selection, int32_t itemValue, int32_t position, int32_t) {
    m_selection = selection;
    value = itemValue;
    index = position;
}

void TermLink::show() {
    visible = true;
    drawCopy();
}

void TermLink::highlight() {
    if (!enabled || m_copy.empty())
        return;
    {
        ScreenLock lock(m_env.host);
        // Works on the text picture itself and finds the pixels by the term colour, so it relies
        // on show having drawn the copy. The colour was taken at construction, so a later change
        // in the environment does not break the match.
        m_picture.replaceColour(m_span, m_termColour, m_highlightColour);
    }
    markDirty();
}

void TermLink::unhighlight() {
    if (enabled)
        drawCopy();
}

void TermLink::write(resource::ResourceStream& stream) const {
    stream.writeU32(m_highlightColour);
    writeRect(stream, m_span);
    ChoiceItem::write(stream);
}

void TermLink::read(resource::ResourceStream& stream) {
    m_highlightColour = stream.readU32();
    // The stored span is clipped again, because the present picture may be smaller than the one it
    // was written for.
    m_span = readRect(stream).intersected(m_picture.bounds());
    if (m_span.empty())
        m_span = {};
    ChoiceItem::read(stream);
    // The copy is not in the stream but is taken from the picture, which must therefore hold the
    // restored text by now.
    takeCopy();
}

// ---- the makers

ChoiceItemMakers choiceItemMakers(ChoiceEnvironment& env) {
    ChoiceItemMakers makers;
    makers.picture = [&env](int32_t type, std::string_view file, int32_t x, int32_t y,
                            bool toggleOn) -> std::unique_ptr<ChoiceItem> {
        switch (type) {
        case 0:
            return std::make_unique<PictureButton>(env, file, x, y);
        case 1:
            // A text button names no picture: what `file` says is its text.
            return std::make_unique<TextButton>(env, file, x, y);
        case 2:
            return std::make_unique<ThumbnailButton>(env, file, x, y);
        case 3:
            return std::make_unique<StatePicture>(env, file, x, y);
        case 9:
            return std::make_unique<AnimatedButton>(env, file, x, y);
        case 10:
            return std::make_unique<CursorButton>(env, file, x, y);
        case 17:
            return std::make_unique<ToggleButton>(env, file, x, y, toggleOn);
        default:
            return nullptr;
        }
    };
    makers.textButton = [&env](std::string_view text, int32_t x, int32_t y) {
        return std::make_unique<TextButton>(env, text, x, y);
    };
    makers.textChoice = [&env](const ChoiceButtonLayout& layout, int32_t position,
                               std::string_view text) {
        return std::make_unique<TextChoice>(env, layout, position, text);
    };
    return makers;
}

} // namespace text
