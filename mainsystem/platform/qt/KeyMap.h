#pragma once
// Qt key codes to the Windows virtual-key codes the engine's input codes are.
#include <cstdint>

namespace platform {

// 0 for keys the engine has no code for.
uint32_t virtualKeyFromQtKey(int qtKey);

} // namespace platform
