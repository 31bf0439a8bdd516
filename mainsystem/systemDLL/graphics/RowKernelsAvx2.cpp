// AVX2 forms of the heaviest row kernels, 32 pixels a step. Each function is compiled for
// AVX2 on its own (the file as a whole is not), so nothing here runs unless the dispatcher
// found AVX2. The bytes are those of the portable forms: the same 16-bit lane arithmetic
// as the SSE2 kernels, and the ends of runs go to the SSE2 forms.
#include "graphics/RowKernels.h"

#if defined(VN_HAVE_X86_KERNELS)

#include <immintrin.h>

#include <array>

#define VN_AVX2 __attribute__((target("avx2")))

namespace graphics::kernels::avx2 {

namespace {

VN_AVX2 inline __m256i load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VN_AVX2 inline void store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The blends work on the even and the odd bytes of a vector as 16-bit lanes, which needs
// no unpacking (shuffles are what limits these loops). In each lane the even byte is
// masked out, the odd one shifted down; the results go back with a shift, a mask and an or.
//
// D: (256 * d + (s - d) * a) >> 8. The true value lies in 0..65280, so the product taken
// modulo 2^16 still gives it exactly, and the shift may be logical.
VN_AVX2 inline __m256i blendD(__m256i s, __m256i d, __m256i aEven, __m256i aOdd) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i sEven = _mm256_and_si256(s, low), dEven = _mm256_and_si256(d, low);
    const __m256i sOdd = _mm256_srli_epi16(s, 8), dOdd = _mm256_srli_epi16(d, 8);
    const __m256i even = _mm256_add_epi16(
        _mm256_slli_epi16(dEven, 8), _mm256_mullo_epi16(_mm256_sub_epi16(sEven, dEven), aEven));
    const __m256i odd = _mm256_add_epi16(_mm256_slli_epi16(dOdd, 8),
                                         _mm256_mullo_epi16(_mm256_sub_epi16(sOdd, dOdd), aOdd));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

// C: (d * (255 - a) + s * a) >> 8, at most 65025.
VN_AVX2 inline __m256i blendC(__m256i s, __m256i d, __m256i a, __m256i inverse) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), inverse),
                                          _mm256_mullo_epi16(_mm256_and_si256(s, low), a));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

// Spreading 32 pixel levels over 96 channel bytes. Output vector j covers bytes 32j..32j+31;
// each of its 128-bit lanes needs the levels of at most six pixels, starting at pixel
// windowStart(j, lane), and takes them from an 8-byte window loaded there. The shuffle
// controls put the level of each even byte, and of each odd byte, into a 16-bit lane
// (the high byte zeroed by 0x80).
constexpr int windowStart(int j, int lane) {
    return (32 * j + 16 * lane) / 3;
}

struct SpreadControls {
    std::array<std::array<uint8_t, 32>, 3> even{};
    std::array<std::array<uint8_t, 32>, 3> odd{};
};

constexpr SpreadControls makeSpreadControls() {
    SpreadControls c;
    for (int j = 0; j < 3; ++j) {
        for (int lane = 0; lane < 2; ++lane) {
            for (int k = 0; k < 8; ++k) {
                const int evenByte = 32 * j + 16 * lane + 2 * k;
                c.even[j][16 * lane + 2 * k] =
                    static_cast<uint8_t>(evenByte / 3 - windowStart(j, lane));
                c.even[j][16 * lane + 2 * k + 1] = 0x80;
                c.odd[j][16 * lane + 2 * k] =
                    static_cast<uint8_t>((evenByte + 1) / 3 - windowStart(j, lane));
                c.odd[j][16 * lane + 2 * k + 1] = 0x80;
            }
        }
    }
    return c;
}

alignas(32) constexpr SpreadControls Spread = makeSpreadControls();

VN_AVX2 inline __m256i window(const uint8_t* levels, int j) {
    const __m128i lo =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + windowStart(j, 0)));
    const __m128i hi =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + windowStart(j, 1)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// All ones for each of eight pixels at p equal to the key: pixels 0-3 in the low lane,
