// SSE2 forms of the scaler's row kernels, four pixels a step, in 16-bit lanes:
// (a * (128 - w) + b * w + 64) >> 7 never passes 32704, so the products fit. The ends of
// runs go to the portable forms, which compute the same bytes.
#include "platform/FrameScaler.h"

#if defined(VN_HAVE_X86_SCALER)

#include <emmintrin.h>

namespace platform::scale::sse2 {

namespace {

inline __m128i blend16(__m128i a, __m128i b, __m128i w, __m128i inverse, __m128i half) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, inverse), _mm_mullo_epi16(b, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
}

// Four pixels of a and b at the four weights in w (16-bit lanes, one weight a pixel
// repeated over its four bytes: low half pixels 0 and 1, high half 2 and 3).
inline __m128i blend4(__m128i a, __m128i b, __m128i wLow, __m128i wHigh) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(static_cast<short>(WeightOne));
    const __m128i half = _mm_set1_epi16(static_cast<short>(WeightOne / 2));
    const __m128i low = blend16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wLow,
                                _mm_sub_epi16(one, wLow), half);
    const __m128i high = blend16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wHigh,
                                 _mm_sub_epi16(one, wHigh), half);
    return _mm_packus_epi16(low, high);
}

inline __m128i gather4(const uint32_t* row, const int32_t* index) {
    return _mm_set_epi32(static_cast<int>(row[index[3]]), static_cast<int>(row[index[2]]),
                         static_cast<int>(row[index[1]]), static_cast<int>(row[index[0]]));
}

} // namespace

void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w) {
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blend4(x, y, weight, weight));
    }
    scalar::blendRows(out + i, a + i, b + i, pixels - i, w);
}

void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels) {
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i w4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weight + i));
        const __m128i pairs = _mm_unpacklo_epi16(w4, w4); // w0 w0 w1 w1 w2 w2 w3 w3
        const __m128i wLow = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i wHigh = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i r = blend4(gather4(row, first + i), gather4(row, second + i), wLow, wHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
    scalar::sampleRow(out + i, row, rowPixels, first + i, second + i, weight + i, pixels - i);
}

void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels) {
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), gather4(row, first + i));
    scalar::pickRow(out + i, row, rowPixels, first + i, pixels - i);
}

} // namespace platform::scale::sse2

#endif
