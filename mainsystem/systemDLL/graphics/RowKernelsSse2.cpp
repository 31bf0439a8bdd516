// SSE2 forms of the row kernels. Every one gives exactly the bytes of its portable form:
// the blends run in 16-bit lanes where both roundings are exact (see blendD16), and the
// ends of runs shorter than a vector go through the portable code.
#include "graphics/RowKernels.h"

#if defined(VN_HAVE_X86_KERNELS)

#include <emmintrin.h>

#include <cstring>

namespace graphics::kernels::sse2 {

namespace {

// D in 16-bit lanes: (256 * d + (s - d) * a) >> 8. The true value lies in 0..65280, so the
// product taken modulo 2^16 still gives it exactly, and the shift may be logical.
inline __m128i blendD16(__m128i s, __m128i d, __m128i a) {
    __m128i product = _mm_mullo_epi16(_mm_sub_epi16(s, d), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(d, 8), product), 8);
}

// C in 16-bit lanes: (d * (255 - a) + s * a) >> 8, at most 65025.
inline __m128i blendC16(__m128i s, __m128i d, __m128i a, __m128i inverse) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(s, a)), 8);
}

inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Sixteen bytes of 24-bit pixels blended by D with one level vector for each half.
inline __m128i blendBytes(__m128i s, __m128i d, __m128i levelLo, __m128i levelHi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = blendD16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), levelLo);
    __m128i hi = blendD16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), levelHi);
    return _mm_packus_epi16(lo, hi);
}

// The 16-bit levels w0..w7 of eight pixels spread over their 24 channel bytes, eight bytes
// a vector: P0 = w0 w0 w0 w1 w1 w1 w2 w2, P1 = w2 w3 w3 w3 w4 w4 w4 w5,
// P2 = w5 w5 w6 w6 w6 w7 w7 w7.
inline __m128i spread0(__m128i w) {
    __m128i t = _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 0, 0));
    t = _mm_shufflelo_epi16(t, _MM_SHUFFLE(1, 0, 0, 0));
    return _mm_shufflehi_epi16(t, _MM_SHUFFLE(2, 2, 1, 1));
}
inline __m128i spread1(__m128i w) {
    __m128i t = _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 1, 1));
    t = _mm_shufflelo_epi16(t, _MM_SHUFFLE(1, 1, 1, 0));
    return _mm_shufflehi_epi16(t, _MM_SHUFFLE(1, 0, 0, 0));
}
inline __m128i spread2(__m128i w) {
    __m128i t = _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2));
    t = _mm_shufflelo_epi16(t, _MM_SHUFFLE(2, 2, 1, 1));
    return _mm_shufflehi_epi16(t, _MM_SHUFFLE(1, 1, 1, 0));
}

// Bits 0, 3, 6, ... 45: the first channel bit of each of 16 pixels in a 48-bit byte mask.
constexpr uint64_t PixelStarts = 0x0000249249249249ull;

} // namespace

void blendDConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(level));
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        store(dst + i, blendBytes(load(src + i), load(dst + i), a, a));
    scalar::blendDConst(dst + i, src + i, bytes - i, level);
}

void blendCConst(uint8_t* dst, const uint8_t* src, size_t bytes, uint32_t level) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(level));
    const __m128i inverse = _mm_set1_epi16(static_cast<int16_t>(255 - level));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s = load(src + i);
        __m128i d = load(dst + i);
        __m128i lo = blendC16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), a, inverse);
        __m128i hi = blendC16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), a, inverse);
        store(dst + i, _mm_packus_epi16(lo, hi));
    }
    scalar::blendCConst(dst + i, src + i, bytes - i, level);
}

namespace {

// D at each pixel's level; with Full, level 255 becomes 256, at which D gives the source.
template <bool Full>
void blendLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16, dst += 48, src += 48) {
        const __m128i l = load(levels + x);
        // Runs of transparent pixels are common (around every character): leave them alone.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(l, zero)) == 0xFFFF)
            continue;
        __m128i w0 = _mm_unpacklo_epi8(l, zero);
        __m128i w1 = _mm_unpackhi_epi8(l, zero);
        if constexpr (Full) {
            w0 = _mm_sub_epi16(w0, _mm_cmpeq_epi16(w0, top));
            w1 = _mm_sub_epi16(w1, _mm_cmpeq_epi16(w1, top));
        }
        store(dst, blendBytes(load(src), load(dst), spread0(w0), spread1(w0)));
        store(dst + 16, blendBytes(load(src + 16), load(dst + 16), spread2(w0), spread0(w1)));
        store(dst + 32, blendBytes(load(src + 32), load(dst + 32), spread1(w1), spread2(w1)));
    }
    if constexpr (Full)
        scalar::blendDLevelsFull(dst, src, levels + x, pixels - x);
    else
        scalar::blendDLevels(dst, src, levels + x, pixels - x);
}

} // namespace

