#pragma once
// Where a window command (our WM_COMMAND) came from. Toolkit-free, so that the engine's
// handlers can take it without seeing Qt; qt/CommandEvent.h carries it through Qt.
#include <cstdint>

namespace platform {

enum class CommandSource : uint16_t {
    Menu = 0,        // high word 0 of WM_COMMAND's wParam
    Accelerator = 1, // high word 1
};

} // namespace platform
