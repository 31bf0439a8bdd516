#include "graphics/StepKernels.h"

#include "graphics/RowKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graphics::stepkernels {

namespace {

struct FloorDivision {
    int64_t quotient;
    int64_t remainder; // 0 <= remainder < divisor
};
FloorDivision floorDivide(int64_t n, int64_t divisor) {
    int64_t q = n / divisor;
    int64_t r = n % divisor;
    if (r < 0) {
        r += divisor;
        --q;
    }
    return {q, r};
}

int32_t scaledWrap(int64_t quotient, int32_t size, int32_t scale) {
    return static_cast<int32_t>(((quotient % size) + size) % size) * scale;
}

// One walk: the scaled wrapped quotient and the remainder; and what one step adds to them.
struct Walk {
    int32_t value;
    int32_t remainder;
};
struct WalkStep {
    WalkStep(int64_t step, int64_t divisor, int32_t size, int32_t scale)
        : scale(scale), limit(size * scale) {
        const FloorDivision by = floorDivide(step, divisor);
        value = scaledWrap(by.quotient, size, scale);
        remainder = static_cast<int32_t>(by.remainder);
        carried = remainder - static_cast<int32_t>(divisor);
    }
    int32_t scale, limit;
    int32_t value, remainder, carried; // carried: the remainder step less the divisor
};
Walk startWalk(int64_t n, int64_t divisor, int32_t size, int32_t scale) {
    const FloorDivision at = floorDivide(n, divisor);
    return {scaledWrap(at.quotient, size, scale), static_cast<int32_t>(at.remainder)};
}

// Without branches: whether the remainder carries follows the fraction of the step, which no
// predictor guesses.
inline void advance(Walk& w, const WalkStep& by) {
    const int32_t kept = w.remainder + by.remainder;
    const int32_t carried = w.remainder + by.carried;
    const bool carry = carried >= 0;
    w.remainder = carry ? carried : kept;
    const int32_t next = w.value + by.value + (carry ? by.scale : 0);
    w.value = next >= by.limit ? next - by.limit : next; // both steps are below the size
}

} // namespace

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

void floorWalk(int32_t* out, size_t count, int64_t n0, int64_t step, int64_t divisor, int32_t size,
               int32_t scale) {
    // Two walks of twice the step, interleaved: the two chains of carries run side by side.
    const WalkStep twice(2 * step, divisor, size, scale);
    Walk even = startWalk(n0, divisor, size, scale);
    Walk odd = startWalk(n0 + step, divisor, size, scale);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        out[i] = even.value;
        out[i + 1] = odd.value;
        advance(even, twice);
        advance(odd, twice);
    }
    if (i < count)
        out[i] = even.value;
}

void swirlSources(int32_t* columns, int32_t* rows, const int32_t* across, const int32_t* down,
                  size_t count, int32_t x0, int32_t y, int32_t acrossSign, int32_t width,
                  int32_t height) {
    for (size_t i = 0; i < count; ++i) {
        const int32_t sx = x0 + static_cast<int32_t>(i) + acrossSign * across[i];
        const int32_t sy = y + down[i];
        const bool inside = sx >= 0 && sy >= 0 && sx < width && sy < height;
        columns[i] = inside ? 3 * sx : -1;
        rows[i] = inside ? sy : 0;
    }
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

// Eight walks of eight times the step, one in each lane of two vectors: the two chains of
// carries run side by side.
struct WalkLanes {
    __m128i value, remainder;
};

struct WalkLaneSteps {
    explicit WalkLaneSteps(const WalkStep& by)
        : remainder(_mm_set1_epi32(by.remainder)), carried(_mm_set1_epi32(by.carried)),
          value(_mm_set1_epi32(by.value)), scale(_mm_set1_epi32(by.scale)),
          limit(_mm_set1_epi32(by.limit)), belowLimit(_mm_set1_epi32(by.limit - 1)) {}
    __m128i remainder, carried, value, scale, limit, belowLimit;
};

inline void advanceLanes(WalkLanes& w, const WalkLaneSteps& by) {
    const __m128i kept = _mm_add_epi32(w.remainder, by.remainder);
    const __m128i carried = _mm_add_epi32(w.remainder, by.carried);
    const __m128i carry = _mm_cmpgt_epi32(carried, _mm_set1_epi32(-1));
    w.remainder = _mm_or_si128(_mm_and_si128(carry, carried), _mm_andnot_si128(carry, kept));
    const __m128i value =
        _mm_add_epi32(_mm_add_epi32(w.value, by.value), _mm_and_si128(carry, by.scale));
    w.value = _mm_sub_epi32(value, _mm_and_si128(_mm_cmpgt_epi32(value, by.belowLimit), by.limit));
}

void floorWalkSse2(int32_t* out, size_t count, int64_t n0, int64_t step, int64_t divisor,
                   int32_t size, int32_t scale) {
    if (count < 16)
        return scalar::floorWalk(out, count, n0, step, divisor, size, scale);
    alignas(16) int32_t values[8], remainders[8];
    for (int j = 0; j < 8; ++j) {
        const Walk w = startWalk(n0 + j * step, divisor, size, scale);
        values[j] = w.value;
        remainders[j] = w.remainder;
    }
    WalkLanes low{_mm_load_si128(reinterpret_cast<const __m128i*>(values)),
                  _mm_load_si128(reinterpret_cast<const __m128i*>(remainders))};
    WalkLanes high{_mm_load_si128(reinterpret_cast<const __m128i*>(values + 4)),
                   _mm_load_si128(reinterpret_cast<const __m128i*>(remainders + 4))};
    const WalkLaneSteps by(WalkStep(8 * step, divisor, size, scale));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low.value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), high.value);
        advanceLanes(low, by);
        advanceLanes(high, by);
    }
    if (i < count)
        scalar::floorWalk(out + i, count - i, n0 + static_cast<int64_t>(i) * step, step, divisor,
                          size, scale);
}

