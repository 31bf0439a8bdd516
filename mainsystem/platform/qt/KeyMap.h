#pragma once
// Qt key codes to the Windows virtual-key codes the engine's input codes are.
#include <cstdint>

namespace platform {

// 0 for keys the engine has no code for.
uint32_t virtualKeyFromQtKey(int qtKey);

// System keys belong to the window, never to the game's key handling: Alt alone, F10, and
// any key pressed while Alt is held (Alt+Space, Alt+Enter, Ctrl+Alt+letter).
bool isSystemKey(uint32_t virtualKey, bool altHeld);

} // namespace platform
