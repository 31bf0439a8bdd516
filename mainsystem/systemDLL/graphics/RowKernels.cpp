/*
 * Holds the portable row kernels and the dispatcher that chooses between them and the vectorised
 * forms. levels24 and maskLevels write one level per pixel, and the per-pixel blends, combineMask
 * and expandPalette read such levels, with 0 meaning the pixel is not drawn. The public functions
 * at the end pick a form on each call from the caller's path and the shared g_level. That level
 * starts at what detect found and can be changed while the program runs, but never rises above it.
 */
#include "graphics/RowKernels.h"

#include "graphics/Blend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace graphics::kernels {

namespace scalar {

void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const auto a = static_cast<int32_t>(level);
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = blendD(dst[i], src[i], a);
}

// Unlike D, C is not neutral at level 0: (200 * 255) >> 8 is 199, so a caller that wants the row
// untouched must not call this.
void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = blendC(dst[i], src[i], level);
}

void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x, dst += 3, src += 3) {
        const int32_t a = levels[x];
        // D at level 0 gives back the destination byte, so skipping saves work without changing
        // the result.
        if (a == 0)
            continue;
        dst[0] = blendD(dst[0], src[0], a);
        dst[1] = blendD(dst[1], src[1], a);
        dst[2] = blendD(dst[2], src[2], a);
    }
}

void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x, dst += 3, src += 3) {
        const int32_t a = levels[x];
        if (a == 0)
            continue;
        // D at 255 falls just short of the source: from 100 towards 200 it gives (25600 + 100 *
        // 255) >> 8 = 199. The copy makes opaque pixels exact.
        if (a == 255) {
            std::memcpy(dst, src, 3);
            continue;
        }
        dst[0] = blendD(dst[0], src[0], a);
        dst[1] = blendD(dst[1], src[1], a);
        dst[2] = blendD(dst[2], src[2], a);
    }
}

void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key) {
    for (size_t x = 0; x < pixels; ++x, src += 3) {
        // A packed pixel is at most 0xFFFFFF, so NoKey can never match it.
        const uint32_t value = src[0] | src[1] << 8 | static_cast<uint32_t>(src[2]) << 16;
        // Mask 128 at opacity 200 gives 25600 >> 8 = 100. Without a mask the opacity is stored as
        // a byte, so it must not exceed 255: 256 would become 0.
        const uint32_t level = mask ? (mask[x] * opacity) >> 8 : opacity;
        levels[x] = static_cast<uint8_t>(value == key ? 0 : level);
    }
}

void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity) {
    for (size_t x = 0; x < pixels; ++x)
        levels[x] = static_cast<uint8_t>((mask[x] * opacity) >> 8);
}

// Runs after the levels are filled in, as it just clears some of them. It compares indices, not
// colours, so another palette entry of the same colour stays visible.
void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key) {
    for (size_t x = 0; x < pixels; ++x) {
        if (indices[x] == key)
            levels[x] = 0;
    }
}

void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x) {
        // The level merely decides whether the pixel counts; the full mask value is added whatever
        // the opacity. The sum is formed as an int, so 100 + 200 is cut to 255 instead of wrapping
        // to 44.
        if (levels[x] != 0)
            destMask[x] = static_cast<uint8_t>(std::min(destMask[x] + mask[x], 255));
    }
}

void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette) {
    // The lookups cost more than the blend: skip what the blend will skip.
    for (size_t x = 0; x < pixels; x += 16) {
        const size_t n = std::min<size_t>(16, pixels - x);
        // Starts at zero so that in a last run shorter than 16 the bytes memcpy does not fill
        // cannot look like levels.
        uint64_t any[2] = {0, 0};
        std::memcpy(any, levels + x, n);
        if ((any[0] | any[1]) == 0)
            continue;
        // Copies four bytes for a three-byte pixel. Going upwards, the next pixel overwrites the
        // spare byte, and the last one needs the extra byte of room in out. Skipped runs keep
        // whatever out held, so it must be read with the same levels.
        for (size_t i = x; i < x + n; ++i)
            std::memcpy(out + 3 * i, &palette[indices[i]], 4);
    }
}

} // namespace scalar