void swirlSourcesSse2(int32_t* columns, int32_t* rows, const int32_t* across, const int32_t* down,
                      size_t count, int32_t x0, int32_t y, int32_t acrossSign, int32_t width,
                      int32_t height) {
    const __m128i flip = _mm_set1_epi32(acrossSign < 0 ? -1 : 0); // negate: (a ^ -1) - -1
    const __m128i row = _mm_set1_epi32(y);
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i w = _mm_set1_epi32(width);
    const __m128i h = _mm_set1_epi32(height);
    __m128i x = _mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i four = _mm_set1_epi32(4);
    size_t i = 0;
    for (; i + 4 <= count; i += 4, x = _mm_add_epi32(x, four)) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(across + i));
        a = _mm_sub_epi32(_mm_xor_si128(a, flip), flip);
        const __m128i sx = _mm_add_epi32(x, a);
        const __m128i sy =
            _mm_add_epi32(row, _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + i)));
        const __m128i inside =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(sx, minusOne), _mm_cmpgt_epi32(sy, minusOne)),
                          _mm_and_si128(_mm_cmplt_epi32(sx, w), _mm_cmplt_epi32(sy, h)));
        const __m128i three = _mm_add_epi32(sx, _mm_add_epi32(sx, sx));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i),
                         _mm_or_si128(_mm_and_si128(inside, three), _mm_andnot_si128(inside, minusOne)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + i), _mm_and_si128(inside, sy));
    }
    scalar::swirlSources(columns + i, rows + i, across + i, down + i, count - i,
                         x0 + static_cast<int32_t>(i), y, acrossSign, width, height);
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
#define VN_STEP_KERNEL(name, ...) ((void)path, scalar::name(__VA_ARGS__))
#endif

void ruleLevels(uint8_t* levels, const uint8_t* values, size_t pixels, int32_t fourLevel,
                KernelPath path) {
    VN_STEP_KERNEL(ruleLevels, levels, values, pixels, fourLevel);
}

void towardColour(uint8_t* dst, const uint8_t* colours, size_t bytes, uint32_t level,
                  KernelPath path) {
    VN_STEP_KERNEL(towardColour, dst, colours, bytes, level);
}

void floorWalk(int32_t* out, size_t count, int64_t n0, int64_t step, int64_t divisor, int32_t size,
               int32_t scale, KernelPath path) {
    VN_STEP_KERNEL(floorWalk, out, count, n0, step, divisor, size, scale);
}

void swirlSources(int32_t* columns, int32_t* rows, const int32_t* across, const int32_t* down,
                  size_t count, int32_t x0, int32_t y, int32_t acrossSign, int32_t width,
                  int32_t height, KernelPath path) {
    VN_STEP_KERNEL(swirlSources, columns, rows, across, down, count, x0, y, acrossSign, width,
                   height);
}

#undef VN_STEP_KERNEL

void gatherPixels(uint8_t* out, const SourcePicture& from, Sources sources, size_t count) {
    if (count == 0)
        return;
    const uint8_t* top = from.pixels + static_cast<ptrdiff_t>(from.height - 1) * from.stride;
    // A pixel at or past this offset has no fourth byte to read.
    const ptrdiff_t wide = static_cast<ptrdiff_t>(from.bytes) - 3;
    auto source = [&](size_t i) {
        return top - static_cast<ptrdiff_t>(sources.rows[i]) * from.stride + sources.columns[i];
    };
    // Every pixel but the row's last may write a fourth byte: the next pixel overwrites it.
    for (size_t i = 0; i + 1 < count; ++i, out += 3) {
        uint32_t pixel = 0;
        if (sources.columns[i] >= 0) {
            const uint8_t* p = source(i);
            if (p - from.pixels < wide)
                std::memcpy(&pixel, p, 4);
            else
                std::memcpy(&pixel, p, 3);
        }
        std::memcpy(out, &pixel, 4);
    }
    if (sources.columns[count - 1] >= 0)
        std::memcpy(out, source(count - 1), 3);
    else
        std::memset(out, 0, 3);
}

} // namespace graphics::stepkernels
