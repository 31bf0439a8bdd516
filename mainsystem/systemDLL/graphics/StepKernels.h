#pragma once
// Row kernels of the transition steps, each in a portable form and vectorised forms that
// give the same bytes (SSE2, and AVX2 where the processor has it: kernels::simdLevel picks).
#include "graphics/PixelMode.h"

#include <cstddef>
#include <cstdint>

namespace graphics::stepkernels {

// levels[i] = clamp(fourLevel - values[i], 0, 255); fourLevel in -1024..2048.
void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel,
                KernelPath path);

// Each byte moved toward its colour byte: d' = d - ((level * (d - c) + 255) >> 8), the
// 8-bit-source blend, level 1..256 (256 gives the colour exactly).
void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level,
                  KernelPath path);

// One floor walk: scale * (floor((start + i * step) / divisor) mod size) for i = 0, 1, ...
// (the floor rounds down, the modulo wraps negative quotients from the far end).
struct FloorWalk {
    int64_t start;
    int64_t step;
    int32_t size;
    int32_t scale;
};

// offsets[i] = the sum of the two walks at i for i < count, without a division per value.
// divisor in 1..2^30; each walk's size * scale below 2^30; start + count * step within
// 2^62.
void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first, const FloorWalk& second,
                 int64_t divisor, KernelPath path);

// The turns of the pair of swirled rows centre row +- t, as the byte offsets swirlOffsets
// takes: for each column x, with k = |x - centre| and m = turn[k + t + 1],
// across[x] = 3 min(t m / 100, width) and down[x] = min(k m / 100, height) stride, negated
// from the centre column on (divisions truncating). Every turn[d] times d is below 2^31.
struct SwirlGeometry {
    int32_t width, height, stride;
    int32_t centre; // width / 2
};
void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                const SwirlGeometry& g, KernelPath path);
// The same for turns too large for 32-bit products (portable only: no screen needs it).
void swirlTurnsWide(int32_t* across, int32_t* down, const int64_t* turn, int32_t t,
                    const SwirlGeometry& g);

// The sources of one swirled row: pixel i takes the source at column offset
// 3 i + flip * across[i] and row offset rowBase - down[i] (byte offsets into a bottom-up
// 24-bit picture: column offsets in 0..columnLimit, row offsets multiples of the stride in
// 0..rowLimit), or black (-1) when either lies outside.
struct SwirlRow {
    int32_t rowBase;     // the row offset of the target row
    int32_t rowLimit;    // height * stride
    int32_t columnLimit; // 3 * width
    int32_t flip;        // 1 or -1
};
void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                  const SwirlRow& row, KernelPath path);

// out[i] = the 24-bit pixel at byte offset offsets[i] of pixels (bytes long), i < count;
// each offset lies in 0..bytes - 3. No byte outside the picture is read, none past the
// count pixels written.
void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                  size_t count, KernelPath path);
// The same, but a negative offset gives a black pixel.
void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                         size_t count, KernelPath path);

namespace scalar {
void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel);
void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level);
void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first, const FloorWalk& second,
                 int64_t divisor);
void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                  const SwirlRow& row);
void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                const SwirlGeometry& g);
void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                  size_t count);
void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                         size_t count);
} // namespace scalar

#if defined(__x86_64__)
// Compiled for AVX2 function by function; called only when the processor has it.
namespace avx2 {
void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first, const FloorWalk& second,
                 int64_t divisor);
void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                  const SwirlRow& row);
void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                const SwirlGeometry& g);
void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                  size_t count);
void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                         size_t count);
} // namespace avx2
#endif

} // namespace graphics::stepkernels
