/*
 * Computes rows of transition steps: rule levels, blends toward a colour, and source offsets with
 * the pixels gathered from them. The functions that take a KernelPath choose through the macros
 * between AVX2, SSE2 and portable forms; a vector form does whole blocks and hands the rest of the
 * row to portable code, so all forms must agree byte for byte. For a swirl, swirlTurns fills
 * across and down, swirlOffsets makes byte offsets of them with -1 for outside, and
 * gatherPixelsOrBlack copies the pixels. Nothing is kept between calls; the results lie in the
 * caller's buffers.
 */
#include "graphics/StepKernels.h"

#include "graphics/RowKernels.h"
#include "graphics/StepKernelsCommon.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graphics::stepkernels {

namespace scalar {

void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel) {
    for (size_t i = 0; i < pixels; ++i)
        levels[i] = static_cast<uint8_t>(std::clamp(fourLevel - values[i], 0, 255));
}

// The sum is signed and the shift rounds down, so a byte moves at least one toward its colour
// whenever they differ. At level 128, 20 toward 10 takes off (1280 + 255) >> 8 = 5 and 10 toward
// 20 takes off (-1280 + 255) >> 8 = -5; both end at 15.
void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level) {
    const auto l = static_cast<int32_t>(level);
    for (size_t i = 0; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>(dst[i] - ((l * (dst[i] - colours[i]) + 255) >> 8));
}

void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first, const FloorWalk& second,
                 int64_t divisor) {
    // Starts at 0 for the whole row; the SSE2 form calls the same walk from where its blocks end.
    walk::walkOffsetsFrom(offsets, 0, count, first, second, divisor);
}

void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                  const SwirlRow& row) {
    walk::swirlOffsetsFrom(offsets, across, down, 0, count, row);
}

void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                const SwirlGeometry& g) {
    // The two sides of the centre column need not be equally long: width 640 has 320 columns left
    // of column 320 but 319 right of it. The larger distance is passed so that both sides are
    // covered.
    walk::swirlTurnPairs<int32_t>(across, down, turn, t, 0,
                                  std::max(g.centre, g.width - 1 - g.centre), g);
}

namespace {

// Both gathers copy four bytes a pixel, the fourth overwritten by the next pixel, and three
// for the last. Only an offset of the picture's last pixel can have no fourth byte after
// it: that one is read from one byte earlier. With `Black`, negative offsets give black.
template <bool Black>
void gatherRow(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
               size_t count) {
    // Without this, count - 1 below would wrap round and index far outside the offsets.
    if (count == 0)
        return;
    // The last offset with four bytes to read. In a picture of 12 bytes it is 8, while the last
    // pixel starts at 9.
    const auto wide = static_cast<int32_t>(bytes - 4);
    for (size_t i = 0; i + 1 < count; ++i, out += 3) {
        const int32_t at = offsets[i];
        uint32_t pixel;
        std::memcpy(&pixel, pixels + std::clamp(at, 0, wide), 4);
        // The read was moved back one byte, so the wanted three sit one byte too high in the
        // little-endian word. For offset 9 of 12 bytes, bytes 8 to 11 were read and the shift
        // drops byte 8.
        if (at > wide) [[unlikely]]
            pixel >>= 8;
        // The clamp turned a negative offset into a valid read of offset 0; its result is thrown
        // away here.
        if constexpr (Black)
            pixel = at < 0 ? 0 : pixel;
        std::memcpy(out, &pixel, 4);
    }
    // The last pixel is written with exactly three bytes, as a fourth would land beyond the row.
    const int32_t last = offsets[count - 1];
    if (Black && last < 0)
        std::memset(out, 0, 3);
    else
        std::memcpy(out, pixels + last, 3);
}

} // namespace

void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                  size_t count) {
    gatherRow<false>(out, pixels, bytes, offsets, count);
}

