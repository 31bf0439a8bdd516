#pragma once
// Row kernels of the transition steps, each in a portable form and an SSE2 form that gives
// the same bytes.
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

namespace scalar {
void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel);
void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level);
} // namespace scalar

} // namespace graphics::stepkernels
