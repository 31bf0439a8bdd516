/*
 * Keeps one process-wide atomic switch and derives the drawing mode from it.
 */
#include "graphics/PixelMode.h"

#include <atomic>

namespace graphics {

namespace {
std::atomic<bool> g_mmxUsed{true};
}

void setMmxUsed(bool on) {
    g_mmxUsed.store(on, std::memory_order_relaxed);
}

bool mmxUsed() {
    return g_mmxUsed.load(std::memory_order_relaxed);
}

PixelMode pixelMode() {
    // The switch is read once, so rules and path cannot come from different settings.
    return mmxUsed() ? PixelMode{PixelRules::Mmx, KernelPath::Simd}
                     : PixelMode{PixelRules::Plain, KernelPath::Scalar};
}

bool simdKernelsAvailable() {
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

} // namespace graphics
