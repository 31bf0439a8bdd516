#pragma once
// The two blend roundings of one colour channel at a level a in 0..255.
#include <cstdint>

namespace graphics {

// C (complement): (d * (255 - a) + s * a) >> 8. Not the identity at a = 0.
constexpr uint8_t blendC(uint32_t d, uint32_t s, uint32_t a) {
    return static_cast<uint8_t>((d * (255 - a) + s * a) >> 8);
}

// D (difference): ((s - d) * a + 256 * d) >> 8 with an arithmetic shift; a = 0 keeps d.
constexpr uint8_t blendD(int32_t d, int32_t s, int32_t a) {
    return static_cast<uint8_t>(((s - d) * a + 256 * d) >> 8);
}

} // namespace graphics