namespace {

SimdLevel detect() {
#if defined(VN_HAVE_X86_KERNELS)
    // detect runs during static initialisation, where the processor data may not be set up yet, so
    // this call has to come before the query.
    __builtin_cpu_init();
    // SSE2 is part of every x86-64 processor and needs no test.
    return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
#else
    return SimdLevel::None;
#endif
}

// Must stay above g_level, which copies it: objects in one source file are initialised in the
// order of their definitions.
const SimdLevel g_supported = detect();
std::atomic<SimdLevel> g_level{g_supported};

// The level a call runs at.
inline SimdLevel levelFor(KernelPath path) {
    // Relaxed order is enough, because the level guards no other data and every form gives the
    // same bytes.
    return path == KernelPath::Scalar ? SimdLevel::None : g_level.load(std::memory_order_relaxed);
}

} // namespace

SimdLevel supportedSimdLevel() {
    return g_supported;
}
SimdLevel simdLevel() {
    return g_level.load();
}
void forceSimdLevel(SimdLevel level) {
    // Relies on the enumerators being ordered from None to Avx2: asking for Avx2 on a processor
    // with just SSE2 stores Sse2.
    g_level.store(std::min(level, g_supported));
}

#if defined(VN_HAVE_X86_KERNELS)
// The best form the level allows: AVX2 where there is one, else SSE2, else portable.
#define VN_DISPATCH_AVX2(name, ...)                                                                \
    switch (levelFor(path)) {                                                                      \
    case SimdLevel::Avx2:                                                                          \
        return avx2::name(__VA_ARGS__);                                                            \
    case SimdLevel::Sse2:                                                                          \
        return sse2::name(__VA_ARGS__);                                                            \
    case SimdLevel::None:                                                                          \
        return scalar::name(__VA_ARGS__);                                                          \
    }
// For kernels without an AVX2 form: both Sse2 and Avx2 levels lead to the SSE2 one. Like the macro
// above, it reads the enclosing function's path by name and returns, so it has to be the last
// statement.
#define VN_DISPATCH_SSE2(name, ...)                                                                \
    if (levelFor(path) != SimdLevel::None)                                                         \
        return sse2::name(__VA_ARGS__);                                                            \
    return scalar::name(__VA_ARGS__);
#else
// Without vectorised forms the path has no effect; the cast to void marks it as used.
#define VN_DISPATCH_AVX2(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#define VN_DISPATCH_SSE2(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#endif

void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path) {
    VN_DISPATCH_AVX2(blendDConst, dst, src, bytes, level);
}

void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level, KernelPath path) {
    VN_DISPATCH_AVX2(blendCConst, dst, src, bytes, level);
}

void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                  KernelPath path) {
    VN_DISPATCH_AVX2(blendDLevels, dst, src, levels, pixels);
}

void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels,
                      KernelPath path) {
    // blendDLevelsFull has no AVX2 form, so it goes through the two-way macro.
    VN_DISPATCH_SSE2(blendDLevelsFull, dst, src, levels, pixels);
}

void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key, KernelPath path) {
    VN_DISPATCH_AVX2(levels24, levels, src, mask, pixels, opacity, key);
}

void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity,
                KernelPath path) {
    VN_DISPATCH_AVX2(maskLevels, levels, mask, pixels, opacity);
}

void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key,
                 KernelPath path) {
    VN_DISPATCH_SSE2(clearKeyed8, levels, indices, pixels, key);
}

void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels,
                 KernelPath path) {
    VN_DISPATCH_SSE2(combineMask, destMask, mask, levels, pixels);
}

void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette, KernelPath path) {
    VN_DISPATCH_SSE2(expandPalette, out, indices, levels, pixels, palette);
}

#undef VN_DISPATCH_AVX2
#undef VN_DISPATCH_SSE2

} // namespace graphics::kernels
