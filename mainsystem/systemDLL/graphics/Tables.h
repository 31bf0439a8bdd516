#pragma once
// The two numeric tables all pixel code shares.
#include <array>
#include <cstdint>

namespace graphics {

// 1024 * sin(d degrees) rounded down for d = 0..360, exact where the sine is rational
// (30 and 150 are 512, 90 is 1024, 270 is -1024); entry 360 is -1, as it has always been.
// Index with a degree value reduced into 0..360.
extern const std::array<int32_t, 361> sineTable;

// Opacity percent 0..100 to a level 0..255: floor(p * 255 / 100).
extern const std::array<int32_t, 101> opacityTable;

// The opacity level of a percentage, clamped to 0..100.
inline int32_t opacityLevel(int32_t percent) {
    return opacityTable[percent < 0 ? 0 : percent > 100 ? 100 : percent];
}

} // namespace graphics