void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                         size_t count) {
    gatherRow<true>(out, pixels, bytes, offsets, count);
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
    // With fourLevel in -1024..2048 the differences lie in -1279..2048, so 16-bit lanes cannot
    // overflow before the pack clamps them.
    const __m128i four = _mm_set1_epi16(static_cast<int16_t>(fourLevel));
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m128i v = load(values + i);
        const __m128i lo = _mm_sub_epi16(four, _mm_unpacklo_epi8(v, zero));
        const __m128i hi = _mm_sub_epi16(four, _mm_unpackhi_epi8(v, zero));
        store(levels + i, _mm_packus_epi16(lo, hi)); // saturation is the clamp to 0..255
    }
    // Takes the pixels after the last block of 16, or the whole row when it is shorter than that.
    scalar::ruleLevels(levels + i, values + i, pixels - i, fourLevel);
}

// For d >= c the blend is d - ((l (d - c) + 255) >> 8); for d < c the arithmetic shift
// makes it d + ((l (c - d)) >> 8). Both products fit 16 unsigned bits, and the part that
// does not apply is 0 (its difference saturates to 0).
inline __m128i toward16(__m128i d, __m128i above, __m128i below, __m128i l) {
    // The largest sum is 255 * 256 + 255 = 65535, which just fits. Where above is 0 the rounding
    // alone gives 255 >> 8 = 0, so adding it to every lane does no harm. At level 64, 200 toward
    // 100 gives 200 - (6655 >> 8) = 175, and 100 toward 200 gives 100 + (6400 >> 8) = 125.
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
        // Unsigned saturation leaves at most one of the two differences non-zero for each byte,
        // which is what lets toward16 apply both corrections without a branch.
        const __m128i above = _mm_subs_epu8(d, c);
        const __m128i below = _mm_subs_epu8(c, d);
        const __m128i lo = toward16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(above, zero),
                                    _mm_unpacklo_epi8(below, zero), l);
        const __m128i hi = toward16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(above, zero),
                                    _mm_unpackhi_epi8(below, zero), l);
        // With level at most 256 a result never passes its colour, so the pack only narrows and
        // does not clamp.
        store(dst + i, _mm_packus_epi16(lo, hi));
    }
    scalar::towardColour(dst + i, colours + i, bytes - i, level);
}

// Eight positions of each walk, eight steps apart, in two vectors of four lanes: the
// chains of carries of the two vectors run side by side.
struct Lanes {
    // The value is already multiplied by the walk's scale and can be added to an offset as it is;
    // the remainder is what the division left over and decides when the next carry comes.
    __m128i value, remainder;
};

// One stride of a walk, spread over all lanes. belowLimit is there because SSE2 compares for
// greater but not for greater or equal: value > limit - 1 stands for value >= limit.
struct LaneStep {
    explicit LaneStep(const walk::Step& by)
        : remainder(_mm_set1_epi32(by.remainder)), carried(_mm_set1_epi32(by.carried)),
          value(_mm_set1_epi32(by.value)), scale(_mm_set1_epi32(by.scale)),
          limit(_mm_set1_epi32(by.limit)), belowLimit(_mm_set1_epi32(by.limit - 1)) {}
    __m128i remainder, carried, value, scale, limit, belowLimit;
};

// Each lane is placed by positionAt on its own, so the divisions are paid once at the start of a
// row and not for each pixel. The arrays are aligned because the loads below require it.
inline Lanes lanesAt(const FloorWalk& w, int64_t first, int64_t divisor) {
    alignas(16) int32_t values[4], remainders[4];
    for (int j = 0; j < 4; ++j) {
        const walk::Position p = walk::positionAt(w, first + j, divisor);
        values[j] = p.value;
        remainders[j] = p.remainder;
    }
    return {_mm_load_si128(reinterpret_cast<const __m128i*>(values)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(remainders))};
}