// 4-7 in the high one, each as a 32-bit value with a zero top byte. Reads 28 bytes.
VN_AVX2 inline __m256i keyMatches(const uint8_t* p, __m256i toWords, __m256i keyValue) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i words =
        _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), toWords);
    return _mm256_cmpeq_epi32(words, keyValue);
}

// Runs of 32 pixels are done here while the windows and the key loads stay inside the run.
constexpr size_t Step = 32;
constexpr size_t Reach = 34;

} // namespace

VN_AVX2 void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(level));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        store(dst + i, blendD(load(src + i), load(dst + i), a, a));
    sse2::blendDConst(dst + i, src + i, bytes - i, level);
}

VN_AVX2 void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(level));
    const __m256i inverse = _mm256_set1_epi16(static_cast<int16_t>(255 - level));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        store(dst + i, blendC(load(src + i), load(dst + i), a, inverse));
    sse2::blendCConst(dst + i, src + i, bytes - i, level);
}

VN_AVX2 void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    const auto* control = reinterpret_cast<const __m256i*>(&Spread);
    size_t x = 0;
    for (; x + Reach <= pixels; x += Step, dst += 3 * Step, src += 3 * Step) {
        const __m256i l = load(levels + x);
        if (_mm256_testz_si256(l, l))
            continue; // transparent run
        for (int j = 0; j < 3; ++j) {
            const __m256i w = window(levels + x, j);
            const __m256i even = _mm256_shuffle_epi8(w, _mm256_load_si256(control + j));
            const __m256i odd = _mm256_shuffle_epi8(w, _mm256_load_si256(control + 3 + j));
            store(dst + 32 * j, blendD(load(src + 32 * j), load(dst + 32 * j), even, odd));
        }
    }
    sse2::blendDLevels(dst, src, levels + x, pixels - x);
}

VN_AVX2 void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity) {
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
    const __m256i zero = _mm256_setzero_si256();
    size_t x = 0;
    for (; x + 32 <= pixels; x += 32) {
        // The unpacks and the pack both work within lanes, so the bytes stay in order.
        const __m256i m = load(mask + x);
        const __m256i lo =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(m, zero), o), 8);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(m, zero), o), 8);
        store(levels + x, _mm256_packus_epi16(lo, hi));
    }
    sse2::maskLevels(levels + x, mask + x, pixels - x, opacity);
}

VN_AVX2 void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
                      uint32_t opacity, uint32_t key) {
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
    const __m256i zero = _mm256_setzero_si256();
    const bool keyed = key <= 0xFFFFFF;
    const __m256i keyValue = _mm256_set1_epi32(static_cast<int32_t>(key));
    const __m256i toWords =
        _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2,
                         -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t x = 0;
    for (; x + Reach <= pixels; x += Step, src += 3 * Step) {
        __m256i l = _mm256_set1_epi8(static_cast<char>(opacity));
        if (mask) {
            const __m256i m = load(mask + x);
            __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(m, zero), o), 8);
            __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(m, zero), o), 8);
            l = _mm256_packus_epi16(lo, hi);
        }
        if (keyed && !_mm256_testz_si256(l, l)) {
            // The packs interleave the lanes; the permutation puts the 32 flags in pixel order.
            const __m256i first = _mm256_packs_epi32(keyMatches(src, toWords, keyValue),
                                                     keyMatches(src + 24, toWords, keyValue));
            const __m256i second = _mm256_packs_epi32(keyMatches(src + 48, toWords, keyValue),
                                                      keyMatches(src + 72, toWords, keyValue));
            const __m256i flags =
                _mm256_permutevar8x32_epi32(_mm256_packs_epi16(first, second), inOrder);
            l = _mm256_andnot_si256(flags, l);
        }
        store(levels + x, l);
    }
    sse2::levels24(levels + x, src, mask ? mask + x : nullptr, pixels - x, opacity, key);
}

} // namespace graphics::kernels::avx2

#endif