void blendDLevels(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    blendLevels<false>(dst, src, levels, pixels);
}

void blendDLevelsFull(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t pixels) {
    blendLevels<true>(dst, src, levels, pixels);
}

void maskLevels(uint8_t* levels, const uint8_t* mask, size_t pixels, uint32_t opacity) {
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(opacity));
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
        __m128i m = load(mask + x);
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), o), 8);
        __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), o), 8);
        store(levels + x, _mm_packus_epi16(lo, hi));
    }
    scalar::maskLevels(levels + x, mask + x, pixels - x, opacity);
}

void levels24(uint8_t* levels, const uint8_t* src, const uint8_t* mask, size_t pixels,
              uint32_t opacity, uint32_t key) {
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(opacity));
    const __m128i zero = _mm_setzero_si128();
    const bool keyed = key <= 0xFFFFFF;
    // The key's bytes repeated with period 3, in the phase of each 16-byte third of a block.
    __m128i k0 = zero, k1 = zero, k2 = zero;
    if (keyed) {
        alignas(16) uint8_t pattern[48];
        for (int i = 0; i < 48; i += 3)
            std::memcpy(pattern + i, &key, 3);
        k0 = load(pattern);
        k1 = load(pattern + 16);
        k2 = load(pattern + 32);
    }
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16, src += 48) {
        __m128i l = _mm_set1_epi8(static_cast<char>(opacity));
        if (mask) {
            const __m128i m = load(mask + x);
            __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), o), 8);
            __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), o), 8);
            l = _mm_packus_epi16(lo, hi);
        }
        store(levels + x, l);
        // Key pixels matter only where something would be drawn.
        if (!keyed || _mm_movemask_epi8(_mm_cmpeq_epi8(l, zero)) == 0xFFFF)
            continue;
        uint64_t equal =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(src), k0))) |
            static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(src + 16), k1))) << 16 |
            static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(src + 32), k2))) << 32;
        // A pixel matches when all three of its bytes do.
        uint64_t match = equal & (equal >> 1) & (equal >> 2) & PixelStarts;
        if (match == PixelStarts) {
            store(levels + x, zero); // the whole block is key, as around text
            continue;
        }
        while (match) {
            levels[x + static_cast<unsigned>(__builtin_ctzll(match)) / 3] = 0;
            match &= match - 1;
        }
    }
    scalar::levels24(levels + x, src, mask ? mask + x : nullptr, pixels - x, opacity, key);
}

void clearKeyed8(uint8_t* levels, const uint8_t* indices, size_t pixels, uint8_t key) {
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16)
        store(levels + x, _mm_andnot_si128(_mm_cmpeq_epi8(load(indices + x), k), load(levels + x)));
    scalar::clearKeyed8(levels + x, indices + x, pixels - x, key);
}

void expandPalette(uint8_t* out, const uint8_t* indices, const uint8_t* levels, size_t pixels,
                   const RgbQuad* palette) {
    // One 4-byte store a pixel at a 3-byte stride, each entry's spare byte overwritten by
    // the next pixel (or left in the slack): a load of the index, one of the entry and the
    // store, which beats a gather on the processors we measured (the table is 1 KB, in L1).
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(load(levels + x), zero)) == 0xFFFF)
            continue; // nothing of these will be drawn
        uint8_t* at = out + 3 * x;
        const uint8_t* from = indices + x;
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            std::memcpy(at + 3 * i, &palette[from[i]], 4);
    }
    scalar::expandPalette(out + 3 * x, indices + x, levels + x, pixels - x, palette);
}

void combineMask(uint8_t* destMask, const uint8_t* mask, const uint8_t* levels, size_t pixels) {
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
        __m128i d = load(destMask + x);
        __m128i untouched = _mm_cmpeq_epi8(load(levels + x), zero);
        __m128i sum = _mm_adds_epu8(d, load(mask + x));
        store(destMask + x,
              _mm_or_si128(_mm_and_si128(untouched, d), _mm_andnot_si128(untouched, sum)));
    }
    scalar::combineMask(destMask + x, mask + x, levels + x, pixels - x);
}

} // namespace graphics::kernels::sse2

#endif
