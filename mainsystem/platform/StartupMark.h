#pragma once
// A mark on stderr when the game's first picture reaches the window, for measuring start-up
// from outside (bench_start): printed only when VN_REPORT_FIRST_FRAME is set, once a run.
namespace platform {

void markFirstPresent();

} // namespace platform
