#pragma once
// Row kernels of the transition steps, each in a portable form and vectorised forms that
// give the same bytes (SSE2).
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

// out[i] = scale * (floor((n0 + i * step) / divisor) mod size) for i < count, without a
// division per value. divisor > 0 and below 2^30; size * scale below 2^30.
void floorWalk(int32_t* out, size_t count, int64_t n0, int64_t step, int64_t divisor, int32_t size,
               int32_t scale, KernelPath path);

// Where each pixel of a row comes from in a 24-bit picture: the byte offset of its column
// (3 x; negative: the pixel is black) and its row (0 = top).
struct Sources {
    const int32_t* columns;
    const int32_t* rows;
};

// A 24-bit picture's rows as the gather reads them: bottom-up, `stride` bytes apart,
// `bytes` in all. No byte outside them is read.
struct SourcePicture {
    const uint8_t* pixels;
    int32_t stride;
    int32_t height;
    int32_t bytes;
};

// out[i] = the pixel sources names for i < count. (Four bytes at a time: on this work a
// vector gather is slower than plain loads.)
void gatherPixels(uint8_t* out, const SourcePicture& from, Sources sources, size_t count);

// The sources of the swirl for the count pixels of row y from column x0 on: pixel i comes
// from (x0 + i + acrossSign * across[i], y + down[i]), black when that lies outside width x
// height. across and down are small enough that the sums cannot overflow.
void swirlSources(int32_t* columns, int32_t* rows, const int32_t* across, const int32_t* down,
                  size_t count, int32_t x0, int32_t y, int32_t acrossSign, int32_t width,
                  int32_t height, KernelPath path);

namespace scalar {
void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel);
void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level);
void floorWalk(int32_t* out, size_t count, int64_t n0, int64_t step, int64_t divisor, int32_t size,
               int32_t scale);
void swirlSources(int32_t* columns, int32_t* rows, const int32_t* across, const int32_t* down,
                  size_t count, int32_t x0, int32_t y, int32_t acrossSign, int32_t width,
                  int32_t height);
} // namespace scalar

} // namespace graphics::stepkernels