// Both possible remainders are formed, and the carried one is taken where it is not negative. With
// remainder 3, by.remainder 2 and by.carried -2 they are 5 and 1: the lane keeps 1 and adds scale
// once more to its value.
inline void advanceLanes(Lanes& w, const LaneStep& by) {
    const __m128i kept = _mm_add_epi32(w.remainder, by.remainder);
    const __m128i carried = _mm_add_epi32(w.remainder, by.carried);
    const __m128i carry = _mm_cmpgt_epi32(carried, _mm_set1_epi32(-1));
    // SSE2 has no blend instruction, so the carry mask picks each lane's remainder with and,
    // andnot and or.
    w.remainder = _mm_or_si128(_mm_and_si128(carry, carried), _mm_andnot_si128(carry, kept));
    const __m128i value =
        _mm_add_epi32(_mm_add_epi32(w.value, by.value), _mm_and_si128(carry, by.scale));
    // One subtraction wraps the value, which is enough as long as a stride adds less than limit
    // plus what is left to reach it.
    w.value = _mm_sub_epi32(value, _mm_and_si128(_mm_cmpgt_epi32(value, by.belowLimit), by.limit));
}

void walkOffsetsSse2(int32_t* offsets, size_t count, const FloorWalk& first,
                     const FloorWalk& second, int64_t divisor) {
    size_t i = 0;
    if (count >= 16) {
        // a0 holds positions 0 to 3 and a1 positions 4 to 7. Each moves on by 8 because a round of
        // the loop writes eight offsets.
        Lanes a0 = lanesAt(first, 0, divisor), a1 = lanesAt(first, 4, divisor);
        Lanes b0 = lanesAt(second, 0, divisor), b1 = lanesAt(second, 4, divisor);
        const LaneStep byA(walk::Step(first, 8, divisor)), byB(walk::Step(second, 8, divisor));
        for (; i + 8 <= count; i += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i), _mm_add_epi32(a0.value, b0.value));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i + 4),
                             _mm_add_epi32(a1.value, b1.value));
            advanceLanes(a0, byA);
            advanceLanes(a1, byA);
            advanceLanes(b0, byB);
            advanceLanes(b1, byB);
        }
    }
    // The portable walk finishes from i. With count 21 the loop writes 0 to 15 and this writes 16
    // to 20; with count below 16 it writes them all.
    walk::walkOffsetsFrom(offsets, i, count, first, second, divisor);
}

void swirlOffsetsSse2(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                      const SwirlRow& row) {
    const __m128i flip = _mm_set1_epi32(row.flip < 0 ? -1 : 0); // negate: (a ^ -1) - -1
    const __m128i base = _mm_set1_epi32(row.rowBase);
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i rowLimit = _mm_set1_epi32(row.rowLimit);
    const __m128i columnLimit = _mm_set1_epi32(row.columnLimit);
    const __m128i twelve = _mm_set1_epi32(12);
    // Byte offsets of four neighbouring columns at three bytes a pixel; it must move by 12 with
    // every four pixels.
    __m128i x3 = _mm_setr_epi32(0, 3, 6, 9);
    size_t i = 0;
    for (; i + 4 <= count; i += 4, x3 = _mm_add_epi32(x3, twelve)) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(across + i));
        a = _mm_sub_epi32(_mm_xor_si128(a, flip), flip);
        const __m128i column = _mm_add_epi32(x3, a);
        const __m128i rowOffset =
            _mm_sub_epi32(base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + i)));
        // Column and row are tested apart, since their sum alone can hide a miss: column -3 on row
        // offset 1920 gives 1917, a place in the neighbouring row.
        const __m128i inside = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(column, minusOne), _mm_cmplt_epi32(column, columnLimit)),
            _mm_and_si128(_mm_cmpgt_epi32(rowOffset, minusOne), _mm_cmplt_epi32(rowOffset, rowLimit)));
        // Outside, the or with all ones gives -1.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i),
                         _mm_or_si128(_mm_add_epi32(rowOffset, column), _mm_xor_si128(inside, minusOne)));
    }
    // Passing i, not shifted pointers, keeps the column offset 3 i right for the remaining pixels.
    walk::swirlOffsetsFrom(offsets, across, down, i, count, row);
}

} // namespace
#endif

