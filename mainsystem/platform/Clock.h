#pragma once
// The engine's clock: milliseconds that wrap at 2^32 like the system tick the engine was
// designed around, and a sleep that is good to about one millisecond.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; differences are taken modulo 2^32.
uint32_t tickMs();
// Microseconds on the same clock, for pacing and measurements.
uint64_t tickUs();
void sleepMs(uint32_t ms);

} // namespace platform
