#pragma once
// Row kernels behind the drawing routines: each works on one run of a row and has a
// portable and a vectorised form that give the same bytes. Pixels are 24-bit BGR unless
// the name says otherwise; "levels" are one byte a pixel.
#include "graphics/Picture.h"
#include "graphics/PixelMode.h"

#include <cstddef>
#include <cstdint>

namespace graphics::kernels {

// D at one level over a run of bytes.
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path);
// C at one level over a run of bytes.
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path);
// D at each pixel's own level (level 0 leaves the pixel as it is).
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                  KernelPath path);
// levels[i] = (mask[i] * opacity) >> 8.
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity,
                KernelPath path);
// levels[i] = 0 where the 24-bit pixel (B | G << 8 | R << 16) equals key.
void clearKeyed24(uint8_t* levels, const uint8_t* src, size_t pixels, uint32_t key, KernelPath path);
// levels[i] = 0 where the index equals key.
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key, KernelPath path);
// Where levels[i] != 0: destMask[i] = min(destMask[i] + mask[i], 255).
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels,
                 KernelPath path);
// The palette colours of a run of indices as BGR. out must have room for 3 * pixels + 1
// bytes (whole 4-byte entries are stored, each overlapping the next).
void expandPalette(uint8_t* out, const uint8_t* indices, size_t pixels, const RgbQuad* palette);

namespace scalar {
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity);
void clearKeyed24(uint8_t* levels, const uint8_t* src, size_t pixels, uint32_t key);
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key);
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels);
} // namespace scalar

#if defined(__SSE2__)
namespace sse2 {
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity);
void clearKeyed24(uint8_t* levels, const uint8_t* src, size_t pixels, uint32_t key);
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key);
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels);
} // namespace sse2
#endif

} // namespace graphics::kernels
