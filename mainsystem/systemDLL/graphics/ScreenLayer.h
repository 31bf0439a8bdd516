#pragma once
// One positioned picture of the Screen. The picture is a horizontal strip of `frames`
// equal frames; the layer shows one of them at (left, top). Layers are records the Screen
// keeps in its layer set: read and change them under the Screen lock, and through the
// Screen's operations wherever the screen must be repainted.
#include "graphics/ColourKey.h"
#include "graphics/LayerDraw.h"
#include "graphics/Picture.h"
#include "platform/Surface.h"

#include <cstdint>

namespace graphics {

class ScreenLayer {
public:
    int32_t id = 0;
    Picture* picture = nullptr;    // owned by whoever added the layer; outlives it
    const Picture* mask = nullptr; // the masked picture's own mask; drawn only while usable
    int32_t left = 0;
    int32_t top = 0;
    int32_t frames = 1; // >= 1
    int32_t frame = 0;  // shown frame, 0-based
    bool visible = false;
    int32_t opacity = 100; // percent
    ColourKey colourKey;
    PalettedBlend palettedBlend = nullptr; // null: the channel blend

    // Width of one frame (the picture's width / frames); 0 without a picture.
    int32_t frameWidth() const;
    // (left, top, left + frame width, top + picture height), recomputed at every call; empty
    // without a picture.
    platform::Rect rect() const;
    // The opacity as a level 0..255.
    uint32_t opacityLevel() const;
    // What drawLayer needs to draw this layer.
    LayerSource source() const;
};

} // namespace graphics