// The vector form on the Simd path where this build has one, else the portable one.
#if defined(__SSE2__)
#define VN_STEP_KERNEL(name, ...)                                                                  \
    if (path == KernelPath::Simd)                                                                  \
        return name##Sse2(__VA_ARGS__);                                                            \
    return scalar::name(__VA_ARGS__)
#else
// The cast marks path as used in a build with no vector form to choose.
#define VN_STEP_KERNEL(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#endif

// The same, with AVX2 first where the processor has it (and no test or benchmark holds the
// kernels to a lower level).
#if defined(__x86_64__)
#define VN_STEP_KERNEL_AVX2(name, ...)                                                             \
    if (path == KernelPath::Simd && kernels::simdLevel() == kernels::SimdLevel::Avx2)              \
        return avx2::name(__VA_ARGS__);                                                            \
    VN_STEP_KERNEL(name, __VA_ARGS__)
// AVX2 or portable, for kernels whose SSE2 form would gain nothing (no gather, no 32-bit
// multiply in SSE2).
#define VN_STEP_KERNEL_AVX2_ONLY(name, ...)                                                        \
    if (path == KernelPath::Simd && kernels::simdLevel() == kernels::SimdLevel::Avx2)              \
        return avx2::name(__VA_ARGS__);                                                            \
    return scalar::name(__VA_ARGS__)
#else
// The avx2 functions are declared for x86-64 only, so elsewhere the choice falls back to SSE2 or
// portable.
#define VN_STEP_KERNEL_AVX2(name, ...) VN_STEP_KERNEL(name, __VA_ARGS__)
#define VN_STEP_KERNEL_AVX2_ONLY(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#endif

void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel,
                KernelPath path) {
    // The macro builds the names ruleLevelsSse2 and scalar::ruleLevels from its first argument and
    // returns from this function, so a kernel dispatched this way needs both forms with the same
    // parameters, less path.
    VN_STEP_KERNEL(ruleLevels, levels, values, pixels, fourLevel);
}

void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level,
                  KernelPath path) {
    VN_STEP_KERNEL(towardColour, dst, colours, bytes, level);
}

void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first, const FloorWalk& second,
                 int64_t divisor, KernelPath path) {
    // AVX2 is tried first; a Simd path at a lower level goes on to the SSE2 form if the build has
    // it.
    VN_STEP_KERNEL_AVX2(walkOffsets, offsets, count, first, second, divisor);
}

void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down, size_t count,
                  const SwirlRow& row, KernelPath path) {
    VN_STEP_KERNEL_AVX2(swirlOffsets, offsets, across, down, count, row);
}

void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                const SwirlGeometry& g, KernelPath path) {
    // A Simd path without AVX2 runs the portable form here.
    VN_STEP_KERNEL_AVX2_ONLY(swirlTurns, across, down, turn, t, g);
}

void swirlTurnsWide(int32_t* across, int32_t* down, const int64_t* turn, int32_t t,
                    const SwirlGeometry& g) {
    // The template argument follows the element type of turn; the rest matches the 32-bit form.
    walk::swirlTurnPairs<int64_t>(across, down, turn, t, 0,
                                  std::max(g.centre, g.width - 1 - g.centre), g);
}

// Offsets must not be negative here: the last pixel is copied from its offset without a clamp.
// Rows from swirlOffsets, which may hold -1, belong to gatherPixelsOrBlack.
void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                  size_t count, KernelPath path) {
    VN_STEP_KERNEL_AVX2_ONLY(gatherPixels, out, pixels, bytes, offsets, count);
}

void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes, const int32_t* offsets,
                         size_t count, KernelPath path) {
    VN_STEP_KERNEL_AVX2_ONLY(gatherPixelsOrBlack, out, pixels, bytes, offsets, count);
}

#undef VN_STEP_KERNEL_AVX2_ONLY
#undef VN_STEP_KERNEL_AVX2
#undef VN_STEP_KERNEL

} // namespace graphics::stepkernels
