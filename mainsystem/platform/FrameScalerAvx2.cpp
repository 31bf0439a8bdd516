// AVX2 forms of the scaler's row kernels, eight pixels a step. Each
// function is compiled for AVX2 on its own, so nothing here runs unless the dispatcher found
// AVX2. The arithmetic is the SSE2 forms' in wider registers; the ends go to those forms.
#include "platform/FrameScaler.h"

#if defined(VN_HAVE_X86_SCALER)

#include <immintrin.h>

#define VN_AVX2 __attribute__((target("avx2")))

namespace platform::scale::avx2 {

namespace {

VN_AVX2 inline __m256i blend16(__m256i a, __m256i b, __m256i w) {
    const __m256i one = _mm256_set1_epi16(static_cast<short>(WeightOne));
    const __m256i half = _mm256_set1_epi16(static_cast<short>(WeightOne / 2));
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(one, w)),
                                         _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 7);
}

// Eight pixels; the unpacks work within 128-bit lanes, so wLow holds the weights of pixels
// 0, 1 | 4, 5 and wHigh those of 2, 3 | 6, 7, and the pack puts the pixels back in order.
VN_AVX2 inline __m256i blend8(__m256i a, __m256i b, __m256i wLow, __m256i wHigh) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = blend16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), wLow);
    const __m256i high =
        blend16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), wHigh);
    return _mm256_packus_epi16(low, high);
}

VN_AVX2 inline __m256i gather8(const uint32_t* row, const int32_t* index) {
    const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), i, 4);
}

} // namespace

VN_AVX2 void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels,
                       uint32_t w) {
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(w));
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), blend8(x, y, weight, weight));
    }
    sse2::blendRows(out + i, a + i, b + i, pixels - i, w);
}

// Enlarging, eight neighbouring target pixels read at most nine neighbouring source pixels:
// two loads of eight and a permute in place of each gather, where the window lies in the row.
VN_AVX2 void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first,
                       const int32_t* second, const uint16_t* weight, size_t pixels) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i eight = _mm256_set1_epi32(8);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m128i w8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i));
        const __m128i p03 = _mm_unpacklo_epi16(w8, w8); // w0 w0 .. w3 w3
        const __m128i p47 = _mm_unpackhi_epi16(w8, w8); // w4 w4 .. w7 w7
        const __m256i wLow =
            _mm256_set_m128i(_mm_unpacklo_epi32(p47, p47), _mm_unpacklo_epi32(p03, p03));
        const __m256i wHigh =
            _mm256_set_m128i(_mm_unpackhi_epi32(p47, p47), _mm_unpackhi_epi32(p03, p03));
        const int32_t base = first[i];
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        const __m256i origin = _mm256_set1_epi32(base);
        const __m256i fLocal = _mm256_sub_epi32(f, origin); // 0..7 inside the window
        const __m256i sLocal = _mm256_sub_epi32(s, origin); // 0..8 inside the window
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(fLocal, seven), _mm256_cmpgt_epi32(sLocal, eight)),
            _mm256_cmpgt_epi32(_mm256_setzero_si256(), _mm256_or_si256(fLocal, sLocal)));
        __m256i a, b;
        if (_mm256_testz_si256(outside, outside) && static_cast<size_t>(base) + 9 <= rowPixels) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 1));
            a = _mm256_permutevar8x32_epi32(low, fLocal);
            // Position 8 is the last of the window one further on.
            b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, sLocal),
                                   _mm256_permutevar8x32_epi32(high, _mm256_sub_epi32(sLocal, one)),
                                   _mm256_cmpeq_epi32(sLocal, eight));
        } else {
            a = gather8(row, first + i);
            b = gather8(row, second + i);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), blend8(a, b, wLow, wHigh));
    }
    sse2::sampleRow(out + i, row, rowPixels, first + i, second + i, weight + i, pixels - i);
}

VN_AVX2 void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first,
                     size_t pixels) {
    const __m256i seven = _mm256_set1_epi32(7);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const int32_t base = first[i];
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i local = _mm256_sub_epi32(f, _mm256_set1_epi32(base));
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(local, seven),
                                                _mm256_cmpgt_epi32(_mm256_setzero_si256(), local));
        __m256i r;
        if (_mm256_testz_si256(outside, outside) && static_cast<size_t>(base) + 8 <= rowPixels)
            r = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base)), local);
        else
            r = gather8(row, first + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
    }
    sse2::pickRow(out + i, row, rowPixels, first + i, pixels - i);
}

} // namespace platform::scale::avx2

#endif
