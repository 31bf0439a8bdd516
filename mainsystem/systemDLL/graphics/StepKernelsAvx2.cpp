// AVX2 forms of the step kernels that build source offsets. Each function is compiled for
// AVX2 on its own (the file as a whole is not), so nothing here runs unless the dispatcher
// found AVX2. The values are those of the portable forms: the same walks, eight lanes a
// vector, and the ends of runs go to the portable loops.
#include "graphics/StepKernels.h"

#if defined(__x86_64__)

#include "graphics/StepKernelsCommon.h"

#include <immintrin.h>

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

} // namespace graphics::stepkernels::avx2

#endif
