#pragma once
struct VnLaunch;

namespace frame {
// The body of run(): start-up, the message loop on the calling thread, shut-down.
int runEngine(VnLaunch* launch, int nCmdShow, const char* title);
} // namespace frame
