#pragma once
// Drawing one screen layer into a rectangle of a 24-bit destination, by the per-pixel
// rules of layer drawing (o the opacity level, m the pixel's mask value):
//
//   source  mask  key   Plain rules                                  Mmx rules
//   24-bit  yes   set   D at (m*o)>>8; skip level 0 and key pixels   same
//   24-bit  yes   none  skip m = 0; copy m = o = 255; else C at      D at (m*o)>>8
//                       (m*o)>>8
//   24-bit  no    set   D at o; skip key pixels                      same
//   24-bit  no    none  o = 0 nothing, 255 copy, else C at o         ... else D at o
//   8-bit   yes   any   palette colour, D at (m*o)>>8; skip keys     same
//   8-bit   no    any   palette colour, D at o; skip keys            same
#include "graphics/ColourKey.h"
#include "graphics/Picture.h"
#include "graphics/PixelMode.h"

namespace graphics {

// Blends one palette colour onto a BGR destination pixel at a level 1..255. The default
// (null) is the channel blend D.
using PalettedBlend = void (*)(uint8_t* destination, const RgbQuad& colour, uint32_t level);

struct LayerSource {
    const Picture* picture = nullptr; // 24-bit or 8-bit
    const Picture* mask = nullptr;    // 8-bit, the picture's size; null without one
    int32_t left = 0;                 // destination position of the layer's top-left corner
    int32_t top = 0;
    int32_t sourceX = 0;         // first source column of the frame shown
    int32_t frameWidth = 0;      // width of one frame (0: the whole picture)
    uint32_t opacityLevel = 255; // 0..255
    ColourKey key;
    PalettedBlend palettedBlend = nullptr;
};

// Draws the part of the layer inside area (destination coordinates). The destination
// must be 24-bit; other sources than 24 and 8 bits are not drawn.
void drawLayer(Picture& destination, const platform::Rect& area, const LayerSource& layer,
               PixelMode mode = pixelMode());

} // namespace graphics
