#pragma once
// The transition step renderers: each writes one step of a transition over the whole back
// buffer from the current composition (and, for the raster, the previous one). "back"
// keeps the picture last shown, so steps that blend accumulate from one step to the next.
//
//   kind  renderer                                           level
//   0     current blended onto back by C                     0..255; 255 copies, 256 nothing
//   1     rule: t = 4 * level - rule value at the pixel;     0..255
//         t <= 0 keeps back, t >= 255 copies current, else D at t
//   2     rotate-and-zoom of current about the top-left      angle in degrees; 0 copies
//   3     an 8-bit picture (solid white or black) onto back  0..256
//         by d - ((level * (d - c) + 255) >> 8)
//   4     blind: rows with y mod 7 <= level / 7 copied       0..255 (complete from 42)
//   5     raster: previous and current rows shifted by       0..255; 256 and more nothing
//         sine waves, cross-faded by D at the level
//   6     swirl of current around the centre                 0..256; 0 copies
//   other nothing
//
// All three pictures are 24-bit and of one size (the screen's); anything else draws
// nothing. Every renderer has a portable form and, where it pays, a vectorised one that
// gives the same bytes (KernelPath).
#include "graphics/Picture.h"
#include "graphics/PixelMode.h"

#include <cstdint>

namespace graphics {

namespace step {
inline constexpr int32_t Fade = 0;
inline constexpr int32_t Rule = 1;
inline constexpr int32_t RotateZoom = 2;
inline constexpr int32_t Solid = 3;
inline constexpr int32_t Blind = 4;
inline constexpr int32_t Raster = 5;
inline constexpr int32_t Swirl = 6;
} // namespace step

struct StepPictures {
    const Picture& current;
    const Picture& previous;
    Picture& back;
};

// Renders one step of `kind` into pictures.back. `picture` is the rule picture of kind 1
// (8-bit values; a 24-bit grey picture is read by its blue channel) and the solid picture
// of kind 3 (8-bit); `parameter` is the raster's phase step in degrees per row.
void renderStep(int32_t kind, int32_t level, const Picture* picture, int32_t parameter,
                const StepPictures& pictures, KernelPath path = pixelMode().path);

} // namespace graphics
