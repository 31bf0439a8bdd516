#pragma once
// Which pixel rules and which kernels the drawing routines use.
//
// The player setting MMXUsed picks one of two columns of blend rules (the MMX column
// blends by the D rounding where the other copies or uses C) and, with it, our vectorised
// kernels. The frame sets it from the setting at start-up and when the player changes it;
// graphics reads no settings itself. Every drawing routine also takes an explicit
// PixelMode, so tests and benchmarks can compare the two kernel paths of one column.
#include <cstdint>

namespace graphics {

enum class PixelRules : uint8_t {
    Plain, // MMXUsed off
    Mmx,   // MMXUsed on
};

enum class KernelPath : uint8_t {
    Scalar, // portable code
    Simd,   // SSE2 on x86-64, AVX2 where the processor has it; elsewhere the same as Scalar
};

struct PixelMode {
    PixelRules rules = PixelRules::Mmx;
    KernelPath path = KernelPath::Simd;
    friend bool operator==(const PixelMode&, const PixelMode&) = default;
};

// The process-wide switch: on is {Mmx, Simd}, off is {Plain, Scalar}. On by default.
void setMmxUsed(bool on);
bool mmxUsed();
PixelMode pixelMode();

// Whether this build has vectorised kernels (KernelPath::Simd differs from Scalar).
bool simdKernelsAvailable();

} // namespace graphics
