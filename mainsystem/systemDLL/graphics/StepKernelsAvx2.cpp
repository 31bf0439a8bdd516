// AVX2 forms of the step kernels that build source offsets and gather pixels. Each
// function is compiled for AVX2 on its own (the file as a whole is not), so nothing here
// runs unless the dispatcher found AVX2. The values are those of the portable forms: the
// same walks and divisions, eight lanes a vector, and the ends of runs go to the portable
// loops.
#include "graphics/StepKernels.h"

#if defined(__x86_64__)

#include "graphics/StepKernelsCommon.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define VN_AVX2 __attribute__((target("avx2")))

namespace graphics::stepkernels::avx2 {

namespace {

struct Lanes {
    __m256i value, remainder;
};

struct LaneStep {
    VN_AVX2 explicit LaneStep(const walk::Step& by)
        : remainder(_mm256_set1_epi32(by.remainder)), carried(_mm256_set1_epi32(by.carried)),
          value(_mm256_set1_epi32(by.value)), scale(_mm256_set1_epi32(by.scale)),
          limit(_mm256_set1_epi32(by.limit)), belowLimit(_mm256_set1_epi32(by.limit - 1)) {}
    __m256i remainder, carried, value, scale, limit, belowLimit;
};

VN_AVX2 inline Lanes lanesAt(const FloorWalk& w, int64_t first, int64_t divisor) {
    alignas(32) int32_t values[8], remainders[8];
    for (int j = 0; j < 8; ++j) {
        const walk::Position p = walk::positionAt(w, first + j, divisor);
        values[j] = p.value;
        remainders[j] = p.remainder;
    }
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(values)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(remainders))};
}

VN_AVX2 inline void advanceLanes(Lanes& w, const LaneStep& by) {
    const __m256i kept = _mm256_add_epi32(w.remainder, by.remainder);
    const __m256i carried = _mm256_add_epi32(w.remainder, by.carried);
    const __m256i carry = _mm256_cmpgt_epi32(carried, _mm256_set1_epi32(-1));
    w.remainder = _mm256_blendv_epi8(kept, carried, carry);
    const __m256i value =
        _mm256_add_epi32(_mm256_add_epi32(w.value, by.value), _mm256_and_si256(carry, by.scale));
    w.value = _mm256_sub_epi32(
        value, _mm256_and_si256(_mm256_cmpgt_epi32(value, by.belowLimit), by.limit));
}

VN_AVX2 inline void store(int32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
VN_AVX2 inline __m256i load(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// n / 100 for n in 0..2^32 - 1 (as unsigned lanes): the multiply-high the compiler uses for
// the division, on the even and the odd lanes apart.
VN_AVX2 inline __m256i div100(__m256i n) {
    const __m256i magic = _mm256_set1_epi32(0x51EB851F);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, magic), 37);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), magic), 37);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Eight 24-bit pixels from the four bytes gathered for each: the first three of every lane.
VN_AVX2 inline void storePixels(uint8_t* out, __m256i gathered) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(gathered, pack);
    // 12 bytes of each half; the second store overwrites the 4 spare bytes of the first and
    // writes 4 of its own past the eight pixels.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
}

// How far ahead the gathers ask for their sources, in pixels. The sources of one row run
// through many rows of the picture, often against the order the processor's own
// prefetching expects; asking for every other pixel's line ahead of time keeps the gathers
// from waiting on memory.
constexpr size_t PrefetchAhead = 128;

// Eight pixels a step while the spare bytes of the stores stay inside the run. The lanes of
// the picture's last pixel (no fourth byte after it) are left out of the gather and copied
// on their own; with `black`, negative lanes too, which the gather leaves 0.
template <bool Black>
VN_AVX2 inline size_t gatherRun(uint8_t* out, const uint8_t* pixels, size_t bytes,
                                const int32_t* offsets, size_t count) {
    const auto wide = static_cast<int32_t>(bytes - 4);
    const __m256i past = _mm256_set1_epi32(wide);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const auto* base = reinterpret_cast<const int*>(pixels);
    size_t i = 0;
    for (; i + 10 <= count; i += 8) {
        if (i + PrefetchAhead + 8 <= count) {
            for (size_t j = i + PrefetchAhead; j < i + PrefetchAhead + 8; j += 2)
                _mm_prefetch(reinterpret_cast<const char*>(pixels) + std::max(offsets[j], 0),
                             _MM_HINT_T0);
        }
        const __m256i at = load(offsets + i);
        const __m256i beyond = _mm256_cmpgt_epi32(at, past);
        const __m256i use = Black ? _mm256_andnot_si256(beyond, _mm256_cmpgt_epi32(at, minusOne))
                                  : _mm256_xor_si256(beyond, minusOne);
        storePixels(out + 3 * i,
                    _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, use, 1));
        if (!_mm256_testz_si256(beyond, beyond)) [[unlikely]] {
            for (size_t j = i; j < i + 8; ++j)
                if (offsets[j] > wide)
                    std::memcpy(out + 3 * j, pixels + offsets[j], 3);
        }
    }
    return i;
}

} // namespace

