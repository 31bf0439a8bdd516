#pragma once
// Row kernels behind the drawing routines: each works on one run of a row and has a
// portable form and vectorised forms (SSE2, and AVX2 where the processor has it) that give
// the same bytes. Pixels are 24-bit BGR unless the name says otherwise; "levels" are one
// byte a pixel.
#include "graphics/Picture.h"
#include "graphics/PixelMode.h"

#include <cstddef>
#include <cstdint>

namespace graphics::kernels {

// A key value no 24-bit pixel has: no key.
inline constexpr uint32_t NoKey = 0xFFFFFFFFu;

// D at one level over a run of bytes.
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path);
// C at one level over a run of bytes.
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path);
// D at each pixel's own level (level 0 leaves the pixel as it is).
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                  KernelPath path);
// The same, but level 255 copies the pixel exactly (it blends at a full 256).
void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                      KernelPath path);
// The levels of a run of 24-bit pixels: (mask[i] * opacity) >> 8, or the opacity without
// a mask, and 0 where the pixel (B | G << 8 | R << 16) equals key.
void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key, KernelPath path);
// levels[i] = (mask[i] * opacity) >> 8.
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity,
                KernelPath path);
// levels[i] = 0 where the index equals key.
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key,
                 KernelPath path);
// Where levels[i] != 0: destMask[i] = min(destMask[i] + mask[i], 255).
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels,
                 KernelPath path);
// The palette colours of a run of indices as BGR, for the pixels a blend will use: runs of
// 16 pixels whose levels are all 0 are left out. out must have room for 3 * pixels + 1
// bytes, and the vectorised forms write up to 16 bytes past it.
inline constexpr size_t ExpandSlack = 16;
void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette, KernelPath path);

// The instruction sets KernelPath::Simd may use: the best the processor has, unless a test
// or benchmark forces a lower one (never a higher one than the processor has).
enum class SimdLevel : uint8_t { None, Sse2, Avx2 };
SimdLevel supportedSimdLevel();
SimdLevel simdLevel();
void forceSimdLevel(SimdLevel level);

namespace scalar {
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key);
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity);
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key);
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels);
void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette);
} // namespace scalar

#if defined(__x86_64__)
#define VN_HAVE_X86_KERNELS 1
namespace sse2 {
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key);
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity);
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key);
void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels);
void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette);
} // namespace sse2

// Compiled for AVX2 function by function; called only when the processor has it.
namespace avx2 {
void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level);
void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels);
void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key);
void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity);
} // namespace avx2
#endif

} // namespace graphics::kernels
