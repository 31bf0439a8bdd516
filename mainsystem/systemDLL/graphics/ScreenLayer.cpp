/*
 * Derives from a layer's fields the rectangle it covers and the source record it is drawn from,
 * both resting on the width of one frame.
 */
#include "graphics/ScreenLayer.h"

#include "graphics/Tables.h"

namespace graphics {

int32_t ScreenLayer::frameWidth() const {
    if (!picture || picture->empty())
        return 0;
    // Rounds down: 100 columns in 3 frames give 33 each.
    return picture->width() / (frames > 0 ? frames : 1);
}

platform::Rect ScreenLayer::rect() const {
    if (!picture || picture->empty())
        return {};
    return {left, top, left + frameWidth(), top + picture->height()};
}

uint32_t ScreenLayer::opacityLevel() const {
    // The qualifier is needed because the member hides the free function of the same name.
    return static_cast<uint32_t>(graphics::opacityLevel(opacity));
}

LayerSource ScreenLayer::source() const {
    LayerSource s;
    s.picture = picture;
    s.mask = mask;
    s.left = left;
    s.top = top;
    s.frameWidth = frameWidth();
    s.sourceX = static_cast<int32_t>(static_cast<int64_t>(frame) * s.frameWidth);
    s.opacityLevel = opacityLevel();
    s.key = colourKey;
    s.palettedBlend = palettedBlend;
    return s;
}

} // namespace graphics
