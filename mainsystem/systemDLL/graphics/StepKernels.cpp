#include "graphics/StepKernels.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graphics::stepkernels {

namespace scalar {

void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel) {
    for (size_t i = 0; i < pixels; ++i)
        levels[i] = static_cast<uint8_t>(std::clamp(fourLevel - values[i], 0, 255));
}

void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level) {
    const auto l = static_cast<int32_t>(level);
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>(dst[i] - ((l * (dst[i] - colours[i]) + 255) >> 8));
}

} // namespace scalar

#if defined(__SSE2__)
namespace {

inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

void ruleLevelsSse2(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i four = _mm_set1_epi16(static_cast<int16_t>(fourLevel));
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m128i v = load(values + i);
        const __m128i lo = _mm_sub_epi16(four, _mm_unpacklo_epi8(v, zero));
        const __m128i hi = _mm_sub_epi16(four, _mm_unpackhi_epi8(v, zero));
        store(levels + i, _mm_packus_epi16(lo, hi)); // saturation is the clamp to 0..255
    }
    scalar::ruleLevels(levels + i, values + i, pixels - i, fourLevel);
}

// For d >= c the blend is d - ((l (d - c) + 255) >> 8); for d < c the arithmetic shift
// makes it d + ((l (c - d)) >> 8). Both products fit 16 unsigned bits, and the part that
// does not apply is 0 (its difference saturates to 0).
inline __m128i toward16(__m128i d, __m128i above, __m128i below, __m128i l) {
    const __m128i round = _mm_set1_epi16(255);
    const __m128i down = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(above, l), round), 8);
    const __m128i up = _mm_srli_epi16(_mm_mullo_epi16(below, l), 8);
    return _mm_add_epi16(_mm_sub_epi16(d, down), up);
}

void towardColourSse2(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i l = _mm_set1_epi16(static_cast<int16_t>(level));
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i d = load(dst + i);
        const __m128i c = load(colours + i);
        const __m128i above = _mm_subs_epu8(d, c);
        const __m128i below = _mm_subs_epu8(c, d);
        const __m128i lo = toward16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(above, zero),
                                    _mm_unpacklo_epi8(below, zero), l);
        const __m128i hi = toward16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(above, zero),
                                    _mm_unpackhi_epi8(below, zero), l);
        store(dst + i, _mm_packus_epi16(lo, hi));
    }
    scalar::towardColour(dst + i, colours + i, bytes - i, level);
}

} // namespace
#endif

void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel,
                KernelPath path) {
#if defined(__SSE2__)
    if (path == KernelPath::Simd)
        return ruleLevelsSse2(levels, values, pixels, fourLevel);
#endif
    (void)path;
    scalar::ruleLevels(levels, values, pixels, fourLevel);
}

void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level,
                  KernelPath path) {
#if defined(__SSE2__)
    if (path == KernelPath::Simd)
        return towardColourSse2(dst, colours, bytes, level);
#endif
    (void)path;
    scalar::towardColour(dst, colours, bytes, level);
}

} // namespace graphics::stepkernels