// Sixteen positions of each walk, sixteen steps apart, in two vectors: the chains of
// carries of the two vectors run side by side.
VN_AVX2 void walkOffsets(int32_t* offsets, size_t count, const FloorWalk& first,
                         const FloorWalk& second, int64_t divisor) {
    size_t i = 0;
    if (count >= 32) {
        Lanes a0 = lanesAt(first, 0, divisor), a1 = lanesAt(first, 8, divisor);
        Lanes b0 = lanesAt(second, 0, divisor), b1 = lanesAt(second, 8, divisor);
        const LaneStep byA(walk::Step(first, 16, divisor)), byB(walk::Step(second, 16, divisor));
        for (; i + 16 <= count; i += 16) {
            store(offsets + i, _mm256_add_epi32(a0.value, b0.value));
            store(offsets + i + 8, _mm256_add_epi32(a1.value, b1.value));
            advanceLanes(a0, byA);
            advanceLanes(a1, byA);
            advanceLanes(b0, byB);
            advanceLanes(b1, byB);
        }
    }
    walk::walkOffsetsFrom(offsets, i, count, first, second, divisor);
}

VN_AVX2 void swirlOffsets(int32_t* offsets, const int32_t* across, const int32_t* down,
                          size_t count, const SwirlRow& row) {
    const __m256i flip = _mm256_set1_epi32(row.flip < 0 ? -1 : 0); // negate: (a ^ -1) - -1
    const __m256i base = _mm256_set1_epi32(row.rowBase);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i rowLimit = _mm256_set1_epi32(row.rowLimit);
    const __m256i columnLimit = _mm256_set1_epi32(row.columnLimit);
    const __m256i twentyFour = _mm256_set1_epi32(24);
    __m256i x3 = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    size_t i = 0;
    for (; i + 8 <= count; i += 8, x3 = _mm256_add_epi32(x3, twentyFour)) {
        const __m256i a = _mm256_sub_epi32(_mm256_xor_si256(load(across + i), flip), flip);
        const __m256i column = _mm256_add_epi32(x3, a);
        const __m256i rowOffset = _mm256_sub_epi32(base, load(down + i));
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(column, minusOne),
                             _mm256_cmpgt_epi32(columnLimit, column)),
            _mm256_and_si256(_mm256_cmpgt_epi32(rowOffset, minusOne),
                             _mm256_cmpgt_epi32(rowLimit, rowOffset)));
        const __m256i outside = _mm256_xor_si256(inside, minusOne);
        // Outside, the or with all ones gives -1.
        store(offsets + i, _mm256_or_si256(_mm256_add_epi32(rowOffset, column), outside));
    }
    walk::swirlOffsetsFrom(offsets, across, down, i, count, row);
}

// Eight distances at a time, rising: the right columns take them in order, the left ones
// backwards. The distances past the last whole block of either side go to the portable
// pairs.
VN_AVX2 void swirlTurns(int32_t* across, int32_t* down, const int32_t* turn, int32_t t,
                        const SwirlGeometry& g) {
    const int32_t cx = g.centre;
    const __m256i along = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i tv = _mm256_set1_epi32(t);
    const __m256i width = _mm256_set1_epi32(g.width);
    const __m256i height = _mm256_set1_epi32(g.height);
    const __m256i stride = _mm256_set1_epi32(g.stride);
    // Whole blocks of distances 1.. on the left (columns cx - 1 down to 0) and 0.. on the
    // right (columns cx up to width - 1).
    const int32_t leftBlocks = cx / 8, rightBlocks = (g.width - cx) / 8;
    int32_t k = 0;
    for (int32_t block = 0; block < std::min(leftBlocks, rightBlocks); ++block, k += 8) {
        // Distances k .. k + 7 on the right, k + 1 .. k + 8 on the left: two sets of turns.
        for (const int32_t side : {0, 1}) {
            const int32_t first = k + side;
            const __m256i m = load(turn + first + t + 1);
            const __m256i a = _mm256_min_epi32(div100(_mm256_mullo_epi32(tv, m)), width);
            const __m256i kv = _mm256_add_epi32(_mm256_set1_epi32(first), along);
            const __m256i d = _mm256_mullo_epi32(
                _mm256_min_epi32(div100(_mm256_mullo_epi32(kv, m)), height), stride);
            const __m256i a3 = _mm256_add_epi32(a, _mm256_add_epi32(a, a));
            if (side == 0) {
                store(across + cx + first, a3);
                store(down + cx + first, _mm256_sub_epi32(_mm256_setzero_si256(), d));
            } else {
                // Columns cx - first - 7 .. cx - first hold distances first + 7 .. first.
                store(across + cx - first - 7, _mm256_permutevar8x32_epi32(a3, backwards));
                store(down + cx - first - 7, _mm256_permutevar8x32_epi32(d, backwards));
            }
        }
    }
    walk::swirlTurnPairs<int32_t>(across, down, turn, t, k,
                                  std::max(cx, g.width - 1 - cx), g);
}

VN_AVX2 void gatherPixels(uint8_t* out, const uint8_t* pixels, size_t bytes,
                          const int32_t* offsets, size_t count) {
    const size_t i = gatherRun<false>(out, pixels, bytes, offsets, count);
    scalar::gatherPixels(out + 3 * i, pixels, bytes, offsets + i, count - i);
}

VN_AVX2 void gatherPixelsOrBlack(uint8_t* out, const uint8_t* pixels, size_t bytes,
                                 const int32_t* offsets, size_t count) {
    const size_t i = gatherRun<true>(out, pixels, bytes, offsets, count);
    scalar::gatherPixelsOrBlack(out + 3 * i, pixels, bytes, offsets + i, count - i);
}

} // namespace graphics::stepkernels::avx2

#endif
