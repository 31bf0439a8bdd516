/*
 * Copies the part of a rectangle that lies in both pictures, row by row from the top, widening
 * each BGR pixel to an opaque 32-bit word and leaving the rest of the destination untouched.
 */
#include "platform/Present.h"

#include <cstring>

namespace platform {

Rect convertToRgb32(const Surface& source, const Rect& rect, uint8_t* dst, int32_t dstStride,
                    int32_t dstWidth, int32_t dstHeight) {
    const Rect clip = rect.intersected(Rect{0, 0, source.width(), source.height()})
                          .intersected(Rect{0, 0, dstWidth, dstHeight});
    if (clip.empty())
        return Rect{};
    const int32_t width = clip.width();
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
        const uint8_t* s = source.rowFromTop(y) + static_cast<size_t>(clip.left) * 3;
        auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dstStride) + clip.left;
        // The bytes 10 20 30 (hex; blue, green, red) become 0xFF302010.
        for (int32_t x = 0; x < width; ++x, s += 3)
            d[x] = 0xFF000000u | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
    }
    return clip;
}

} // namespace platform
