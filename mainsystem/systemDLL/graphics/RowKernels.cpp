#include "graphics/RowKernels.h"

#include "graphics/Blend.h"

#include <algorithm>
#include <cstring>

namespace graphics::kernels {

namespace scalar {

void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const auto a = static_cast<int32_t>(level);
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = blendD(dst[i], src[i], a);
}

void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = blendC(dst[i], src[i], level);
}

void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x, dst += 3, src += 3) {
        const int32_t a = levels[x];
        if (a == 0)
            continue;
        dst[0] = blendD(dst[0], src[0], a);
        dst[1] = blendD(dst[1], src[1], a);
        dst[2] = blendD(dst[2], src[2], a);
    }
}

void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity) {
    for (size_t x = 0; x < pixels; ++x)
        levels[x] = static_cast<uint8_t>((mask[x] * opacity) >> 8);
}

void clearKeyed24(uint8_t* levels, const uint8_t* src, size_t pixels, uint32_t key) {
    for (size_t x = 0; x < pixels; ++x, src += 3) {
        if (static_cast<uint32_t>(src[0] | src[1] << 8 | src[2] << 16) == key)
            levels[x] = 0;
    }
}

void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key) {
    for (size_t x = 0; x < pixels; ++x) {
        if (indices[x] == key)
            levels[x] = 0;
    }
}

void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x) {
        if (levels[x] != 0)
            destMask[x] = static_cast<uint8_t>(std::min(destMask[x] + mask[x], 255));
    }
}

} // namespace scalar

// The vectorised forms exist on x86-64; elsewhere Simd runs the portable code.
#if defined(__SSE2__)
#define VN_KERNEL(name, ...) (path == KernelPath::Simd ? sse2::name(__VA_ARGS__) : scalar::name(__VA_ARGS__))
#else
#define VN_KERNEL(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#endif

void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path) {
    VN_KERNEL(blendDConst, dst, src, bytes, level);
}

void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path) {
    VN_KERNEL(blendCConst, dst, src, bytes, level);
}

void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                  KernelPath path) {
    VN_KERNEL(blendDLevels, dst, src, levels, pixels);
}

void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity,
                KernelPath path) {
    VN_KERNEL(maskLevels, levels, mask, pixels, opacity);
}

void clearKeyed24(uint8_t* levels, const uint8_t* src, size_t pixels, uint32_t key, KernelPath path) {
    VN_KERNEL(clearKeyed24, levels, src, pixels, key);
}

void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key, KernelPath path) {
    VN_KERNEL(clearKeyed8, levels, indices, pixels, key);
}

void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels,
                 KernelPath path) {
    VN_KERNEL(combineMask, destMask, mask, levels, pixels);
}

#undef VN_KERNEL

void expandPalette(uint8_t* out, const uint8_t* indices, size_t pixels, const RgbQuad* palette) {
    for (size_t x = 0; x < pixels; ++x)
        std::memcpy(out + 3 * x, &palette[indices[x]], 4);
}

} // namespace graphics::kernels
