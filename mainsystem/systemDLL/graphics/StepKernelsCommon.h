#pragma once
// What the forms of the step kernels share: the floor walk (a quotient and its remainder,
// moved on by a fixed step with one compare instead of a division) and the portable loops
// that also finish the vector ones.
#include "graphics/StepKernels.h"

#include <algorithm>

namespace graphics::stepkernels::walk {

struct FloorDivision {
    int64_t quotient;
    int64_t remainder; // 0 <= remainder < divisor
};
inline FloorDivision floorDivide(int64_t n, int64_t divisor) {
    int64_t q = n / divisor;
    int64_t r = n % divisor;
    if (r < 0) {
        r += divisor;
        --q;
    }
    return {q, r};
}

inline int32_t scaledWrap(int64_t quotient, int32_t size, int32_t scale) {
    return static_cast<int32_t>(((quotient % size) + size) % size) * scale;
}

// Where a walk stands: the scaled wrapped quotient and the remainder.
struct Position {
    int32_t value;
    int32_t remainder;
};
inline Position positionAt(const FloorWalk& w, int64_t i, int64_t divisor) {
    const FloorDivision at = floorDivide(w.start + i * w.step, divisor);
    return {scaledWrap(at.quotient, w.size, w.scale), static_cast<int32_t>(at.remainder)};
}

// What `times` steps of a walk add to its position.
struct Step {
    Step(const FloorWalk& w, int64_t times, int64_t divisor)
        : scale(w.scale), limit(w.size * w.scale) {
        const FloorDivision by = floorDivide(times * w.step, divisor);
        value = scaledWrap(by.quotient, w.size, w.scale);
        remainder = static_cast<int32_t>(by.remainder);
        carried = remainder - static_cast<int32_t>(divisor);
    }
    int32_t scale, limit;
    int32_t value, remainder, carried; // carried: the remainder step less the divisor
};

// Without branches: whether the remainder carries follows the fraction of the step, which
// no predictor guesses. Both the position and the step are below the limit, so one
// subtraction wraps the sum.
inline void advance(Position& p, const Step& by) {
    const int32_t kept = p.remainder + by.remainder;
    const int32_t carried = p.remainder + by.carried;
    const bool carry = carried >= 0;
    p.remainder = carry ? carried : kept;
    const int32_t next = p.value + by.value + (carry ? by.scale : 0);
    p.value = next >= by.limit ? next - by.limit : next;
}

// walkOffsets for i in from..count - 1.
inline void walkOffsetsFrom(int32_t* offsets, size_t from, size_t count, const FloorWalk& first,
                            const FloorWalk& second, int64_t divisor) {
    Position a = positionAt(first, static_cast<int64_t>(from), divisor);
    Position b = positionAt(second, static_cast<int64_t>(from), divisor);
    const Step byA(first, 1, divisor), byB(second, 1, divisor);
    for (size_t i = from; i < count; ++i) {
        offsets[i] = a.value + b.value;
        advance(a, byA);
        advance(b, byB);
    }
}

// swirlOffsets for i in from..count - 1.
inline void swirlOffsetsFrom(int32_t* offsets, const int32_t* across, const int32_t* down,
                             size_t from, size_t count, const SwirlRow& row) {
    for (size_t i = from; i < count; ++i) {
        const int32_t column = 3 * static_cast<int32_t>(i) + row.flip * across[i];
        const int32_t rowOffset = row.rowBase - down[i];
        const bool inside =
            static_cast<uint32_t>(column) < static_cast<uint32_t>(row.columnLimit) &&
            static_cast<uint32_t>(rowOffset) < static_cast<uint32_t>(row.rowLimit);
        offsets[i] = inside ? rowOffset + column : -1;
    }
}

// The turns of the column pair at distance k from the centre column, as swirlTurns
// defines them (the columns that lie on the screen). Int holds the products.
template <typename Int, typename Turn>
inline void swirlTurnPair(int32_t* across, int32_t* down, const Turn* turn, int32_t t, int32_t k,
                          const SwirlGeometry& g) {
    const auto m = static_cast<Int>(turn[k + t + 1]);
    const auto a = static_cast<int32_t>(std::min<Int>(Int{t} * m / 100, g.width));
    const auto d = static_cast<int32_t>(std::min<Int>(Int{k} * m / 100, g.height)) * g.stride;
    if (g.centre + k < g.width) {
        across[g.centre + k] = 3 * a;
        down[g.centre + k] = -d;
    }
    if (k > 0 && g.centre - k >= 0) {
        across[g.centre - k] = 3 * a;
        down[g.centre - k] = d;
    }
}

// Distances from..to of the pairs, each computed once for both columns.
template <typename Int, typename Turn>
inline void swirlTurnPairs(int32_t* across, int32_t* down, const Turn* turn, int32_t t,
                           int32_t from, int32_t to, const SwirlGeometry& g) {
    const SwirlGeometry local = g; // kept in registers: the stores could alias g
    for (int32_t k = from; k <= to; ++k)
        swirlTurnPair<Int>(across, down, turn, t, k, local);
}

} // namespace graphics::stepkernels::walk
